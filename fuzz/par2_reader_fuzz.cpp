// PAR2 files come from outside: no input may crash the packet reader, and a set it accepts
// names only plain files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "pieces/piece_header.h"
#include "recovery/par2_reader.h"

// Serves the input as a byte source addressed by offset, collects its packets, and aborts if a set
// that passes CheckSet lists a name that is not plain or a recovery slice reaching past the
// input's end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const vrn::par2::ByteSource source{
        static_cast<std::int64_t>(nSize), [&](std::span<std::byte> buffer, std::int64_t nOffset) {
            const auto nAt = static_cast<std::size_t>(nOffset);
            // A read near the end is cut short: with 100 input bytes, 64 asked for at offset 80
            // give 20.
            const std::size_t nCount = nAt >= nSize ? 0 : std::min(buffer.size(), nSize - nAt);
            std::memcpy(buffer.data(), pData + nAt, nCount);
            return nCount;
        }};
    vrn::par2::PacketCollector collector;
    collector.Read(source, 0);
    const auto set = collector.TheSet();
    if (set && vrn::par2::CheckSet(set->second) == vrn::par2::SetFault::None) {
        for (const auto& id : set->second.m_fileIds) {
            // at() throws for an id without an entry and nothing here catches it, so that ends the
            // run too.
            if (!vrn::IsPlainFileName(set->second.m_files.at(id).m_strName)) {
                std::abort();
            }
        }
        for (const auto& slice : set->second.m_recovery) {
            if (slice.second.m_nDataOffset + static_cast<std::int64_t>(set->second.m_nSliceSize) >
                static_cast<std::int64_t>(nSize)) {
                std::abort();
            }
        }
    }
    return 0;
}
