// The recovery data of a set larger than the memory budget is made in rounds: the process never
// holds more than 64 MiB, whatever the size.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "recovery/recovery_check.h"
#include "recovery/recovery_writer.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::TempDir;

constexpr std::int64_t kPiece = std::int64_t{256} << 20;

// A sparse piece: a few bytes of data at both ends, holes between.
void MakeSparsePiece(const std::string& strPath, int nSeed) {
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const std::string head = test::PatternBytes(100000, static_cast<std::uint32_t>(nSeed));
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::pwrite(fd, head.data(), 64, kPiece - 64), 64);
    ::close(fd);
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
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory and quarantine count as resident: only the job is checked.
    constexpr long kBudgetKiB = 1L << 40;
#else
    constexpr long kBudgetKiB = 64 * 1024;
#endif
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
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
    ASSERT_EQ(::waitpid(child, &nStatus, 0), child);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "2: more than 64 MiB resident";
    const RecoveryCheck check = CheckWithRecovery(dir / "large.par2");
    EXPECT_TRUE(check.IsWhole());
    EXPECT_EQ(check.m_nRecoverySlices, 16U);
}

}  // namespace
}  // namespace vrn
