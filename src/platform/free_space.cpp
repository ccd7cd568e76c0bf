/*
 * Asks the file system that holds a folder for its free room and its file size limit.
 */
#include "platform/free_space.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <limits>

namespace vrn {

namespace {

std::string QueryPath(const std::string& strFolder) {
    return strFolder.empty() ? std::string(".") : strFolder;
}

}  // namespace

std::int64_t GetFreeBytes(const std::string& strFolder) {
    struct statvfs vfs {};
    if (::statvfs(QueryPath(strFolder).c_str(), &vfs) != 0) {
        return -1;
    }
    // f_bavail leaves out blocks reserved for root and counts in units of f_frsize: 1000 blocks of
    // 4096 give 4096000 bytes.
    const unsigned long long nFree = static_cast<unsigned long long>(vfs.f_bavail) *
                                     static_cast<unsigned long long>(vfs.f_frsize);
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    // Without the cap, a huge count would turn negative in the cast and could pass for a failure.
    return static_cast<std::int64_t>(nFree > kMax ? kMax : nFree);
}

std::int64_t GetLargestFileBytes(const std::string& strFolder) {
    struct statfs fs {};
    if (::statfs(QueryPath(strFolder).c_str(), &fs) != 0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // FAT keeps a file's size in 32 bits.
    if (fs.f_type == MSDOS_SUPER_MAGIC) {
        // The shift needs a 64-bit operand; the result is 4294967295.
        return (std::int64_t{1} << 32) - 1;
    }
    return std::numeric_limits<std::int64_t>::max();
}

}  // namespace vrn
