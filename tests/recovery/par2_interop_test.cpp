// Our recovery files against Debian's par2 (par2cmdline), both ways.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/file_error.h"
#include "recovery/recovery_check.h"
#include "recovery/recovery_writer.h"
#include "recovery/repair.h"
#include "recovery_files.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::MakePieces;
using test::ReadFileBytes;
using test::RunPar2;
using test::TempDir;
using test::WriteFileBytes;

const std::vector<std::size_t> kSizes{256 * 1024, 256 * 1024, 256 * 1024, 256 * 1024,
                                      100 * 1024 + 6};

// Blocks of 8 KiB: par2 takes long over many small blocks.
constexpr std::uint32_t kAim = 100;

std::vector<std::int64_t> SizesOf(const std::vector<std::size_t>& sizes) {
    return {sizes.begin(), sizes.end()};
}

void Damage(const std::string& strPath, std::size_t nAt) {
    std::string bytes = ReadFileBytes(strPath);
    bytes[nAt] = static_cast<char>(bytes[nAt] ^ 0x5A);
    WriteFileBytes(strPath, bytes);
}

TEST(Par2Interop, Par2VerifiesAndRepairsFromOurFiles) {
    VRN_NEED_PAR2();
    TempDir dir;
    const std::vector<std::string> names = MakePieces(dir, kSizes);
    const RecoveryPlan plan = PlanRecovery(SizesOf(kSizes), 30, kAim);
    ASSERT_TRUE(plan.m_bPossible);
    ASSERT_GE(plan.m_nLosablePieces, 1U);
    const RecoveryWriteResult written = WriteRecoveryFiles(dir.Path(), "big", names, plan, {});
    ASSERT_FALSE(written.m_bStopped);
    EXPECT_EQ(written.m_files.front(), dir / "big.par2");
    EXPECT_EQ(written.m_files.size(), plan.m_volumeSlices.size() + 1);
    for (const std::string& file : written.m_files) {
        EXPECT_LE(ReadFileBytes(file).size(), kSizes.front()) << file;
    }
    EXPECT_EQ(RunPar2(dir.Path(), "verify big.par2"), 0);
    EXPECT_TRUE(CheckWithRecovery(dir / "big.par2").IsWhole());

    const std::string second = ReadFileBytes(dir / names[1]);
    const std::string last = ReadFileBytes(dir / names[4]);
    RemoveFile(dir / names[1]);
    Damage(dir / names[4], 1000);
    EXPECT_NE(RunPar2(dir.Path(), "verify big.par2"), 0);
    EXPECT_EQ(RunPar2(dir.Path(), "repair big.par2"), 0);
    EXPECT_EQ(ReadFileBytes(dir / names[1]), second);
    EXPECT_EQ(ReadFileBytes(dir / names[4]), last);
}

