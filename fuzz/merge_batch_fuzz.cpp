// Merge batch files come from anywhere: no input may crash the reader or make it allocate without
// bound, and a description it accepts must name pieces the merge can look for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "merge/merge_batch_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    std::vector<vrn::PieceHeader> headers;
    try {
        headers = vrn::ReadMergeBatchText(text);
    } catch (const vrn::MergeBatchError&) {
        return 0;
    }
    if (headers.empty() || headers.size() > static_cast<std::size_t>(vrn::kMaxBatchPieces) ||
        headers[0].m_size < static_cast<std::int64_t>(headers.size())) {
        std::abort();
    }
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const vrn::PieceHeader& header = headers[i];
        if (header.m_nPiece != static_cast<int>(i + 1) || !vrn::IsPlainFileName(header.m_strName) ||
            header.m_strName != headers[0].m_strName || header.m_nScheme < 0 ||
            header.m_nScheme > 3 || header.MakePieceName("").empty()) {
            std::abort();
        }
    }
    return 0;
}
