#include "platform/free_space.h"

#include <sys/statvfs.h>
#include <limits>

namespace vrn {

std::int32_t GetFreeBytes(const std::string& strFolder) {
    struct statvfs vfs {};
    const std::string strQuery = strFolder.empty() ? std::string(".") : strFolder;
    if (::statvfs(strQuery.c_str(), &vfs) != 0) {
        return -1;
    }
    const unsigned long long nFree = static_cast<unsigned long long>(vfs.f_bavail) *
                                     static_cast<unsigned long long>(vfs.f_frsize);
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(nFree > kMax ? kMax : nFree);
}

}  // namespace vrn
