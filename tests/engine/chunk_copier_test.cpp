/*
 * Exercises CopyChunks, which moves a count of bytes between two open files in steps of a fifth,
 * advances the progress bar and returns the bytes copied, or -1 after an error or a confirmed
 * stop. The scripted host stands in for the user: it records boxes and bar positions and gives the
 * queued answers in order. Its take-cancel hook runs before a chunk is written, so the tests read
 * the target's length there to see the chunk boundaries. Answers have to be queued and hooks set
 * before the copy starts.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "platform/file.h"
#include "support/address_space.h"
#include "support/copy_routes.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::LimitAddressSpace;
using test::PatternBytes;
using test::ReadFileBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

// Style of the error boxes, which offer nothing but OK.
constexpr unsigned kStop = MB_OK | MB_ICONHAND;

struct Files {
    File source;
    File target;
};

// Opens the target empty each time, so the cases of a loop can reuse one name. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
Files OpenPair(const std::string& strSource, const std::string& strTarget) {
    Files files;
    EXPECT_TRUE(files.source.Open(strSource, File::modeRead | File::shareDenyWrite));
    EXPECT_TRUE(
        files.target.Open(strTarget, File::modeCreate | File::modeWrite | File::shareExclusive));
    return files;
}

// Every case runs on the kernel route and on the buffer route, which must not differ.
class ChunkCopierTest : public ::testing::TestWithParam<std::optional<ChunkRoute>> {
  protected:
    // The route has to be set before the first copy; the tests themselves never ask which one is
    // in use.
    void SetUp() override { job.engine.SetChunkRoute(GetParam()); }
    TempDir dir;
    ScriptedJob job;
};

TEST_P(ChunkCopierTest, CopiesInFifthsAndAdvancesTheBarByRoundedShares) {
    struct Case {
        std::int32_t nCount;
        std::vector<std::int64_t> boundaries;
        std::vector<int> positions;
    };
    // A fifth of 1457664 is 291532; five of them make 1457660, so a sixth chunk of 4 bytes follows
    // and the bar reports 100 twice. For 10 bytes the fifths come out even and there is no sixth.
    const std::vector<Case> cases = {
        // Five chunks of a fifth, rounded down, and the 4 bytes left over.
        {1457664, {0, 291532, 583064, 874596, 1166128, 1457660}, {20, 40, 60, 80, 100, 100}},
        // Below 10 bytes the buffer holds the whole count.
        {7, {0}, {100}},
        {10, {0, 2, 4, 6, 8}, {20, 40, 60, 80, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCount);
        const std::string strData = PatternBytes(static_cast<std::size_t>(c.nCount), 7);
        WriteFileBytes(dir / "src", strData);
        Files files = OpenPair(dir / "src", dir / "dst");
        std::vector<std::int64_t> lengths;
        // The hook sees the target before the chunk at hand is added, so the first length is 0 and
        // the last chunk leaves no entry after it.
        job.host.m_progress.m_onTakeCancel = [&](int) {
            lengths.push_back(files.target.GetLength());
        };
        // All cases share one host, so the bar and its record start anew here.
        job.host.m_progress.m_positions.clear();
        job.host.m_progress.m_nPos = 0;

        // The last argument is the number of bytes that make one percent of the bar.
        EXPECT_EQ(job.engine.CopyChunks(files.source, files.target, c.nCount, c.nCount * 0.01),
                  c.nCount);
        EXPECT_EQ(lengths, c.boundaries);
        EXPECT_EQ(job.host.m_progress.m_positions, c.positions);
        files.target.Close();
        EXPECT_EQ(ReadFileBytes(dir / "dst"), strData);
    }
    EXPECT_TRUE(job.host.m_boxes.empty());
}

// The calls of one job whose chunks are each far below one percent of the whole file: the bar
// follows the rounded share of all bytes copied so far, so it moves all the way.
TEST_P(ChunkCopierTest, ChunksBelowOnePercentTogetherMoveTheBar) {
    const std::string strData = PatternBytes(100000, 12);
    WriteFileBytes(dir / "src", strData);
    Files files = OpenPair(dir / "src", dir / "dst");
    // 100 calls of 1000 bytes, each in five chunks of 200 bytes: 0.2 percent points a chunk.
    for (int i = 0; i < 100; ++i) {
        // Each call goes on where the last one left both files, and the engine must carry the
        // share along: a chunk of 0.2 points alone would round to 0.
        ASSERT_EQ(job.engine.CopyChunks(files.source, files.target, 1000, 1000.0), 1000);
    }
    const std::vector<int>& positions = job.host.m_progress.m_positions;
    ASSERT_EQ(positions.size(), 500u);
    for (std::size_t j = 1; j <= positions.size(); ++j) {
        // 200 * j bytes of 100000: 0.2 * j points, rounded.
        EXPECT_EQ(positions[j - 1], static_cast<int>((2 * j + 5) / 10)) << j;
    }
    EXPECT_EQ(positions.back(), 100);
    files.target.Close();
    EXPECT_EQ(ReadFileBytes(dir / "dst"), strData);
}

TEST_P(ChunkCopierTest, CountOfZeroHasNoBuffer) {
    WriteFileBytes(dir / "src", "abc");
    Files files = OpenPair(dir / "src", dir / "dst");
    job.host.Answer(IDOK);
    // A count of zero is an error, not an empty copy: it returns -1 and ends before a single chunk
    // is begun.
    EXPECT_EQ(job.engine.CopyChunks(files.source, files.target, 0, 1.0), -1);
    ASSERT_EQ(job.host.m_boxes.size(), 1u);
    EXPECT_EQ(job.host.m_boxes[0].m_strText, "メモリが確保できません。");
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, kStop);
    EXPECT_EQ(job.host.m_progress.m_nTakeCount, 0);
}

TEST_P(ChunkCopierTest, ShortSourceGivesTheCountItHeld) {
    const std::string strData = PatternBytes(100, 3);
    WriteFileBytes(dir / "src", strData);
    Files files = OpenPair(dir / "src", dir / "dst");
    // A source that ends early is no error here: the caller gets the smaller count without a box
    // and has to compare it with what it asked for.
    EXPECT_EQ(job.engine.CopyChunks(files.source, files.target, 1000, 10.0), 100);
    // One chunk of 100 bytes, then the read that finds the end.
    EXPECT_EQ(job.host.m_progress.m_nTakeCount, 2);
    // At 10 bytes a point, 100 bytes move the bar to 10; the read that finds the end adds no
    // position.
    EXPECT_EQ(job.host.m_progress.m_positions, std::vector<int>{10});
    files.target.Close();
    EXPECT_EQ(ReadFileBytes(dir / "dst"), strData);
}

TEST_P(ChunkCopierTest, CancelAnsweredNoGoesOnAndYesStopsBeforeTheChunkIsWritten) {
    const std::string strData = PatternBytes(1000, 5);
    WriteFileBytes(dir / "src", strData);
    Files files = OpenPair(dir / "src", dir / "dst");
    // Chunks are 200 bytes. The press at the second is answered No and that chunk is still
    // written; the press at the fourth is answered Yes, which leaves 3 * 200 = 600 bytes.
    job.host.m_progress.m_onTakeCancel = [&](int nTake) {
        if (nTake == 2 || nTake == 4) {
            job.host.m_progress.PressCancel();
        }
    };
    job.host.Answer(IDNO);
    job.host.Answer(IDYES);
    EXPECT_EQ(job.engine.CopyChunks(files.source, files.target, 1000, 10.0), -1);
    EXPECT_EQ(job.Texts(),
              (std::vector<std::string>{"中断してよろしいですか？", "中断してよろしいですか？"}));
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "確認");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_YESNO | MB_ICONQUESTION);
    // Chunks 1 to 3 arrived; the fourth was taken from the source but not written.
    files.target.Close();
    EXPECT_EQ(ReadFileBytes(dir / "dst"), strData.substr(0, 600));
    EXPECT_EQ(job.host.m_progress.m_positions, (std::vector<int>{20, 40, 60}));
}

TEST_P(ChunkCopierTest, CancelNoThenTheFullCount) {
    const std::string strData = PatternBytes(1000, 6);
    WriteFileBytes(dir / "src", strData);
    Files files = OpenPair(dir / "src", dir / "dst");
    job.host.m_progress.m_onTakeCancel = [&](int nTake) {
        if (nTake == 3) {
            job.host.m_progress.PressCancel();
        }
    };
    job.host.Answer(IDNO);
    EXPECT_EQ(job.engine.CopyChunks(files.source, files.target, 1000, 10.0), 1000);
    files.target.Close();
    // The chunk held back during the question must be written afterwards, neither lost nor
    // doubled.
    EXPECT_EQ(ReadFileBytes(dir / "dst"), strData);
}

TEST_P(ChunkCopierTest, FailedWriteIsACopyError) {
    WriteFileBytes(dir / "src", PatternBytes(500));
    // The target has to exist beforehand, as opening it without modeCreate makes no file.
    WriteFileBytes(dir / "dst", "");
    File source;
    File target;
    ASSERT_TRUE(source.Open(dir / "src", File::modeRead));
    ASSERT_TRUE(target.Open(dir / "dst", File::modeRead));  // no write access
    job.host.Answer(IDOK);
    EXPECT_EQ(job.engine.CopyChunks(source, target, 500, 5.0), -1);
    EXPECT_EQ(job.Texts(), std::vector<std::string>{"ファイルコピー中にエラーが発生しました。"});
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, kStop);
}

// A bad scale may spoil the bar but not the copy, which still returns the full count.
TEST_P(ChunkCopierTest, ScaleOfZeroOrNoNumberNeverMovesTheBarOutOfRange) {
    const std::string strData = PatternBytes(50, 9);
    WriteFileBytes(dir / "src", strData);
    // Used as a divisor, these give infinity, negative shares, no number, and about 1e301 for a
    // chunk of 10 bytes. Such values must be caught before they become an int, since C++ leaves an
    // out-of-range conversion undefined.
    for (double dScale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e-300}) {
        SCOPED_TRACE(dScale);
        Files files = OpenPair(dir / "src", dir / "dst");
        job.host.m_progress.m_positions.clear();
        job.host.m_progress.m_nPos = 0;
        EXPECT_EQ(job.engine.CopyChunks(files.source, files.target, 50, dScale), 50);
        for (int nPos : job.host.m_progress.m_positions) {
            EXPECT_GE(nPos, 0);
            EXPECT_LE(nPos, 500);  // five chunks of at most the whole bar each
        }
    }
}

// A pair copy_file_range refuses (another file system) goes through a pipe, in the same chunks.
TEST_P(ChunkCopierTest, AcrossFileSystemsTheChunksStayTheSame) {
    // The process number keeps test runs going on at the same time from sharing the file.
    const std::string strShm = "/dev/shm/vrn-chunk-copier-" + std::to_string(::getpid());
    const std::string strData = PatternBytes(123457, 11);
    try {
        WriteFileBytes(strShm, strData);
    } catch (const std::exception&) {
        GTEST_SKIP() << "no /dev/shm";
    }
    Files files = OpenPair(strShm, dir / "dst");
    std::vector<std::int64_t> lengths;
    job.host.m_progress.m_onTakeCancel = [&](int) { lengths.push_back(files.target.GetLength()); };
    EXPECT_EQ(job.engine.CopyChunks(files.source, files.target, 123457, 1234.57), 123457);
    // A fifth of 123457 is 24691; five make 123455, and the last chunk holds the 2 bytes left.
    EXPECT_EQ(lengths, (std::vector<std::int64_t>{0, 24691, 49382, 74073, 98764, 123455}));
    files.target.Close();
    ::unlink(strShm.c_str());
    EXPECT_EQ(ReadFileBytes(dir / "dst"), strData);
    EXPECT_TRUE(job.host.m_boxes.empty());
}

// A header before the data shifts the source against the target (a split writes one, a merge
// skips one); the bytes, the chunks and both positions come out the same whatever the shift.
TEST_P(ChunkCopierTest, ShiftedPositionsKeepTheChunksAndAdvanceBothFiles) {
    constexpr std::int32_t nCount = 1457664;
    constexpr std::int64_t nChunk = nCount / 5;
    // The source is 200000 bytes longer than the count, so the largest shift, 70000, still leaves
    // a full count to read, and reading past the count would show in the position.
    const std::string strData = PatternBytes(200000 + nCount, 17);
    WriteFileBytes(dir / "src", strData);
    struct Shift {
        std::int64_t nSource;
        std::int64_t nTarget;
    };
    for (const Shift shift : {Shift{0, 0}, Shift{0, 45}, Shift{45, 0}, Shift{13, 13},
                              Shift{70000, 5}, Shift{4096, 131072 + 13}}) {
        SCOPED_TRACE(std::to_string(shift.nSource) + " to " + std::to_string(shift.nTarget));
        Files files = OpenPair(dir / "src", dir / "dst");
        const std::string strHead(static_cast<std::size_t>(shift.nTarget), 'H');
        // Writing the head moves the target's position to its end, where the copy has to begin.
        files.target.Write(strHead.data(), strHead.size());
        // Moves the source through its descriptor, so the copy has to start from the descriptor's
        // own position.
        ASSERT_EQ(::lseek(files.source.Descriptor(), shift.nSource, SEEK_SET), shift.nSource);
        std::vector<std::int64_t> lengths;
        job.host.m_progress.m_onTakeCancel = [&](int) {
            lengths.push_back(files.target.GetLength());
        };

        EXPECT_EQ(job.engine.CopyChunks(files.source, files.target, nCount, nCount * 0.01), nCount);
        std::vector<std::int64_t> expected;
        // Six boundaries, the last one before the 4 bytes left over: a target shift of 45 gives
        // 45, 291577 and so on up to 1457705.
        for (std::int64_t k = 0; k <= 5; ++k) {
            expected.push_back(shift.nTarget + k * nChunk);
        }
        EXPECT_EQ(lengths, expected);
        EXPECT_EQ(files.source.GetPosition(), shift.nSource + nCount);
        EXPECT_EQ(files.target.GetPosition(), shift.nTarget + nCount);
        files.target.Close();
        // Compared inside EXPECT_TRUE, so that a failure does not print more than a megabyte of
        // bytes.
        EXPECT_TRUE(ReadFileBytes(dir / "dst") ==
                    strHead + strData.substr(static_cast<std::size_t>(shift.nSource), nCount));
    }
    EXPECT_TRUE(job.host.m_boxes.empty());
}

// With too little memory for a fifth of the count the buffer shrinks until one can be had.
TEST(ChunkBufferTest, ShrinksWhileMemoryIsShort) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address space limit cannot be used under AddressSanitizer or "
                    "ThreadSanitizer";
#else
    TempDir dir;
    const std::string strData = PatternBytes(1000, 13);
    WriteFileBytes(dir / "src", strData);
    // The limit holds for a whole process, so the copy runs in a child and the other tests keep
    // their memory.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A fifth of 2,000,000,000 bytes is more than the 256 MB this process may add.
        if (!LimitAddressSpace(256 * 1024)) {
            ::_exit(2);
        }
        ScriptedJob job;
        // Only the buffer route is certain to need the memory this test makes scarce.
        job.engine.SetChunkRoute(test::kBufferRoute);
        Files files = OpenPair(dir / "src", dir / "dst");
        // A fifth would be 400,000,000 bytes against a limit of 268,435,456, so the first size
        // cannot be had. The source holds 1000 bytes, which is the result to expect.
        const std::int64_t nResult =
            job.engine.CopyChunks(files.source, files.target, 2000000000, 1e7);
        ::_exit(nResult == 1000 && job.host.m_boxes.empty() ? 0 : 1);
    }
    // The child can report only through its exit status: 0 for success, 1 for a wrong result or a
    // box, 2 when the limit could not be set.
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    EXPECT_EQ(ReadFileBytes(dir / "dst"), strData);
#endif
}

TEST(ConfirmAbortTest, YesOnlyAnswersTrue) {
    ScriptedJob job;
    // Answers are used in the order they were queued, so the first question gets Yes and the
    // second No.
    job.host.Answer(IDYES);
    job.host.Answer(IDNO);
    EXPECT_TRUE(job.engine.ConfirmAbort());
    EXPECT_FALSE(job.engine.ConfirmAbort());
    ASSERT_EQ(job.host.m_boxes.size(), 2u);
    EXPECT_EQ(job.host.m_boxes[0].m_strText, "中断してよろしいですか？");
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "確認");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_YESNO | MB_ICONQUESTION);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ChunkCopierTest,
                         ::testing::Values(test::kKernelRoute, test::kBufferRoute),
                         [](const ::testing::TestParamInfo<std::optional<ChunkRoute>>& testInfo) {
                             // The names become part of the test names, so they have to differ and
                             // contain no spaces.
                             return testInfo.param == test::kKernelRoute ? "Kernel" : "Buffered";
                         });

}  // namespace
}  // namespace vrn
