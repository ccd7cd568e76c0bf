/*
 * Turns piece sizes and a percentage into a block size, a number of recovery blocks and their
 * split over volumes, without touching a file. PlanRecovery measures against the largest piece:
 * its size picks the block size, and each volume's description and recovery packets must fit into
 * it. A limit that cannot be kept ends the work early with m_bPossible still false, so that flag
 * has to be tested before the numbers are used.
 */
#include "recovery/recovery_plan.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace vrn {

namespace {

std::uint64_t SlicesOf(std::span<const std::int64_t> pieceSizes, std::uint64_t nSliceSize) {
    std::uint64_t nSlices = 0;
    for (const std::int64_t nSize : pieceSizes) {
        nSlices += (static_cast<std::uint64_t>(nSize) + nSliceSize - 1) / nSliceSize;
    }
    return nSlices;
}

// The pieces that any loss of that many leaves repairable: the largest ones are counted first,
// since those are the worst to lose. Never all of them, as the count has always been: the note
// is about a set that keeps some of its pieces, not about the recovery files as a copy.
std::uint32_t LosablePieces(std::span<const std::int64_t> pieceSizes, std::uint64_t nSliceSize,
                            std::uint64_t nRecovery) {
    std::vector<std::uint64_t> slices;
    for (const std::int64_t nSize : pieceSizes) {
        slices.push_back((static_cast<std::uint64_t>(nSize) + nSliceSize - 1) / nSliceSize);
    }
    std::sort(slices.begin(), slices.end(), std::greater<>());
    std::uint32_t nPieces = 0;
    std::uint64_t nLost = 0;
    // The + 1 holds one piece back and ends the loop at once for an empty list. Three pieces of
    // 1,000 blocks with 1,200 recovery blocks give 1, as a second loss would need 2,000.
    while (nPieces + 1 < slices.size() && nLost + slices[nPieces] <= nRecovery) {
        nLost += slices[nPieces];
        ++nPieces;
    }
    return nPieces;
}

}  // namespace

// Works from counts alone, since the plan is made before any packet exists: 64 bytes of header per
// packet, 16 per file id, 20 per block check. Three files with 3,000 blocks come to 61,620 bytes.
std::uint64_t DescriptionBound(std::size_t nFiles, std::uint64_t nSlices) {
    const std::uint64_t nMain = 64 + 12 + 16 * nFiles;
    const std::uint64_t nFileDesc = (64 + 56 + 256) * nFiles;
    const std::uint64_t nIfsc = (64 + 16) * nFiles + 20 * nSlices;
    const std::uint64_t nCreator = 64 + 64;
    return nMain + nFileDesc + nIfsc + nCreator;
}

RecoveryPlan PlanRecovery(std::span<const std::int64_t> pieceSizes, int nPercent,
                          std::uint32_t nAimedSlices) {
    RecoveryPlan plan;
    if (pieceSizes.empty() || nPercent < 1 || nPercent > 100 ||
        std::any_of(pieceSizes.begin(), pieceSizes.end(), [](std::int64_t n) { return n <= 0; })) {
        return plan;
    }
    const auto nPiece =
        static_cast<std::uint64_t>(*std::max_element(pieceSizes.begin(), pieceSizes.end()));
    const std::uint64_t nPieces = pieceSizes.size();
    if (nPieces * 2 > kMaxSourceSlices) {
        return plan;
    }
    const std::uint64_t nMostPerPiece =
        std::min<std::uint64_t>(kMaxSourceSlices / nPieces, nPiece / 4);
    if (nMostPerPiece < 2) {
        return plan;
    }
    // The aim is shared out per piece, rounded up: 2,000 blocks over 3 pieces of 1,000,000 bytes
    // start the search at 667. The first n upwards that fits exactly is 1,000, which gives blocks
    // of 1,000 bytes.
    const std::uint64_t nAim =
        std::clamp<std::uint64_t>((nAimedSlices + nPieces - 1) / nPieces, 2, nMostPerPiece);
    const auto exact = [&](std::uint64_t n) { return nPiece % (4 * n) == 0; };
    std::uint64_t nPerPiece = 0;
    for (std::uint64_t n = nAim; n <= nMostPerPiece && nPerPiece == 0; ++n) {
        if (exact(n)) {
            nPerPiece = n;
        }
    }
    // The test comes before the decrement, so the search runs from nAim - 1 down to 2.
    for (std::uint64_t n = nAim; n-- > 2 && nPerPiece == 0;) {
        if (exact(n)) {
            nPerPiece = n;
        }
    }
    std::uint64_t nSliceSize = 0;
    if (nPerPiece != 0) {
        nSliceSize = nPiece / nPerPiece;
    } else {
        nPerPiece = nAim;
        nSliceSize = ((nPiece + nAim - 1) / nAim + 3) / 4 * 4;
    }
    const std::uint64_t nSource = SlicesOf(pieceSizes, nSliceSize);
    const std::uint64_t nDescription = DescriptionBound(pieceSizes.size(), nSource);
    const std::uint64_t nPacket = 64 + 4 + nSliceSize;
    // Room for one packet beside the description is settled here, so nPerVolume below is at least
    // 1 and its subtraction cannot wrap.
    if (nSource > kMaxSourceSlices || nDescription + nPacket > nPiece) {
        return plan;
    }
    const std::uint64_t nRecovery =
        std::max<std::uint64_t>(1, (nSource * static_cast<std::uint64_t>(nPercent) + 99) / 100);
    const std::uint64_t nPerVolume = (nPiece - nDescription) / nPacket;
    const std::uint64_t nVolumes = (nRecovery + nPerVolume - 1) / nPerVolume;
    plan.m_bPossible = true;
    plan.m_nSliceSize = nSliceSize;
    plan.m_nSlicesPerPiece = static_cast<std::uint32_t>(nPerPiece);
    plan.m_nSourceSlices = static_cast<std::uint32_t>(nSource);
    plan.m_nRecoverySlices = static_cast<std::uint32_t>(nRecovery);
    for (std::uint64_t n = 0; n < nVolumes; ++n) {
        // Even shares, the larger ones first.
        const std::uint64_t nShare = nRecovery / nVolumes + (n < nRecovery % nVolumes ? 1 : 0);
        plan.m_volumeSlices.push_back(static_cast<std::uint32_t>(nShare));
    }
    plan.m_nLosablePieces = LosablePieces(pieceSizes, nSliceSize, nRecovery);
    return plan;
}

}  // namespace vrn
