/*
 * Holds one path prefix for the process and tests descriptors against it through /proc.
 */
#include "support/failing_folder.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string_view>

namespace vrn::test {

std::string& FailingFolder() {
    static std::string strFolder;
    return strFolder;
}

bool UnderFailingFolder(int fd) {
    const std::string& strFolder = FailingFolder();
    if (strFolder.empty()) {
        return false;
    }
    char szLink[64];
    std::snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", fd);
    char szPath[PATH_MAX];
    const ssize_t n = ::readlink(szLink, szPath, sizeof szPath - 1);
    // readlink adds no terminating NUL, so the view takes its length from n. A failed readlink
    // counts as outside.
    return n > 0 && std::string_view(szPath, static_cast<std::size_t>(n)).starts_with(strFolder);
}

}  // namespace vrn::test
