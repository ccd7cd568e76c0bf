#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "support/address_space.h"
#include "support/engine_texts.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::FolderContents;
using test::kFirstHeaderFailed;
using test::kMergeDone;
using test::kMergeInfoFailed;
using test::kSetupSize;
using test::kSplitDone;
using test::kStop;
using test::LimitAddressSpace;
using test::MakeDir;
using test::PatternBytes;
using test::ReadFileBytes;
using test::ScriptedHost;
using test::TempDir;
using test::WriteFileBytes;

// A main window whose controls hold the job: Start copies them into the job members
// (UpdateData(true)) and runs the job they make.
class ControlsHost {
  public:
    ControlsHost(ScriptedHost& host, AppOptions& options) : m_driver(host, options) {}

    int m_nControlOperation = 0;
    int m_nControlSize = 1;
    std::string m_strControlFile;
    std::string m_strControlFolder;
    int m_nUpdates = 0;

    void OnStart() {
        UpdateData(true);
        m_driver.OnStart();
    }
    const JobResult& Result() const { return m_driver.Result(); }

  private:
    void UpdateData(bool bSaveAndValidate) {
        ASSERT_TRUE(bSaveAndValidate);
        ++m_nUpdates;
        m_driver.m_nOperation = m_nControlOperation;
        m_driver.m_nSize = m_nControlSize;
        m_driver.m_strFile = m_strControlFile;
        m_driver.m_strFolder = m_strControlFolder;
    }

    test::EngineDriver m_driver;
};

struct Window {
    ScriptedHost host;
    AppOptions options;
    ControlsHost dialog{host, options};

    void Start(int nOperation, const std::string& strFile, const std::string& strFolder) {
        dialog.m_nControlOperation = nOperation;
        dialog.m_strControlFile = strFile;
        dialog.m_strControlFolder = strFolder;
        dialog.OnStart();
    }
    std::vector<std::string> Texts() const { return host.Texts(); }
    // The progress window is gone and the main window enabled again.
    bool Settled() const { return !host.m_progress.IsOpen() && host.m_progress.m_bOwnerEnabled; }
};

class JobLauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir / "pieces");
        MakeDir(dir / "dest");
    }

    // setup.exe in three plain pieces with Merge.bat beside them.
    void SplitPlain() {
        WriteFileBytes(dir / "setup.exe", PatternBytes(kSetupSize, 21));
        Window split;
        split.options.m_bHeader = 0;
        split.host.m_saveChoice = SaveFileChoice{dir / "pieces/Merge.bat", "Merge.bat"};
        split.host.Answer(IDOK);
        split.Start(0, dir / "setup.exe", dir / "pieces");
        ASSERT_EQ(split.Texts(), std::vector<std::string>{kSplitDone});
        ASSERT_TRUE(split.Settled());
    }

    TempDir dir;
};

