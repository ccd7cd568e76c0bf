// The recovery data of a set larger than the memory budget is made in rounds, and the pieces are
// hashed in small reads: the process never holds more than 64 MiB, whatever the size.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/file_error.h"
#include "recovery/recovery_check.h"
#include "recovery/recovery_plan.h"
#include "recovery/recovery_writer.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::TempDir;

constexpr std::int64_t kPiece = std::int64_t{256} << 20;

// A sparse piece: a few bytes of data at both ends, holes between.
void MakeSparsePiece(const std::string& strPath, int nSeed, std::int64_t nSize = kPiece) {
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const std::string head = test::PatternBytes(100000, static_cast<std::uint32_t>(nSeed));
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::pwrite(fd, head.data(), 64, nSize - 64), 64);
    ::close(fd);
}

// Runs job in a child process: its exit status, 2 when it held more than 64 MiB, 1 when it
// failed or threw.
int RunInChild(const std::function<bool()>& job) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory and quarantine count as resident: only the job is checked.
    constexpr long kBudgetKiB = 1L << 40;
#else
    constexpr long kBudgetKiB = 64 * 1024;
#endif
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        int nStatus = 1;
        try {
            const bool bDone = job();
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            std::fprintf(stderr, "peak resident memory: %ld KiB\n", usage.ru_maxrss);
            nStatus = !bDone ? 1 : usage.ru_maxrss < kBudgetKiB ? 0 : 2;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
        ::_exit(nStatus);
    }
    int nStatus = 0;
    if (::waitpid(child, &nStatus, 0) != child || !WIFEXITED(nStatus)) {
        return -1;
    }
    return WEXITSTATUS(nStatus);
}

// Writes the set of the pieces in a child process.
int WriteInChild(const TempDir& dir, const std::vector<std::string>& names,
                 const RecoveryPlan& plan) {
    return RunInChild(
        [&] { return !WriteRecoveryFiles(dir.Path(), "large", names, plan, {}).m_bStopped; });
}

// The same bytes as a file split: each piece's first 13 bytes stand for its header, the rest
// comes from the file at the piece's place.
void MakeSparseSource(const std::string& strPath) {
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    for (int nSeed = 1; nSeed <= 2; ++nSeed) {
        const std::string head = test::PatternBytes(100000, static_cast<std::uint32_t>(nSeed));
        const off_t nAt = (nSeed - 1) * kPiece;
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), nAt), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(::pwrite(fd, head.data(), 64, nAt + kPiece - 64), 64);
    }
    ::close(fd);
}

// Both ways of writing: every file at once from the pieces in the folder, and one file at a
// time (the automatic size) from headers and the file split.
RecoveryWriteResult WriteEither(bool bOneAtATime, const TempDir& dir,
                                const std::vector<std::string>& names, const RecoveryPlan& plan) {
    if (!bOneAtATime) {
        return WriteRecoveryFiles(dir.Path(), "large", names, plan, {});
    }
    File source;
    if (!source.Open(dir / "source.bin", File::modeRead)) {
        throw FileError(source.LastError(), dir / "source.bin");
    }
    std::vector<SourcePiece> pieces;
    std::vector<RecoveryInput> inputs;
    for (std::size_t n = 0; n < names.size(); ++n) {
        SourcePiece piece;
        const std::string head = test::PatternBytes(13, static_cast<std::uint32_t>(n + 1));
        piece.m_header.resize(head.size());
        std::memcpy(piece.m_header.data(), head.data(), head.size());
        piece.m_nSourceOffset = static_cast<std::int64_t>(n) * kPiece + 13;
        piece.m_nDataLength = kPiece - 13;
        pieces.push_back(piece);
        inputs.push_back({names[n], kPiece});
    }
    const std::vector<std::int64_t> sizes(names.size(), kPiece);
    const SourcePieces reader(source, pieces);
    RecoveryFeed feed(plan, inputs);
    FeedPieces(feed, reader, sizes);
    RecoveryWriteResult result;
    for (std::size_t n = 0; n < feed.Files("large").size(); ++n) {
        const RecoveryWriteResult one = feed.WriteFile(n, dir.Path(), "large", reader, {});
        result.m_bStopped = result.m_bStopped || one.m_bStopped;
        result.m_files.insert(result.m_files.end(), one.m_files.begin(), one.m_files.end());
    }
    return result;
}

