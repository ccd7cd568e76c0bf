/*
 * Works out how many bytes a folder can take for one file, lowering its free space by up to two
 * limits.
 */
#include "engine/medium_room.h"

#include <algorithm>

#include "pieces/piece_header.h"
#include "platform/free_space.h"

namespace vrn {

MediumRoom RoomFor(const std::string& strFolder, std::int64_t nFileSize) {
    MediumRoom room;
    room.m_nBytes = GetFreeBytes(strFolder);
    if (room.m_nBytes < 0) {
        return room;
    }
    if (nFileSize <= kLargestHeaderFile) {
        room.m_nBytes = std::min(room.m_nBytes, kLargestHeaderFile);
    }
    const std::int64_t nLargest = GetLargestFileBytes(strFolder);
    // Compared with the room already capped, so an equal limit leaves the flag false.
    if (nLargest < room.m_nBytes) {
        room.m_nBytes = nLargest;
        room.m_bFileLimit = true;
    }
    return room;
}

}  // namespace vrn
