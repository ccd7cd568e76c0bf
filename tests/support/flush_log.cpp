/*
 * Replaces fsync and fdatasync with versions that first append the file's path and size to a log
 * for the whole process, then make the system call. WasFlushed() searches that log.
 */
#include "support/flush_log.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>

namespace vrn::test {

namespace {

void Record(int fd) {
    char szLink[64];
    std::snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", fd);
    char szPath[PATH_MAX];
    const ssize_t n = ::readlink(szLink, szPath, sizeof szPath - 1);
    struct stat st {};
    FlushRecord record;
    if (n > 0) {
        record.m_strPath.assign(szPath, static_cast<std::size_t>(n));
    }
    if (::fstat(fd, &st) == 0) {
        record.m_nSize = st.st_size;
    }
    FlushLog().push_back(record);
}

}  // namespace

std::vector<FlushRecord>& FlushLog() {
    static std::vector<FlushRecord> log;
    return log;
}

bool WasFlushed(const std::string& strPath, std::int64_t nSize) {
    std::error_code error;
    // The log holds resolved paths, so links and relative parts in strPath are resolved before
    // comparing.
    const std::string strReal = std::filesystem::weakly_canonical(strPath, error).string();
    for (const FlushRecord& record : FlushLog()) {
        if (record.m_strPath == strReal && (nSize < 0 || record.m_nSize == nSize)) {
            return true;
        }
    }
    return false;
}

}  // namespace vrn::test

extern "C" int fsync(int fd) {
    // Recorded before the kernel is asked, so a flush that fails is in the log too.
    vrn::test::Record(fd);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    vrn::test::Record(fd);
    // The direct system call avoids calling this same function again.
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}
