#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vrn {

// How recovery files are cut for a set of pieces. The rule:
//
// - The block (PAR2 "slice") size is a whole fraction of the piece size: a full piece holds a
//   whole number of blocks, n per piece, and only the last, shorter piece ends in a block padded
//   with zeros. The block size is a multiple of 4 (the format's rule), n is at least 2 (so that
//   a volume with one block still fits in a piece) and aims at some 2,000 blocks in all, never
//   more than 32,768. The n taken is the smallest at or above the aim whose block divides the
//   piece exactly; failing that the largest below it; a piece size that no multiple of 4 divides
//   gets blocks of the aimed size, rounded up to a multiple of 4, the last in each piece padded.
// - The redundancy in percent (1 to 100) gives the number of recovery blocks: that share of the
//   source blocks, rounded up, at least 1.
// - No recovery file is larger than a piece: a volume holds as many recovery blocks as fit in a
//   piece beside the set's description (which every file repeats), and the blocks are spread
//   evenly over as few volumes as that allows. Beside them stands the index file NAME.par2.
// - Any recovery block rebuilds any one lost or damaged block, so the set can lose as many whole
//   pieces as the recovery blocks cover, the largest pieces counted first (with pieces of one
//   size: recovery blocks / blocks per piece, rounded down), never every piece.
struct RecoveryPlan {
    bool m_bPossible = false;  // false: no volume of one block fits in a piece
    std::uint64_t m_nSliceSize = 0;
    std::uint32_t m_nSlicesPerPiece = 0;  // of a full (the largest) piece
    std::uint32_t m_nSourceSlices = 0;
    std::uint32_t m_nRecoverySlices = 0;
    std::vector<std::uint32_t> m_volumeSlices;  // recovery blocks in each volume, in order
    std::uint32_t m_nLosablePieces = 0;         // whole pieces that may be lost
};

constexpr std::uint32_t kMaxSourceSlices = 32768;
constexpr std::uint32_t kAimedSourceSlices = 2000;

// pieceSizes: every piece in order; the blocks are cut from the largest (the fixed sizes: all
// of the first one's size but the last; the automatic size: each as its medium took it).
// nAimedSlices replaces the 2,000 blocks aimed at (fewer blocks make faster work, more finer
// repairs).
RecoveryPlan PlanRecovery(std::span<const std::int64_t> pieceSizes, int nPercent,
                          std::uint32_t nAimedSlices = kAimedSourceSlices);

// The most the set's description (main, file descriptions, slice checks, creator) can take in
// a recovery file, for names of up to 255 bytes.
std::uint64_t DescriptionBound(std::size_t nFiles, std::uint64_t nSlices);

}  // namespace vrn
