#include "pieces/piece_magic.h"

#include <array>
#include <cstring>

#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

bool StartsWithPieceMagic(const std::string& strPath) {
    // File opens regular files alone and never waits on a FIFO; no lock, as another program may
    // be writing the piece.
    File file;
    if (strPath.empty() || !file.Open(strPath, File::modeRead | File::shareDenyNone)) {
        return false;
    }
    std::array<std::byte, kPieceMagic.size()> bytes{};
    try {
        std::size_t nRead = 0;
        while (nRead < bytes.size()) {
            const std::size_t nGot = file.Read(std::span(bytes).subspan(nRead));
            if (nGot == 0) {
                return false;
            }
            nRead += nGot;
        }
    } catch (const FileError&) {
        return false;
    }
    return std::memcmp(bytes.data(), kPieceMagic.data(), bytes.size()) == 0;
}

}  // namespace vrn
