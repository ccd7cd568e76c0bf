#pragma once

#include <cstdint>
#include <string>

namespace vrn {

// Free bytes for us on the file system that holds the folder (the current directory for an
// empty text); -1 when the folder cannot be queried.
std::int64_t GetFreeBytes(const std::string& strFolder);

// The largest file the file system that holds the folder can keep: 4 GiB - 1 on FAT (vfat,
// msdos), else no limit of its own (INT64_MAX); also INT64_MAX when the folder cannot be queried.
std::int64_t GetLargestFileBytes(const std::string& strFolder);

}  // namespace vrn
