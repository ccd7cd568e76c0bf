#pragma once

#include <cstdint>
#include <string>

namespace vrn {

// What the medium takes of one file with the automatic size: its free space, as the 32-bit count
// of old for a file below 2 GiB, and never more than one file there can hold (FAT32: 4 GiB - 1).
struct MediumRoom {
    std::int64_t m_nBytes = -1;  // -1 when the folder cannot be queried
    bool m_bFileLimit = false;   // the file system's limit, not the free space, set the room
};

// nFileSize: the size of the file being split.
MediumRoom RoomFor(const std::string& strFolder, std::int64_t nFileSize);

}  // namespace vrn
