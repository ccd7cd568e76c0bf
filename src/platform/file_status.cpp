/*
 * Translates between what the kernel keeps about a file and the FileStatus record with its
 * attribute byte. Both directions follow symbolic links. SetStatus first reads the current state
 * through GetStatus, whose errno it passes on in a FileError, and compares the attributes to
 * decide whether the permissions need a change.
 */
#include "platform/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

#include "platform/file_error.h"

namespace vrn {

namespace {

std::uint8_t AttributeOf(mode_t mode) {
    std::uint8_t nAttr = S_ISDIR(mode) ? kAttrDirectory : kAttrArchive;
    // Read-only means that nobody has a write bit: mode 0444 counts, 0464 does not.
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        nAttr |= kAttrReadOnly;
    }
    return nAttr;
}

void SetReadOnly(const std::string& strPath, bool bReadOnly) {
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0) {
        throw FileError(errno, strPath);
    }
    mode_t mode = st.st_mode & 07777;
    constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
    // Not symmetric: 0664 becomes 0444, but clearing read-only again gives 0644, as only the owner
    // regains write access.
    mode = bReadOnly ? (mode & ~kWriteBits) : (mode | S_IWUSR);
    if (::chmod(strPath.c_str(), mode) != 0) {
        throw FileError(errno, strPath);
    }
}

}  // namespace

bool GetStatus(const std::string& strPath, FileStatus& status) {
    struct statx stx {};
    if (::statx(AT_FDCWD, strPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        return false;
    }
    status.m_mtime = stx.stx_mtime.tv_sec;
    // The mask tells which fields were really filled in.
    status.m_atime = (stx.stx_mask & STATX_ATIME) ? stx.stx_atime.tv_sec : status.m_mtime;
    status.m_ctime = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : status.m_mtime;
    status.m_size = static_cast<std::int64_t>(stx.stx_size);
    status.m_attribute = AttributeOf(stx.stx_mode);
    return true;
}

bool IsDanglingLink(const std::string& strPath) {
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return false;
    }
    // stat follows the link that lstat saw, so only a missing target counts, not a loop or a
    // denied folder.
    return ::stat(strPath.c_str(), &st) != 0 && errno == ENOENT;
}

void SetStatus(const std::string& strPath, const FileStatus& status) {
    FileStatus current;
    if (!GetStatus(strPath, current)) {
        throw FileError(errno, strPath);
    }
    const bool bDiffers = current.m_attribute != status.m_attribute;
    const bool bWasReadOnly = (current.m_attribute & kAttrReadOnly) != 0;
    const bool bWantReadOnly = (status.m_attribute & kAttrReadOnly) != 0;
    // The permission change comes before the times for a file that starts read-only, after them
    // for others; the two conditions exclude each other.
    if (bDiffers && bWasReadOnly) {
        SetReadOnly(strPath, bWantReadOnly);
    }
    if (status.m_mtime != 0) {
        struct timespec times[2]{};
        times[0].tv_sec = status.m_atime;
        // Without UTIME_OMIT an access time of 0 would be written as 1970.
        times[0].tv_nsec = status.m_atime != 0 ? 0 : UTIME_OMIT;
        times[1].tv_sec = status.m_mtime;
        times[1].tv_nsec = 0;
        if (::utimensat(AT_FDCWD, strPath.c_str(), times, 0) != 0) {
            throw FileError(errno, strPath);
        }
    }
    if (bDiffers && !bWasReadOnly) {
        SetReadOnly(strPath, bWantReadOnly);
    }
}

}  // namespace vrn
