// The recovery data of a set larger than the memory budget is made in rounds, and the pieces are
// hashed in small reads: the process never holds more than 64 MiB, whatever the size.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

// Writes the set of the pieces in a child process: its exit status, 2 when it held more than
// 64 MiB.
int WriteInChild(const TempDir& dir, const std::vector<std::string>& names,
                 const RecoveryPlan& plan) {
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
            const RecoveryWriteResult result =
                WriteRecoveryFiles(dir.Path(), "large", names, plan, {});
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            std::fprintf(stderr, "peak resident memory: %ld KiB\n", usage.ru_maxrss);
            nStatus = !result.m_bStopped && usage.ru_maxrss < kBudgetKiB ? 0 : 2;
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

TEST(RecoveryMemory, LargeSlicesAndManyRecoverySlicesStayWithinTheBudget) {
    TempDir dir;
    const std::vector<std::string> names{"large.001", "large.002"};
    MakeSparsePiece(dir / names[0], 1);
    MakeSparsePiece(dir / names[1], 2);
    // 8 MiB blocks and 16 recovery blocks: 128 MiB of recovery data, made in rounds.
    RecoveryPlan plan;
    plan.m_bPossible = true;
    plan.m_nSliceSize = 8 << 20;
    plan.m_nSlicesPerPiece = 32;
    plan.m_nSourceSlices = 64;
    plan.m_nRecoverySlices = 16;
    plan.m_volumeSlices = {8, 8};
    EXPECT_EQ(WriteInChild(dir, names, plan), 0) << "2: more than 64 MiB resident";
    const RecoveryCheck check = CheckWithRecovery(dir / "large.par2");
    EXPECT_TRUE(check.IsWhole());
    EXPECT_EQ(check.m_nRecoverySlices, 16U);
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

}  // namespace
}  // namespace vrn
