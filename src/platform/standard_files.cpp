/*
 * Works on raw descriptors: one function fills gaps among descriptors 0 to 2, the other repeats
 * partial writes until nothing is left.
 */
#include "platform/standard_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vrn {

void OpenMissingStandardFiles() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            const int nNull = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            // Going upwards, open normally returns fd itself as the lowest free number, and that
            // descriptor must then stay open.
            if (nNull >= 0 && nNull != fd) {
                ::dup2(nNull, fd);
                ::close(nNull);
            }
        }
    }
}

bool WriteAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace vrn
