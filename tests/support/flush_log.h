#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrn::test {

// Every fsync and fdatasync of this process, in order: the file's path (as the kernel names its
// descriptor) and its size at that moment. Linking this puts its own fsync and fdatasync in
// front of the C library's; each still asks the kernel.
struct FlushRecord {
    std::string m_strPath;
    std::int64_t m_nSize = -1;
};

std::vector<FlushRecord>& FlushLog();

// TRUE when the log has a flush of strPath at nSize bytes (nSize -1: at any size).
bool WasFlushed(const std::string& strPath, std::int64_t nSize = -1);

}  // namespace vrn::test
