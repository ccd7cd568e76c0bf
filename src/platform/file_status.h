#pragma once

#include <cstdint>
#include <string>

namespace vrn {

// Attribute bits of the exchange formats.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// The description of a file: times in seconds since 1970-01-01 UTC, size, attribute byte.
struct FileStatus {
    std::int64_t m_ctime = 0;  // birth time where the file system keeps one, else last write
    std::int64_t m_mtime = 0;
    std::int64_t m_atime = 0;
    std::uint8_t m_attribute = 0;
    std::int64_t m_size = 0;
};

// FALSE when nothing can be found under the path; errno then says why.
bool GetStatus(const std::string& strPath, FileStatus& status);

// TRUE when the path is a symbolic link whose target does not exist: creating a file under
// that name would write wherever the link points.
bool IsDanglingLink(const std::string& strPath);

// Sets last write and last access time (0 leaves a time unchanged; a last write time of 0 sets
// no time at all) and the read-only bit, in the order that lets a read-only file still get its
// times. Creation time cannot be set here and is left. Throws FileError.
void SetStatus(const std::string& strPath, const FileStatus& status);

}  // namespace vrn
