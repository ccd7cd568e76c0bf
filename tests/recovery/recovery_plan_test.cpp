/*
 * Checks the plans PlanRecovery() makes from piece sizes and a percentage, without writing files.
 * Tables of sizes are run through the same arithmetic rules: how slices divide a piece, how many
 * recovery slices the percentage gives, whether a volume fits in a piece, and how many pieces may
 * be lost. Two further tests cover refused input and one plan with its exact numbers.
 */
#include "recovery/recovery_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace vrn {
namespace {

// nCount must be at least 1, as the last element is overwritten; with 1, nLast is the only size.
std::vector<std::int64_t> Pieces(std::size_t nCount, std::int64_t nSize, std::int64_t nLast) {
    std::vector<std::int64_t> sizes(nCount, nSize);
    sizes.back() = nLast;
    return sizes;
}

TEST(RecoveryPlan, BlocksDivideThePiecesAndVolumesFitInOne) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> sizes;
        int nPercent;
    };
    const Case cases[] = {
        {"floppies", Pieces(40, 1457664, 1000), 10},
        {"two pieces", Pieces(2, 1 << 20, 1 << 20), 10},
        {"one piece", Pieces(1, 1 << 20, 1 << 20), 5},
        {"an odd piece size", Pieces(5, 1000001, 77), 20},
        {"many pieces", Pieces(1000, 4 << 20, 5), 100},
        {"large pieces", Pieces(3, std::int64_t{4} << 30, 12345), 10},
        {"5 GiB in pieces of 1 GiB", Pieces(5, std::int64_t{1} << 30, std::int64_t{1} << 30), 1},
        {"5 GiB in pieces of 4 GiB - 1",
         Pieces(2, (std::int64_t{4} << 30) - 1, (std::int64_t{1} << 30) + 1), 1},
    };
    for (const Case& c : cases) {
        const RecoveryPlan plan = PlanRecovery(c.sizes, c.nPercent);
        ASSERT_TRUE(plan.m_bPossible) << c.name;
        // The first piece stands for the full size, since in these cases only the last one differs
        // and it is never larger.
        const auto nPiece = static_cast<std::uint64_t>(c.sizes.front());
        EXPECT_EQ(plan.m_nSliceSize % 4, 0U) << c.name;
        EXPECT_GE(plan.m_nSlicesPerPiece, 2U) << c.name;
        // Not an equality: a slice size is a multiple of 4, so it cannot divide a piece of 1000001
        // bytes, and the last slice reaches past the piece's end.
        EXPECT_GE(plan.m_nSlicesPerPiece * plan.m_nSliceSize, nPiece) << c.name;
        if (nPiece % 4 == 0) {
            EXPECT_EQ(nPiece % plan.m_nSliceSize, 0U) << c.name;
            EXPECT_EQ(nPiece / plan.m_nSliceSize, plan.m_nSlicesPerPiece) << c.name;
        }
        EXPECT_LE(plan.m_nSourceSlices, kMaxSourceSlices) << c.name;
        // The percentage is rounded up and gives at least one slice: 250 source slices at 1
        // percent give (250 + 99) / 100 = 3.
        EXPECT_EQ(plan.m_nRecoverySlices,
                  std::max<std::uint64_t>(
                      1, (plan.m_nSourceSlices * std::uint64_t(c.nPercent) + 99) / 100))
            << c.name;
        EXPECT_EQ(std::accumulate(plan.m_volumeSlices.begin(), plan.m_volumeSlices.end(), 0U),
                  plan.m_nRecoverySlices)
            << c.name;
        const std::uint32_t nLargest =
            *std::max_element(plan.m_volumeSlices.begin(), plan.m_volumeSlices.end());
        // A recovery packet adds 68 bytes to its slice: the 64-byte header and a 4-byte exponent.
        // The largest volume, descriptions included, must fit where a piece fits.
        EXPECT_LE(DescriptionBound(c.sizes.size(), plan.m_nSourceSlices) +
                      nLargest * (68 + plan.m_nSliceSize),
                  nPiece)
            << c.name;
        EXPECT_EQ(plan.m_nLosablePieces, plan.m_nRecoverySlices / plan.m_nSlicesPerPiece) << c.name;
    }
}

