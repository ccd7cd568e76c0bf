#pragma once

#include <cstdint>
#include <string>

namespace vrn {

// Free bytes for us on the file system that holds the folder (the current directory for an
// empty text); 2 GiB and more read as 2,147,483,647; -1 when the folder cannot be queried.
std::int32_t GetFreeBytes(const std::string& strFolder);

}  // namespace vrn
