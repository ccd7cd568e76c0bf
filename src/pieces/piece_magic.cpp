#include "pieces/piece_magic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pieces/piece_header.h"

namespace vrn {

namespace {

// Closes the descriptor when the check is done, on every path.
class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

}  // namespace

bool StartsWithPieceMagic(const std::string& strPath) {
    if (strPath.empty()) {
        return false;
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const Descriptor file(::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    char bytes[kPieceMagic.size()];
    std::size_t nRead = 0;
    while (nRead < sizeof bytes) {
        const ssize_t n = ::read(file.Get(), bytes + nRead, sizeof bytes - nRead);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        nRead += static_cast<std::size_t>(n);
    }
    return std::memcmp(bytes, kPieceMagic.data(), sizeof bytes) == 0;
}

}  // namespace vrn
