/*
 * File helpers for jobs that stop, clean up or compare paths. RemoveFile reports a failure by
 * throwing, while the others swallow it or fold it into their answer; SameFile falls back from
 * disk identity to ResolvedPath when either file has none.
 */
#include "app/engine_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "pieces/path_parts.h"
#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

std::optional<std::string> ResolvedPath(const std::string& strPath) {
    // realpath fails on a missing name, so only the folder is resolved and the name is put back
    // afterwards; a file not yet created still gets a path.
    const std::string strFolder = ExtractPathPart(strPath, PART_DRIVE | PART_DIR);
    const std::string strName = ExtractPathPart(strPath, PART_FNAME | PART_EXT);
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(strFolder.empty() ? "." : strFolder.c_str(), nullptr), &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return JoinPath(resolved.get(), strName);
}

}  // namespace

void RemoveFile(const std::string& strPath) {
    if (::unlink(strPath.c_str()) != 0) {
        throw FileError(errno, strPath);
    }
}

void LeaveFile(File& file) noexcept {
    if (!file.IsOpen()) {
        return;
    }
    try {
        file.Flush();
    } catch (const FileError&) {
    }
    // Reached even when the flush failed.
    file.Abort();
}

bool NothingAt(const std::string& strPath) {
    struct stat st {};
    // Any other error, such as a folder that may not be searched, counts as something being there.
    return ::lstat(strPath.c_str(), &st) != 0 && errno == ENOENT;
}

void RemoveIfSameFile(const std::string& strPath, const FileIdentity& identity) noexcept {
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        FileIdentity{st.st_dev, st.st_ino} == identity) {
        ::unlink(strPath.c_str());
    }
}

bool FolderIsMissing(const std::string& strFolder) {
    struct stat st {};
    if (::stat(strFolder.empty() ? "." : strFolder.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR;
    }
    return !S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& strFirst, const std::string& strSecond) {
    const std::optional<FileIdentity> first = IdentityOf(strFirst);
    const std::optional<FileIdentity> second = IdentityOf(strSecond);
    if (first && second) {
        return *first == *second;
    }
    const std::optional<std::string> firstPath = ResolvedPath(strFirst);
    // Without the check on firstPath, two unresolvable folders would compare equal as empty
    // optionals.
    return firstPath && firstPath == ResolvedPath(strSecond);
}

}  // namespace vrn