TEST_F(JobLauncherTest, EmptyFieldsAreRefusedSourceFirst) {
    struct Case {
        int nOperation;
        std::string strFile;
        std::string strFolder;
        std::string strText;
    };
    const std::vector<Case> cases = {
        {0, "", "", "分割するファイルを入力してください。"},
        {0, "", "/tmp", "分割するファイルを入力してください。"},
        {0, "a.bin", "", "分割先を入力してください。"},
        {1, "", "", "結合する第１ファイルを入力してください。"},
        {1, "a.VRN", "", "結合先を入力してください。"},
        // Neither radio button: the merge texts.
        {-1, "", "", "結合する第１ファイルを入力してください。"},
        {-1, "a.VRN", "", "結合先を入力してください。"},
        {2, "a.VRN", "/tmp", "動作の項目値が異常です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strText);
        Window window;
        window.host.Answer(IDOK);
        window.Start(c.nOperation, c.strFile, c.strFolder);
        EXPECT_EQ(window.dialog.m_nUpdates, 1);
        ASSERT_EQ(window.Texts(), std::vector<std::string>{c.strText});
        EXPECT_EQ(window.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(window.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(window.host.m_progress.m_nOpenCount, 0);
        EXPECT_TRUE(window.Settled());
    }
}

TEST_F(JobLauncherTest, BatchFileOfOursInAnyLetterCaseRunsTheBatchMerge) {
    SplitPlain();
    fs::rename(dir / "pieces/Merge.bat", dir / "pieces/MERGE.BAT");
    Window window;
    window.host.Answer(IDOK);
    window.Start(1, dir / "pieces/MERGE.BAT", dir / "dest");
    EXPECT_EQ(window.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_EQ(ReadFileBytes(dir / "dest/setup.exe"), ReadFileBytes(dir / "setup.exe"));
    EXPECT_TRUE(window.Settled());
}

TEST_F(JobLauncherTest, OtherFilesGoToTheHeaderDrivenMerge) {
    SplitPlain();
    std::string strBatch = ReadFileBytes(dir / "pieces/Merge.bat");
    // The marker in capitals, and a batch file whose extension is .001.
    std::string strUpper = strBatch;
    strUpper.replace(strUpper.find("rem Morvella"), 3, "REM");
    WriteFileBytes(dir / "pieces/upper.bat", strUpper);
    WriteFileBytes(dir / "pieces/pieces.bat.001", strBatch);
    for (const char* pszName : {"upper.bat", "pieces.bat.001"}) {
        SCOPED_TRACE(pszName);
        Window window;
        window.host.Answer(IDOK);
        window.Start(1, dir / ("pieces/" + std::string(pszName)), dir / "dest");
        EXPECT_EQ(window.Texts(), std::vector<std::string>{kFirstHeaderFailed});
        EXPECT_TRUE(window.Settled());
    }
    EXPECT_TRUE(fs::is_empty(dir / "dest"));
}

TEST_F(JobLauncherTest, BatchFileHeldByAnotherProgramCannotBeOpened) {
    SplitPlain();
    File holder;
    ASSERT_TRUE(holder.Open(dir / "pieces/Merge.bat", File::modeReadWrite | File::shareExclusive));
    Window window;
    window.host.Answer(IDOK);
    window.Start(1, dir / "pieces/Merge.bat", dir / "dest");
    EXPECT_EQ(window.Texts(), std::vector<std::string>{"ファイルのオープンに失敗しました。"});
    EXPECT_EQ(window.host.m_progress.m_nOpenCount, 0);
    EXPECT_TRUE(window.Settled());
}

TEST_F(JobLauncherTest, DamagedDescriptionIsAReadFailure) {
    WriteFileBytes(dir / "pieces/bad.bat", "@echo off\r\nrem Morvella\r\nrem 0\r\nrem 0\r\n");
    Window window;
    window.host.Answer(IDOK);
    window.Start(1, dir / "pieces/bad.bat", dir / "dest");
    EXPECT_EQ(window.Texts(), std::vector<std::string>{kMergeInfoFailed});
    EXPECT_TRUE(fs::is_empty(dir / "dest"));
    EXPECT_TRUE(window.Settled());
}

// The launcher's handler: a batch file that fails while it is read, or whose description takes
// more memory than there is, ends with the read failure and starts no merge.
TEST_F(JobLauncherTest, ReadErrorInTheBatchFileIsAReadFailure) {
    // This process's own memory at address 0 cannot be read: EIO on the first read.
    const std::string strBatch = dir / "pieces/memory.bat";
    ASSERT_EQ(::symlink("/proc/self/mem", strBatch.c_str()), 0);
    {
        File probe;
        if (!probe.Open(strBatch, File::modeRead | File::shareDenyWrite | File::typeText)) {
            GTEST_SKIP() << "/proc/self/mem cannot be opened here";
        }
    }
    Window window;
    window.host.Answer(IDOK);
    window.Start(1, strBatch, dir / "dest");
    EXPECT_EQ(window.Texts(), std::vector<std::string>{kMergeInfoFailed});
    EXPECT_EQ(window.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(window.host.m_boxes[0].m_nStyle, kStop);
    EXPECT_EQ(window.host.m_progress.m_nOpenCount, 0);
    EXPECT_TRUE(window.Settled());
    EXPECT_TRUE(fs::is_empty(dir / "dest"));
}

// A name longer than a header takes (here 64 KB of half-width katakana) is a damaged batch file.
TEST_F(JobLauncherTest, BatchFileWithAnOverlongNameIsAReadFailure) {
    WriteFileBytes(dir / "pieces/long.bat", "@echo off\r\nrem Morvella\r\nrem 3\r\nrem 0\r\nrem " +
                                                std::string(64 * 1024, '\xB1') +
                                                "\r\nrem 1000000\r\n");
    Window window;
    window.host.Answer(IDOK);
    window.Start(1, dir / "pieces/long.bat", dir / "dest");
    EXPECT_EQ(window.Texts(), std::vector<std::string>{kMergeInfoFailed});
    EXPECT_EQ(window.host.m_progress.m_nOpenCount, 0);
    EXPECT_TRUE(window.Settled());
    EXPECT_TRUE(fs::is_empty(dir / "dest"));
}

// Runs the launcher on a batch file in a child process that may map at most nMoreKiB more; the
// child exits 0 when the texts shown are those expected and the window is settled.
[[maybe_unused]] int StartInSmallAddressSpace(const std::string& strBatch,
                                              const std::string& strDest, std::size_t nMoreKiB,
                                              const std::vector<int>& answers,
                                              const std::vector<std::string>& texts) {
    std::unique_ptr<Window> window;
    return test::ExitStatusWithin(
        nMoreKiB,
        [&] {
            window = std::make_unique<Window>();
            for (int nAnswer : answers) {
                window->host.Answer(nAnswer);
            }
        },
        [&] {
            window->Start(1, strBatch, strDest);
            return window->Texts() == texts && window->Settled() ? 0 : 1;
        });
}

TEST_F(JobLauncherTest, OutOfMemoryForTheDescriptionIsAReadFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address space limit cannot be used under AddressSanitizer or "
                    "ThreadSanitizer";
#else
    const std::string strName(200, 'n');
    WriteFileBytes(dir / "pieces/many.bat",
                   "@echo off\r\nrem Morvella\r\nrem 100000\r\nrem 0\r\nrem " + strName +
                       "\r\nrem 1000000\r\n");
    // Room for the texts of a message box, not for the reader's buffer.
    EXPECT_EQ(StartInSmallAddressSpace(dir / "pieces/many.bat", dir / "dest", 16, {IDOK},
                                       {kMergeInfoFailed}),
              0);
    EXPECT_TRUE(fs::is_empty(dir / "dest"));
#endif
}

// The most pieces a file of the size may have, each named from a name near the longest a file
// system takes: what the merge holds does not grow with them; it creates the destination and
// asks for the first.
TEST_F(JobLauncherTest, ManyPiecesOfALongNameNeedLittleMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address space limit cannot be used under AddressSanitizer or "
                    "ThreadSanitizer";
#else
    const std::string strName(240, 'n');
    WriteFileBytes(dir / "pieces/many.bat",
                   "@echo off\r\nrem Morvella\r\nrem 1000000\r\nrem 0\r\nrem " + strName +
                       "\r\nrem 1000000\r\n");
    PieceHeader first;
    first.m_nPiece = 1;
    first.m_strName = strName;
    EXPECT_EQ(
        StartInSmallAddressSpace(
            dir / "pieces/many.bat", dir / "dest", 4 * 1024, {IDCANCEL, IDYES},
            {test::MediumQuestion(first.MakePieceName(dir / "pieces")), test::kAbortQuestion}),
        0);
    const std::map<std::string, std::string> created{{strName, ""}};
    EXPECT_EQ(FolderContents(dir / "dest"), created);
#endif
}

// Whatever way an engine ends, the launcher leaves no progress window and an enabled window.
TEST_F(JobLauncherTest, EveryEngineEndsWithTheWindowClosedAndTheOwnerEnabled) {
    SplitPlain();
    MakeDir(dir / "folder.bin");
    {
        // The split stops with the progress window open: a folder cannot be opened.
        Window window;
        window.dialog.m_nControlSize = 0;
        window.host.Answer(IDOK);
        window.Start(0, dir / "folder.bin", dir / "dest");
        EXPECT_EQ(window.Texts(),
                  std::vector<std::string>{"分割するファイルがオープンできません。"});
        EXPECT_TRUE(window.host.m_progressOpenAtBox[0]);
        EXPECT_TRUE(window.Settled());
    }
    {
        // The batch merge stops on a missing piece.
        fs::rename(dir / "pieces/setup002.VRN", dir / "setup002.VRN");
        Window window;
        window.host.Answer(IDCANCEL);
        window.host.Answer(IDYES);
        window.Start(1, dir / "pieces/Merge.bat", dir / "dest");
        EXPECT_EQ(window.host.m_boxes.size(), 2u);
        EXPECT_TRUE(window.host.m_progressOpenAtBox[0]);
        EXPECT_TRUE(window.Settled());
        fs::rename(dir / "setup002.VRN", dir / "pieces/setup002.VRN");
    }
    {
        // A header-driven merge that stops at its first step.
        Window window;
        window.host.Answer(IDOK);
        window.Start(1, dir / "pieces/setup001.VRN", dir / "dest");
        EXPECT_EQ(window.Texts(), std::vector<std::string>{kFirstHeaderFailed});
        EXPECT_TRUE(window.Settled());
    }
    {
        // A split with headers, then its merge, both to the end.
        Window split;
        split.options.m_bMakeBatch = 0;
        split.host.Answer(IDOK);
        split.Start(0, dir / "setup.exe", dir / "dest");
        EXPECT_TRUE(split.Settled());
        MakeDir(dir / "rebuilt");
        Window merge;
        merge.host.Answer(IDOK);
        merge.Start(1, dir / "dest/setup001.VRN", dir / "rebuilt");
        EXPECT_EQ(merge.Texts(), std::vector<std::string>{kMergeDone});
        EXPECT_TRUE(merge.Settled());
        EXPECT_EQ(ReadFileBytes(dir / "rebuilt/setup.exe"), ReadFileBytes(dir / "setup.exe"));
    }
}

// What each job came to, as a value the front ends report (vrn-cli's exit status): one window
// runs the jobs in turn, so every Start begins with a fresh result.
TEST_F(JobLauncherTest, EveryJobLeavesItsOutcome) {
    SplitPlain();
    struct Case {
        const char* pszWhat;
        int nOperation;
        std::string strFile;
        std::string strFolder;
        std::vector<int> answers;
        std::string strBatchName;  // the name the save chooser answers
        JobOutcome outcome;
        bool bErrorShown;
    };
    const std::vector<Case> cases = {
        {"split to the end",
         0,
         dir / "setup.exe",
         dir / "a",
         {IDOK},
         "Merge.bat",
         JobOutcome::Completed,
         false},
        {"batch file refused, split done",
         0,
         dir / "setup.exe",
         dir / "b",
         {IDOK, IDOK},
         "a\"b.bat",
         JobOutcome::Completed,
         true},
        {"piece kept, stop confirmed",
         0,
         dir / "setup.exe",
         dir / "b",
         {IDNO, IDYES},
         "",
         JobOutcome::Stopped,
         false},
        {"missing folder, then Retry",
         0,
         dir / "setup.exe",
         dir / "c",
         {IDRETRY, IDOK},
         "Merge.bat",
         JobOutcome::Completed,
         false},
        {"first header unreadable",
         1,
         dir / "pieces/setup001.VRN",
         dir / "dest",
         {IDOK},
         "",
         JobOutcome::Failed,
         true},
        {"merge to the end",
         1,
         dir / "pieces/Merge.bat",
         dir / "dest",
         {IDOK},
         "",
         JobOutcome::Completed,
         false},
        {"rebuilt file kept",
         1,
         dir / "pieces/Merge.bat",
         dir / "dest",
         {IDNO},
         "",
         JobOutcome::Stopped,
         false},
        {"missing piece, stop confirmed",
         1,
         dir / "a/Merge.bat",
         dir / "b",
         {IDCANCEL, IDYES},
         "",
         JobOutcome::Stopped,
         false},
    };
    MakeDir(dir / "a");
    MakeDir(dir / "b");
    Window window;
    window.options.m_bHeader = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        window.host.m_boxes.clear();
        window.host.m_saveChoice =
            SaveFileChoice{c.strFolder + "/" + c.strBatchName, c.strBatchName};
        for (const int nAnswer : c.answers) {
            if (nAnswer == IDRETRY) {
                window.host.Answer(nAnswer, [&] { MakeDir(c.strFolder); });
            } else {
                window.host.Answer(nAnswer);
            }
        }
        if (std::string_view(c.pszWhat) == "missing piece, stop confirmed") {
            fs::remove(dir / "a/setup002.VRN");
        }
        window.Start(c.nOperation, c.strFile, c.strFolder);
        EXPECT_EQ(window.host.m_boxes.size(), c.answers.size());
        EXPECT_EQ(window.dialog.Result().m_outcome, c.outcome);
        EXPECT_EQ(window.dialog.Result().m_bErrorShown, c.bErrorShown);
    }
}

}  // namespace
}  // namespace vrn
