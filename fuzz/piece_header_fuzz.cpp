// Piece headers come from files of unknown origin: no input may crash the reader, and what it
// accepts must be a plain file name and a size the engines can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pieces/piece_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(pData), nSize);
    for (int nExpected : {1, 2}) {
        vrn::PieceHeader header;
        std::size_t nUsed = 0;
        if (header.ReadFromBytes(bytes, nExpected, &nUsed)) {
            if (nUsed > nSize || header.m_nPiece != nExpected) {
                std::abort();
            }
            if (nExpected == 1 && (!vrn::IsPlainFileName(header.m_strName) || header.m_size < 0 ||
                                   header.HeaderSize(true) != static_cast<int>(nUsed))) {
                std::abort();
            }
        }
    }
    return 0;
}