// The automatic size: each piece as its medium took it. The blocks are cut from the largest,
// every piece's blocks are counted, no volume is larger than the largest piece, and the pieces
// that may be lost are counted the largest first.
TEST(RecoveryPlan, PiecesOfVaryingSizesAreCutFromTheLargest) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> sizes;
        int nPercent;
        std::uint32_t nLosable;
    };
    // For the largest in the middle, 80 percent of 2 MiB is about 1.6 MiB, which covers 1 MiB and
    // 512 KiB: two pieces. With the largest last, 40 percent is about 0.8 MiB, less than the 1 MiB
    // piece, so none. A single piece counts as 0 even at 100 percent.
    const Case cases[] = {
        {"floppies, the first one half full", {700000, 1474266, 1474266, 90000}, 40, 1},
        {"the largest in the middle", {1 << 19, 1 << 20, 1 << 19}, 80, 2},
        {"the largest last", {1 << 19, 1 << 19, 1 << 20}, 40, 0},
        {"odd sizes", {1000001, 999999, 77, 500003}, 50, 1},
        {"one piece", {3 << 20}, 100, 0},
    };
    for (const Case& c : cases) {
        const RecoveryPlan plan = PlanRecovery(c.sizes, c.nPercent);
        ASSERT_TRUE(plan.m_bPossible) << c.name;
        const auto nLargest =
            static_cast<std::uint64_t>(*std::max_element(c.sizes.begin(), c.sizes.end()));
        if (nLargest % 4 == 0) {
            EXPECT_EQ(nLargest % plan.m_nSliceSize, 0U) << c.name;
        }
        std::vector<std::uint64_t> slices;
        for (const std::int64_t nSize : c.sizes) {
            // Rounded up for each piece on its own, because slices do not span pieces: the 77-byte
            // piece still takes a whole one.
            slices.push_back((static_cast<std::uint64_t>(nSize) + plan.m_nSliceSize - 1) /
                             plan.m_nSliceSize);
        }
        EXPECT_EQ(plan.m_nSourceSlices, std::accumulate(slices.begin(), slices.end(), 0ULL))
            << c.name;
        const std::uint32_t nMost =
            *std::max_element(plan.m_volumeSlices.begin(), plan.m_volumeSlices.end());
        EXPECT_LE(DescriptionBound(c.sizes.size(), plan.m_nSourceSlices) +
                      nMost * (68 + plan.m_nSliceSize),
                  nLargest)
            << c.name;
        EXPECT_EQ(plan.m_nLosablePieces, c.nLosable) << c.name;
        // Whichever pieces of that count are lost, the recovery blocks cover them.
        std::sort(slices.begin(), slices.end(), std::greater<>());
        EXPECT_LE(std::accumulate(slices.begin(), slices.begin() + plan.m_nLosablePieces, 0ULL),
                  plan.m_nRecoverySlices)
            << c.name;
    }
}

TEST(RecoveryPlan, WhatCannotBeDoneIsSaid) {
    // The percentage runs from 1 to 100; both ends are accepted in the tables above.
    EXPECT_FALSE(PlanRecovery(Pieces(3, 1000, 10), 0).m_bPossible);
    EXPECT_FALSE(PlanRecovery(Pieces(3, 1000, 10), 101).m_bPossible);
    EXPECT_FALSE(PlanRecovery({}, 10).m_bPossible);
    EXPECT_FALSE(PlanRecovery(Pieces(100, 1000, 10), 10).m_bPossible);  // too small for a volume
    // Two slices for each full piece would already make 39,999, more than the 32,768 input slices
    // PAR2 allows.
    EXPECT_FALSE(PlanRecovery(Pieces(20000, 1 << 20, 10), 10).m_bPossible);
}

TEST(RecoveryPlan, TenPercentOfTenPiecesLosesOne) {
    const RecoveryPlan plan = PlanRecovery(Pieces(10, 1 << 20, 1 << 20), 10);
    // 2,000 blocks aimed at, 200 a piece: the first count from there that divides 1 MiB.
    EXPECT_EQ(plan.m_nSlicesPerPiece, 256U);
    EXPECT_EQ(plan.m_nSliceSize, 4096U);
    // Ten pieces of 256 slices make 2,560, and 10 percent of that is 256, exactly the slices of
    // one piece.
    EXPECT_EQ(plan.m_nRecoverySlices, 256U);
    EXPECT_EQ(plan.m_nLosablePieces, 1U);
}

}  // namespace
}  // namespace vrn
