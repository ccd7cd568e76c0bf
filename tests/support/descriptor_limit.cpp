/*
 * Lowers the soft descriptor limit on construction and restores the saved one once.
 */
#include "support/descriptor_limit.h"

#include <fcntl.h>
#include <unistd.h>

namespace vrn::test {

DescriptorLimit::DescriptorLimit(int nFree) {
    ::getrlimit(RLIMIT_NOFILE, &m_saved);
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // the lowest free descriptor
    ::close(fd);
    struct rlimit limit = m_saved;
    // The limit is one above the highest number allowed: with fd 5 and nFree 2 it is 7, leaving 5
    // and 6.
    limit.rlim_cur = static_cast<rlim_t>(fd + nFree);
    m_bSet = fd >= 0 && ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

void DescriptorLimit::Lift() {
    if (m_bSet) {
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
        m_bSet = false;
    }
}

}  // namespace vrn::test
