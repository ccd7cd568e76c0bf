// Files whose bytes cannot be put on their device: fsync answers with an I/O error, as a medium
// that fails behind the page cache does (a stick pulled out, a bad sector). This executable puts
// its own fsync in front of the C library's for the files of one folder; every other call is the
// kernel's.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "support/engine_texts.h"
#include "support/failing_folder.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

using vrn::test::UnderFailingFolder;

extern "C" int fsync(int fd) {
    if (UnderFailingFolder(fd)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::kMergeDone;
using test::kSetupSize;
using test::kSplitDone;
using test::kStop;
using test::MakeDir;
using test::PatternBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

class FailedFlushTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* pszFolder : {"pieces", "dest", "batch"}) {
            MakeDir(dir / pszFolder);
        }
        WriteFileBytes(dir / "setup.exe", PatternBytes(kSetupSize, 41));
    }
    void TearDown() override { vrn::test::FailingFolder().clear(); }

    static void FailFlushesIn(const std::string& strFolder) {
        vrn::test::FailingFolder() = fs::canonical(strFolder).string() + "/";
    }
    // The one file (the name is taken as the start of a path) whose flush fails.
    static void FailFlushesOf(const std::string& strFile) {
        vrn::test::FailingFolder() = fs::canonical(fs::path(strFile).parent_path()).string() + "/" +
                                     fs::path(strFile).filename().string();
    }

    // Splits setup.exe into dir/pieces, headers as asked, the batch file at strBatch.
    void Split(bool bHeader, const std::string& strBatch, ScriptedJob& job) {
        job.options.m_bHeader = bHeader ? 1 : 0;
        job.host.m_saveChoice = SaveFileChoice{strBatch, "Merge.bat"};
        job.engine.m_nOperation = 0;
        job.engine.m_nSize = 1;
        job.engine.m_strFile = dir / "setup.exe";
        job.engine.m_strFolder = dir / "pieces";
        job.engine.OnStart();
    }

    TempDir dir;
};

// The rebuilt file that cannot be put on its device is reported as that file's write error, by
// the batch-driven merge as by the header-driven one; never as a failure to read the batch file.
TEST_F(FailedFlushTest, RebuiltFileIsReportedWithItsWriteError) {
    for (const bool bFromBatch : {true, false}) {
        SCOPED_TRACE(bFromBatch ? "batch" : "header");
        fs::remove_all(dir / "pieces");
        fs::remove(dir / "dest/setup.exe");
        MakeDir(dir / "pieces");
        ScriptedJob split;
        split.host.Answer(IDOK);
        Split(!bFromBatch, dir / "pieces/Merge.bat", split);
        ASSERT_EQ(split.Texts(), std::vector<std::string>{kSplitDone});

        FailFlushesIn(dir / "dest");
        ScriptedJob merge;
        merge.host.Answer(IDOK);
        merge.engine.m_nOperation = 1;
        merge.engine.m_strFile = dir / (bFromBatch ? "pieces/Merge.bat" : "pieces/setup001.VRN");
        merge.engine.m_strFolder = dir / "dest";
        merge.engine.OnStart();
        vrn::test::FailingFolder().clear();
        ASSERT_EQ(merge.Texts(), std::vector<std::string>{"ファイル " + dir / "dest/setup.exe" +
                                                          "\nの処理中にエラーが発生しました。\n" +
                                                          std::strerror(EIO)});
        EXPECT_EQ(merge.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(merge.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(merge.engine.Result().m_outcome, JobOutcome::Failed);
        EXPECT_FALSE(merge.host.m_progress.IsOpen());
        // The file stays as far as it got.
        EXPECT_EQ(fs::file_size(dir / "dest/setup.exe"), kSetupSize);
    }
}

// A batch file that cannot be put on its device is no batch file: the one the split created is
// taken away; one that was there before is left. The split itself has succeeded, but the error
// on the way is in its result.
TEST_F(FailedFlushTest, BatchFileThatCannotBeFlushedIsRemovedWhenCreated) {
    WriteFileBytes(dir / "batch/Old.bat", "old");
    for (const std::string strName : {"Merge.bat", "Old.bat"}) {
        SCOPED_TRACE(strName);
        fs::remove_all(dir / "pieces");
        MakeDir(dir / "pieces");
        FailFlushesIn(dir / "batch");
        ScriptedJob split;
        split.host.Answer(IDOK);
        split.host.Answer(IDOK);
        Split(false, dir / ("batch/" + strName), split);
        vrn::test::FailingFolder().clear();
        EXPECT_EQ(split.Texts(),
                  (std::vector<std::string>{"バッチファイルの生成に失敗しました。", kSplitDone}));
        EXPECT_EQ(split.engine.Result().m_outcome, JobOutcome::Completed);
        EXPECT_TRUE(split.engine.Result().m_bErrorShown);
        EXPECT_EQ(test::Exists(dir / ("batch/" + strName)), strName == "Old.bat");
    }
}

// A piece that cannot be put on its device fails the split with the write error of that piece,
// whether its flush comes at the end of the split or before a question about a later piece
// (which is then not asked): no completion message, no batch file.
TEST_F(FailedFlushTest, PieceThatCannotBeFlushedFailsTheSplitNamingIt) {
    for (const bool bQuestion : {false, true}) {
        SCOPED_TRACE(bQuestion ? "before a question" : "at the end");
        fs::remove_all(dir / "pieces");
        MakeDir(dir / "pieces");
        if (bQuestion) {
            WriteFileBytes(dir / "pieces/setup003.VRN", "old");
        }
        FailFlushesOf(dir / "pieces/setup002.VRN");
        ScriptedJob split;
        split.host.Answer(IDOK);
        Split(true, dir / "pieces/Merge.bat", split);
        vrn::test::FailingFolder().clear();
        ASSERT_EQ(split.Texts(), std::vector<std::string>{
                                     "ファイル " + dir / "pieces/setup002.VRN" +
                                     "\nの処理中にエラーが発生しました。\n" + std::strerror(EIO)});
        EXPECT_EQ(split.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(split.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(split.engine.Result().m_outcome, JobOutcome::Failed);
        EXPECT_FALSE(split.host.m_progress.IsOpen());
        EXPECT_TRUE(split.host.m_saveRequests.empty());
        EXPECT_FALSE(test::Exists(dir / "pieces/Merge.bat"));
        // The pieces stay as far as they got.
        EXPECT_EQ(fs::file_size(dir / "pieces/setup002.VRN"), test::kFloppy144);
        EXPECT_TRUE(test::Exists(dir / "pieces/setup003.VRN"));
    }
}

// When several pieces cannot be put on their device, the first of them is the one reported:
// the later failures follow from it (the same medium) and would hide where it began.
TEST_F(FailedFlushTest, FirstOfSeveralFailedPiecesIsReported) {
    FailFlushesIn(dir / "pieces");
    ScriptedJob split;
    split.host.Answer(IDOK);
    Split(true, dir / "pieces/Merge.bat", split);
    vrn::test::FailingFolder().clear();
    EXPECT_EQ(split.Texts(), std::vector<std::string>{"ファイル " + dir / "pieces/setup001.VRN" +
                                                      "\nの処理中にエラーが発生しました。\n" +
                                                      std::strerror(EIO)});
    EXPECT_EQ(split.engine.Result().m_outcome, JobOutcome::Failed);
    // Every piece stays, all of them closed.
    for (const char* pszName : {"setup001.VRN", "setup002.VRN", "setup003.VRN"}) {
        EXPECT_TRUE(test::Exists(dir / ("pieces/" + std::string(pszName)))) << pszName;
    }
}

}  // namespace
}  // namespace vrn