TEST(Par2Interop, WeRepairFromPar2sFiles) {
    VRN_NEED_PAR2();
    struct Case {
        const char* name;
        std::string arguments;
    };
    const Case cases[] = {
        {"uniform volumes", "create -q -s16384 -c40 -u -n4 big.par2"},
        {"par2's own volume sizes, odd block size", "create -q -s12004 -c60 big.par2"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::vector<std::string> names = MakePieces(dir, kSizes);
        std::string arguments = c.arguments;
        for (const std::string& name : names) {
            arguments += " " + name;
        }
        ASSERT_EQ(RunPar2(dir.Path(), arguments), 0) << c.name;
        const std::string first = ReadFileBytes(dir / names[0]);
        const std::string third = ReadFileBytes(dir / names[2]);
        RemoveFile(dir / names[0]);
        Damage(dir / names[2], 5);
        Damage(dir / names[2], 200000);

        const RecoveryCheck check = CheckWithRecovery(dir / "big.par2");
        ASSERT_EQ(check.m_fault, CheckFault::None) << c.name;
        EXPECT_EQ(check.m_pieces.size(), names.size());
        std::size_t nMissing = 0, nDamaged = 0;
        for (const PieceCheck& piece : check.m_pieces) {
            nMissing += piece.m_state == PieceState::Missing;
            nDamaged += piece.m_state == PieceState::Damaged;
            if (piece.m_strName == names[2]) {
                EXPECT_EQ(piece.m_badSlices.size(), 2U) << c.name;
            }
        }
        EXPECT_EQ(nMissing, 1U);
        EXPECT_EQ(nDamaged, 1U);

        const RepairResult repaired = Repair(dir / "big.par2");
        EXPECT_EQ(repaired.m_outcome, RepairOutcome::Repaired) << c.name;
        EXPECT_EQ(repaired.m_rebuilt.size(), 2U);
        EXPECT_EQ(ReadFileBytes(dir / names[0]), first) << c.name;
        EXPECT_EQ(ReadFileBytes(dir / names[2]), third) << c.name;
        EXPECT_EQ(RunPar2(dir.Path(), "verify big.par2"), 0) << c.name;
        // Only the pieces, the set's files and nothing else are in the folder.
        EXPECT_EQ(test::FolderContents(dir.Path()).size(),
                  names.size() + check.m_recoveryFiles.size());
    }
}

TEST(Par2Interop, OurRepairRebuildsAndTooManyLostIsCounted) {
    TempDir dir;
    const std::vector<std::string> names = MakePieces(dir, kSizes);
    const RecoveryPlan plan = PlanRecovery(SizesOf(kSizes), 30, kAim);
    ASSERT_TRUE(plan.m_bPossible);
    ASSERT_EQ(plan.m_nLosablePieces, 1U);
    const RecoveryWriteResult written = WriteRecoveryFiles(dir.Path(), "big", names, plan, {});
    const std::string fourth = ReadFileBytes(dir / names[3]);
    RemoveFile(dir / names[3]);
    RepairResult repaired = Repair(written.m_files.back());
    EXPECT_EQ(repaired.m_outcome, RepairOutcome::Repaired);
    EXPECT_EQ(repaired.m_rebuilt, std::vector<std::string>{names[3]});
    EXPECT_EQ(ReadFileBytes(dir / names[3]), fourth);
    EXPECT_EQ(Repair(dir / "big.par2").m_outcome, RepairOutcome::AlreadyWhole);

    RemoveFile(dir / names[0]);
    RemoveFile(dir / names[1]);
    repaired = Repair(dir / "big.par2");
    EXPECT_EQ(repaired.m_outcome, RepairOutcome::NotEnough);
    EXPECT_EQ(repaired.m_check.m_nMissingSlices, 2 * plan.m_nSlicesPerPiece);
    EXPECT_EQ(repaired.m_check.m_nRecoverySlices, plan.m_nRecoverySlices);
    EXPECT_FALSE(test::Exists(dir / names[0]));
}

TEST(Par2Interop, StoppingLeavesNothing) {
    TempDir dir;
    const std::vector<std::string> names = MakePieces(dir, kSizes);
    const RecoveryPlan plan = PlanRecovery(SizesOf(kSizes), 10, kAim);
    const RecoveryWriteResult written = WriteRecoveryFiles(
        dir.Path(), "big", names, plan, [](std::int64_t, std::int64_t) { return false; });
    EXPECT_TRUE(written.m_bStopped);
    EXPECT_EQ(test::FolderContents(dir.Path()).size(), names.size());
    // An existing name is never written over.
    WriteFileBytes(dir / "big.par2", "mine");
    EXPECT_THROW(WriteRecoveryFiles(dir.Path(), "big", names, plan, {}), FileError);
    EXPECT_EQ(ReadFileBytes(dir / "big.par2"), "mine");
    EXPECT_EQ(test::FolderContents(dir.Path()).size(), names.size() + 1);
}

}  // namespace
}  // namespace vrn
