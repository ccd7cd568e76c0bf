// A merge that stops while it copies a piece: the user stops it (Cancel, then Yes), or the
// rebuilt file cannot be written. This executable puts its own write, copy_file_range and splice
// in front of the C library's, so that writes into one folder fail with an I/O error once armed;
// every other call is the kernel's.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "pieces/piece_header.h"
#include "support/copy_routes.h"
#include "support/engine_texts.h"
#include "support/failing_folder.h"
#include "support/flush_log.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

using vrn::test::UnderFailingFolder;
using vrn::test::WasFlushed;

extern "C" ssize_t write(int fd, const void* pData, size_t nCount) {
    if (UnderFailingFolder(fd)) {
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_write, fd, pData, nCount);
}

extern "C" ssize_t copy_file_range(int fdIn, off64_t* pOffIn, int fdOut, off64_t* pOffOut,
                                   size_t nCount, unsigned nFlags) {
    if (UnderFailingFolder(fdOut)) {
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_copy_file_range, fdIn, pOffIn, fdOut, pOffOut, nCount, nFlags);
}

extern "C" ssize_t splice(int fdIn, off64_t* pOffIn, int fdOut, off64_t* pOffOut, size_t nCount,
                          unsigned nFlags) {
    if (UnderFailingFolder(fdOut)) {
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_splice, fdIn, pOffIn, fdOut, pOffOut, nCount, nFlags);
}

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::kAbortQuestion;
using test::kSetupSize;
using test::kSplitDone;
using test::MakeDir;
using test::PatternBytes;
using test::ReadFileBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

enum class Stop {
    ByUser,       // Cancel, then Yes to the stop question
    WriteFailed,  // the rebuilt file refuses the next chunk
};

struct StopCase {
    bool m_bFromBatch;
    std::optional<ChunkRoute> m_route;
    Stop m_stop;
};

std::string CaseName(const ::testing::TestParamInfo<StopCase>& info) {
    return std::string(info.param.m_bFromBatch ? "Batch" : "Header") +
           (info.param.m_route == test::kKernelRoute ? "Kernel" : "Buffered") +
           (info.param.m_stop == Stop::ByUser ? "StoppedByUser" : "WriteFailed");
}

class MergeStopTest : public ::testing::TestWithParam<StopCase> {
  protected:
    void SetUp() override {
        MakeDir(dir / "pieces");
        MakeDir(dir / "dest");
        WriteFileBytes(dir / "setup.exe", m_strOriginal);
        // Three pieces of the 1.44 MB size, headers only where no batch file names them.
        ScriptedJob split;
        split.host.Answer(IDOK);
        split.options.m_bHeader = GetParam().m_bFromBatch ? 0 : 1;
        split.options.m_bMakeBatch = GetParam().m_bFromBatch ? 1 : 0;
        split.host.m_saveChoice = SaveFileChoice{dir / "pieces/Merge.bat", "Merge.bat"};
        split.engine.m_nOperation = 0;
        split.engine.m_nSize = 1;
        split.engine.m_strFile = dir / "setup.exe";
        split.engine.m_strFolder = dir / "pieces";
        split.engine.OnStart();
        ASSERT_EQ(split.Texts(), std::vector<std::string>{kSplitDone});
    }
    void TearDown() override { vrn::test::FailingFolder().clear(); }

    // The data bytes of the first piece: what the rebuilt file holds once it is copied.
    std::size_t FirstPieceData() const {
        const std::string strPiece = dir / "pieces/setup001.VRN";
        PieceHeader header;
        const int nHeader = GetParam().m_bFromBatch
                                ? 0
                                : (header.ReadFromFile(strPiece, 1), header.HeaderSize(true));
        return fs::file_size(strPiece) - static_cast<std::size_t>(nHeader);
    }

    TempDir dir;
    const std::string m_strOriginal = PatternBytes(kSetupSize, 77);
};

// The stop comes before the first chunk of the second piece. Nothing is asked or reported after
// it (no size mismatch, no error of a file already left), the progress window is closed and the
// rebuilt file holds the first piece, as the original begins.
TEST_P(MergeStopTest, StopsAfterTheChunksBefore) {
    const StopCase& param = GetParam();
    const std::size_t nExpected = FirstPieceData();
    ScriptedJob merge;
    merge.engine.SetChunkRoute(param.m_route);
    merge.engine.m_nOperation = 1;
    merge.engine.m_strFile =
        dir / (param.m_bFromBatch ? "pieces/Merge.bat" : "pieces/setup001.VRN");
    merge.engine.m_strFolder = dir / "dest";
    const std::string strFailing = fs::canonical(dir / "dest").string() + "/";
    bool bStopped = false;
    merge.host.m_progress.m_onTakeCancel = [&](int) {
        if (bStopped || merge.host.m_progress.m_statusLines.size() < 2) {
            return;
        }
        bStopped = true;
        if (param.m_stop == Stop::ByUser) {
            merge.host.m_progress.PressCancel();
        } else {
            vrn::test::FailingFolder() = strFailing;
        }
    };
    // The box that ends the merge finds what it copied on the device already.
    const std::string strTarget = dir / "dest/setup.exe";
    bool bFlushedAtTheBox = false;
    const auto atTheBox = [&] {
        bFlushedAtTheBox = WasFlushed(strTarget, static_cast<std::int64_t>(nExpected));
    };
    merge.host.Answer(param.m_stop == Stop::ByUser ? IDYES : IDOK, atTheBox);
    merge.engine.OnStart();
    vrn::test::FailingFolder().clear();

    ASSERT_TRUE(bStopped);
    EXPECT_EQ(merge.Texts(),
              std::vector<std::string>{param.m_stop == Stop::ByUser
                                           ? kAbortQuestion
                                           : "ファイルコピー中にエラーが発生しました。"});
    EXPECT_EQ(merge.engine.Result().m_outcome,
              param.m_stop == Stop::ByUser ? JobOutcome::Stopped : JobOutcome::Failed);
    EXPECT_FALSE(merge.host.m_progress.IsOpen());
    EXPECT_TRUE(bFlushedAtTheBox);
    const std::string strRebuilt = ReadFileBytes(dir / "dest/setup.exe");
    EXPECT_EQ(strRebuilt.size(), nExpected);
    EXPECT_TRUE(strRebuilt == m_strOriginal.substr(0, nExpected));
}

std::vector<StopCase> AllCases() {
    std::vector<StopCase> cases;
    for (const bool bFromBatch : {true, false}) {
        for (const std::optional<ChunkRoute> route : {test::kKernelRoute, test::kBufferRoute}) {
            for (const Stop stop : {Stop::ByUser, Stop::WriteFailed}) {
                cases.push_back({bFromBatch, route, stop});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Merges, MergeStopTest, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace vrn
