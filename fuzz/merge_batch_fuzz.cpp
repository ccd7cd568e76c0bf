// Merge batch files come from anywhere: no input may crash the reader or make it allocate without
// bound, and a description it accepts must name pieces the merge can look for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "merge/merge_batch_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    vrn::MergeBatch batch;
    try {
        batch = vrn::ReadMergeBatchText(text);
    } catch (const vrn::MergeBatchError&) {
        return 0;
    }
    const vrn::PieceHeader& description = batch.m_description;
    if (batch.m_nPieces < 1 || description.m_size < batch.m_nPieces || description.m_nPiece != 1 ||
        !vrn::IsPlainFileName(description.m_strName) || description.m_nScheme < 0 ||
        description.m_nScheme > 3) {
        std::abort();
    }
    // The first pieces and the last, named on demand.
    for (const std::int32_t nPiece : {std::int32_t{1}, std::int32_t{2}, batch.m_nPieces}) {
        if (nPiece > batch.m_nPieces) {
            continue;
        }
        const vrn::PieceHeader piece = batch.Piece(nPiece);
        if (piece.m_nPiece != nPiece || piece.m_strName != description.m_strName ||
            batch.PiecePath("", nPiece).empty()) {
            std::abort();
        }
    }
    return 0;
}