TEST(RecoveryMemory, LargeSlicesAndManyRecoverySlicesStayWithinTheBudget) {
    for (const bool bOneAtATime : {false, true}) {
        SCOPED_TRACE(bOneAtATime ? "one file at a time" : "every file at once");
        TempDir dir;
        const std::vector<std::string> names{"large.001", "large.002"};
        MakeSparsePiece(dir / names[0], 1);
        MakeSparsePiece(dir / names[1], 2);
        MakeSparseSource(dir / "source.bin");
        // 8 MiB blocks and 16 recovery blocks: 128 MiB of recovery data, made in rounds.
        RecoveryPlan plan;
        plan.m_bPossible = true;
        plan.m_nSliceSize = 8 << 20;
        plan.m_nSlicesPerPiece = 32;
        plan.m_nSourceSlices = 64;
        plan.m_nRecoverySlices = 16;
        plan.m_volumeSlices = {8, 8};
        // Checked in the child too: what the check holds stays in the test's own process, which
        // the next case's child would start with.
        EXPECT_EQ(RunInChild([&] {
                      const RecoveryWriteResult result = WriteEither(bOneAtATime, dir, names, plan);
                      const RecoveryCheck check = CheckWithRecovery(dir / "large.par2");
                      return !result.m_bStopped && check.IsWhole() &&
                             check.m_nRecoverySlices == 16U;
                  }),
                  0)
            << "2: more than 64 MiB resident, 1: the set is not whole with 16 recovery blocks";
    }
}

// The pieces are hashed side by side: as many at once as the machine has cores must not take
// memory by the core.
TEST(RecoveryMemory, HashingManyPiecesAtOnceStaysWithinTheBudget) {
    TempDir dir;
    std::vector<std::string> names;
    constexpr std::int64_t kSmall = 8 << 20;
    for (int n = 1; n <= 24; ++n) {
        names.push_back("large." + std::string(n < 10 ? "00" : "0") + std::to_string(n));
        MakeSparsePiece(dir / names.back(), n, kSmall);
    }
    std::vector<std::int64_t> sizes(names.size(), kSmall);
    const RecoveryPlan plan = PlanRecovery(sizes, 1, 256);
    ASSERT_TRUE(plan.m_bPossible);
    EXPECT_EQ(WriteInChild(dir, names, plan), 0) << "2: more than 64 MiB resident";
    EXPECT_TRUE(CheckWithRecovery(dir / "large.par2").IsWhole());
}

// The check of the pieces before a repair holds a block per thread: with large blocks it takes
// fewer threads than a machine of many cores has.
TEST(RecoveryMemory, CheckingManyPiecesOfLargeBlocksStaysWithinTheBudget) {
    TempDir dir;
    std::vector<std::string> names;
    constexpr std::int64_t kPieceSize = 16 << 20;
    for (int n = 1; n <= 16; ++n) {
        names.push_back("large." + std::string(n < 10 ? "00" : "0") + std::to_string(n));
        MakeSparsePiece(dir / names.back(), n, kPieceSize);
    }
    RecoveryPlan plan;
    plan.m_bPossible = true;
    plan.m_nSliceSize = 8 << 20;
    plan.m_nSlicesPerPiece = 2;
    plan.m_nSourceSlices = 32;
    plan.m_nRecoverySlices = 1;
    plan.m_volumeSlices = {1};
    ASSERT_EQ(WriteInChild(dir, names, plan), 0);
    EXPECT_EQ(RunInChild([&] { return CheckWithRecovery(dir / "large.par2").IsWhole(); }), 0)
        << "2: more than 64 MiB resident, 1: the set is not whole";
}

}  // namespace
}  // namespace vrn
