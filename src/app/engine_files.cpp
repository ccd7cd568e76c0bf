#include "app/engine_files.h"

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
    file.Abort();
}

bool SameFile(const std::string& strFirst, const std::string& strSecond) {
    const std::optional<FileIdentity> first = IdentityOf(strFirst);
    const std::optional<FileIdentity> second = IdentityOf(strSecond);
    if (first && second) {
        return *first == *second;
    }
    const std::optional<std::string> firstPath = ResolvedPath(strFirst);
    return firstPath && firstPath == ResolvedPath(strSecond);
}

}  // namespace vrn
