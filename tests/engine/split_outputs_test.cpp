// What a split writes (its pieces, the checksum list, the merge batch file) never replaces the
// file being split, another of its own outputs, a file another job holds, or anything a link
// under one of its names points to. This executable puts its own statvfs in front of the C
// library's, so that a test can change the folder between the moment a piece's name was cleared
// and the moment the piece is created (the split asks for the free space there).
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_host.h"
#include "platform/file.h"
#include "support/engine_texts.h"
#include "support/same_bytes.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace {

// Runs before every free space query of the test's jobs, when set.
std::function<void()>& BeforeFreeSpaceQuery() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

extern "C" int statvfs(const char* pszPath, struct statvfs* pVfs) {
    if (const std::function<void()> hook = BeforeFreeSpaceQuery()) {
        hook();
    }
    struct statfs fs {};
    if (::syscall(SYS_statfs, pszPath, &fs) != 0) {
        return -1;
    }
    *pVfs = {};
    pVfs->f_bsize = static_cast<unsigned long>(fs.f_bsize);
    pVfs->f_frsize = static_cast<unsigned long>(fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize);
    pVfs->f_blocks = fs.f_blocks;
    pVfs->f_bfree = fs.f_bfree;
    pVfs->f_bavail = fs.f_bavail;
    pVfs->f_files = fs.f_files;
    pVfs->f_ffree = fs.f_ffree;
    pVfs->f_favail = fs.f_ffree;
    pVfs->f_namemax = static_cast<unsigned long>(fs.f_namelen);
    return 0;
}

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::kFloppy144;
using test::kSetupSize;
using test::kSplitDone;
using test::kStop;
using test::OverwriteQuestion;
using test::PatternBytes;
using test::ReadFileBytes;
using test::SameBytes;
using test::TempDir;
using test::WriteFileBytes;

constexpr unsigned kRetry = MB_RETRYCANCEL | MB_ICONHAND;
constexpr const char* kPieceOpenFailed =
    "分割先のファイルがオープンできません。\n空き容量や媒体の有無を確認して下さい。";

// The scripted host whose save chooser runs an action before it answers, as a user may change
// the folder while the chooser is open.
class ChooserHost : public test::ScriptedHost {
  public:
    std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request) override {
        if (m_onChoose) {
            m_onChoose();
        }
        return ScriptedHost::ChooseSaveFile(request);
    }
    std::function<void()> m_onChoose;
};

// A split of setup.exe (three pieces of 1.44 MB, no headers) with its checksum list and, when
// asked, its merge batch file.
struct SplitRun {
    ChooserHost host;
    AppOptions options;
    test::EngineDriver engine{host, options};

    SplitRun(const std::string& strFile, const std::string& strFolder, bool bBatch) {
        options.m_bHeader = 0;
        options.m_bChecksum = 1;
        options.m_bMakeBatch = bBatch ? 1 : 0;
        host.m_saveChoice = SaveFileChoice{strFolder + "/Merge.bat", "Merge.bat"};
        engine.m_strFile = strFile;
        engine.m_strFolder = strFolder;
        engine.m_nSize = 1;
    }
    void Run() { engine.SplitFile(); }
    std::vector<std::string> Texts() const { return host.Texts(); }
};

class SplitOutputsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::MakeDir(dir / "out");
        test::MakeDir(dir / "ref");
        m_source = PatternBytes(kSetupSize, 11);
        WriteFileBytes(Source(), m_source);
        // Reading the source must not move its access time, which the batch file records: with
        // relatime a time after the last change is kept.
        test::SetFileTimes(Source(), test::kSetupMtime, std::time(nullptr) + 3600);
        WriteFileBytes(Victim(), "victim");
        // What an undisturbed split writes.
        SplitRun reference(Source(), dir / "ref", true);
        reference.host.Answer(IDOK);
        reference.Run();
        ASSERT_EQ(reference.Texts(), std::vector<std::string>{kSplitDone});
        m_list = ReadFileBytes(dir / "ref/setup.exe.sha256");
        m_batch = ReadFileBytes(dir / "ref/Merge.bat");
    }

    std::string Source() const { return dir / "setup.exe"; }
    std::string Victim() const { return dir / "victim"; }
    std::string Out(const std::string& strName) const { return dir / ("out/" + strName); }
    std::string Piece(int k) const { return Out("setup00" + std::to_string(k) + ".VRN"); }
    std::string List() const { return Out("setup.exe.sha256"); }

    // Every piece as the source cuts it, a plain file of its own.
    void ExpectPiecesIntact() const {
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(Piece(k));
            EXPECT_FALSE(fs::is_symlink(Piece(k)));
            const std::size_t nAt = static_cast<std::size_t>(k - 1) * kFloppy144;
            EXPECT_TRUE(SameBytes(ReadFileBytes(Piece(k)), m_source.substr(nAt, kFloppy144)));
        }
        EXPECT_TRUE(SameBytes(ReadFileBytes(Source()), m_source));
        EXPECT_EQ(ReadFileBytes(Victim()), "victim");
    }
    void ExpectListIntact() const {
        EXPECT_FALSE(fs::is_symlink(List()));
        EXPECT_EQ(ReadFileBytes(List()), m_list);
    }
    // A fresh destination, and the source and the victim as they were (a faulty run replaces
    // them).
    void Restart() const {
        fs::remove_all(dir / "out");
        test::MakeDir(dir / "out");
        WriteFileBytes(Source(), m_source);
        // Reading the source must not move its access time, which the batch file records: with
        // relatime a time after the last change is kept.
        test::SetFileTimes(Source(), test::kSetupMtime, std::time(nullptr) + 3600);
        WriteFileBytes(Victim(), "victim");
    }
    static void Link(const std::string& strTarget, const std::string& strLink) {
        fs::remove(strLink);
        fs::create_symlink(strTarget, strLink);
    }

    TempDir dir;
    std::string m_source;
    std::string m_list;
    std::string m_batch;
};

std::string ListIsAPieceText(const std::string& strList) {
    return "ファイル\n" + strList +
           "\nは分割先のファイルのため、チェックサムファイルで上書きできません。";
}

std::string ListIsTheSourceText(const std::string& strList) {
    return "チェックサムファイル\n" + strList +
           "\nは分割するファイル自身です。\n分割先を変更して下さい。";
}

std::string BatchIsOfTheSplitText(const std::string& strBatch) {
    return "ファイル\n" + strBatch +
           "\nは分割したファイルか分割先のファイルのため、バッチファイルで上書きできません。";
}

// Links under the list's or the batch file's name to another output of the split: the list
// and the batch file are refused there, and every output stays what it is.
TEST_F(SplitOutputsTest, ListAndBatchFileNeverReplaceTheSplitsOwnFiles) {
    struct Case {
        const char* pszWhat;
        std::function<void(SplitRun&)> prepare;
        std::function<std::vector<std::string>()> texts;
        bool bListWritten;
    };
    const std::vector<Case> cases = {
        {"list linked to piece 1", [this](SplitRun&) { Link("setup001.VRN", List()); },
         [this] { return std::vector<std::string>{ListIsAPieceText(List())}; }, false},
        {"list linked to piece 2", [this](SplitRun&) { Link("setup002.VRN", List()); },
         [this] { return std::vector<std::string>{ListIsAPieceText(List())}; }, false},
        {"list linked to the source", [this](SplitRun&) { Link("../setup.exe", List()); },
         [this] { return std::vector<std::string>{ListIsTheSourceText(List())}; }, false},
        {"batch file linked to the list",
         [this](SplitRun&) { Link("setup.exe.sha256", Out("Merge.bat")); },
         [this] {
             return std::vector<std::string>{BatchIsOfTheSplitText(Out("Merge.bat")), kSplitDone};
         },
         true},
        {"batch file named as the list",
         [this](SplitRun& run) {
             run.host.m_saveChoice = SaveFileChoice{List(), "setup.exe.sha256"};
         },
         [this] {
             return std::vector<std::string>{BatchIsOfTheSplitText(List()), kSplitDone};
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Restart();
        SplitRun run(Source(), dir / "out", true);
        c.prepare(run);
        for (std::size_t n = c.texts().size(); n > 0; --n) {
            run.host.Answer(IDOK);
        }
        run.Run();
        EXPECT_EQ(run.Texts(), c.texts());
        for (const test::RecordedBox& box : run.host.m_boxes) {
            if (box.m_strText != kSplitDone) {
                EXPECT_EQ(box.m_nStyle, kStop);
            }
        }
        ExpectPiecesIntact();
        if (c.bListWritten) {
            ExpectListIntact();
        }
    }
}

// A list whose name links to an old batch file replaces the link, not the batch file; the new
// batch file then replaces the old one, and both are what the split wrote.
TEST_F(SplitOutputsTest, ListLinkedToAnOldBatchFileIsReplacedByAFile) {
    WriteFileBytes(Out("Merge.bat"), "old batch");
    Link("Merge.bat", List());
    SplitRun run(Source(), dir / "out", true);
    run.host.Answer(IDYES);
    run.host.Answer(IDOK);
    run.Run();
    EXPECT_EQ(run.Texts(), (std::vector<std::string>{OverwriteQuestion(List()), kSplitDone}));
    ExpectPiecesIntact();
    ExpectListIntact();
    EXPECT_FALSE(fs::is_symlink(Out("Merge.bat")));
    EXPECT_EQ(ReadFileBytes(Out("Merge.bat")), m_batch);
}

// What lies under the list's name is looked at again after the overwrite question: a link put
// there while the question waits is refused where it leads to the source or a piece, and
// replaced by the list elsewhere.
TEST_F(SplitOutputsTest, ListNameIsCheckedAgainAfterTheAnswer) {
    struct Case {
        const char* pszTarget;
        bool bRefused;
        bool bSource;
    };
    const std::vector<Case> cases = {
        {"../setup.exe", true, true},
        {"setup001.VRN", true, false},
        {"setup003.VRN", true, false},
        {"../victim", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTarget);
        Restart();
        WriteFileBytes(List(), "old list");
        SplitRun run(Source(), dir / "out", false);
        run.host.Answer(IDYES, [&] { Link(c.pszTarget, List()); });
        run.host.Answer(IDOK);
        run.Run();
        std::vector<std::string> expected = {OverwriteQuestion(List())};
        expected.push_back(!c.bRefused ? kSplitDone
                           : c.bSource ? ListIsTheSourceText(List())
                                       : ListIsAPieceText(List()));
        EXPECT_EQ(run.Texts(), expected);
        EXPECT_EQ(run.engine.Result().m_outcome,
                  c.bRefused ? JobOutcome::Failed : JobOutcome::Completed);
        ExpectPiecesIntact();
        if (!c.bRefused) {
            ExpectListIntact();
        }
    }
}

// A piece's name, too, is looked at again after its question: a link to the source put there
// meanwhile stops the split; one elsewhere is replaced by the piece.
TEST_F(SplitOutputsTest, PieceNameIsCheckedAgainAfterTheAnswer) {
    for (const bool bSource : {true, false}) {
        SCOPED_TRACE(bSource ? "source" : "elsewhere");
        Restart();
        WriteFileBytes(Piece(2), "old piece");
        SplitRun run(Source(), dir / "out", false);
        run.host.Answer(IDYES, [&] { Link(bSource ? "../setup.exe" : "../victim", Piece(2)); });
        run.host.Answer(IDOK);
        run.Run();
        EXPECT_TRUE(SameBytes(ReadFileBytes(Source()), m_source));
        EXPECT_EQ(ReadFileBytes(Victim()), "victim");
        if (bSource) {
            EXPECT_EQ(run.Texts(),
                      (std::vector<std::string>{OverwriteQuestion(Piece(2)),
                                                "分割先のファイル\n" + Piece(2) +
                                                    "\nは分割するファイル自身です。\n分割先か分割"
                                                    "時のファイル名を変更して下さい。"}));
        } else {
            EXPECT_EQ(run.Texts(),
                      (std::vector<std::string>{OverwriteQuestion(Piece(2)), kSplitDone}));
            ExpectPiecesIntact();
            ExpectListIntact();
        }
    }
}

// The batch file's chooser asked before a file is replaced; a link put under the chosen name
// meanwhile is replaced by the batch file, never written through.
TEST_F(SplitOutputsTest, LinkUnderTheChosenBatchNameIsReplacedByTheBatchFile) {
    SplitRun run(Source(), dir / "out", true);
    run.host.m_onChoose = [&] { Link("../victim", Out("Merge.bat")); };
    run.host.Answer(IDOK);
    run.Run();
    EXPECT_EQ(run.Texts(), std::vector<std::string>{kSplitDone});
    ExpectPiecesIntact();
    ExpectListIntact();
    EXPECT_FALSE(fs::is_symlink(Out("Merge.bat")));
    EXPECT_EQ(ReadFileBytes(Out("Merge.bat")), m_batch);
}

// A link put under a piece's name after the name was cleared, before the piece is created, fails
// the create: the split asks as for any piece it cannot create, and the retry asks about the
// link like about any file under the name.
TEST_F(SplitOutputsTest, LinkPlantedBeforeAPieceIsCreatedIsNeverWrittenThrough) {
    SplitRun run(Source(), dir / "out", false);
    bool bPlanted = false;
    BeforeFreeSpaceQuery() = [&] {
        if (!bPlanted && fs::exists(Piece(1))) {
            bPlanted = true;
            fs::create_symlink("../victim", Piece(2));
        }
    };
    run.host.Answer(IDRETRY);
    run.host.Answer(IDYES);
    run.host.Answer(IDOK);
    run.Run();
    BeforeFreeSpaceQuery() = nullptr;
    EXPECT_TRUE(bPlanted);
    EXPECT_EQ(run.Texts(), (std::vector<std::string>{kPieceOpenFailed, OverwriteQuestion(Piece(2)),
                                                     kSplitDone}));
    ASSERT_EQ(run.host.m_boxes.size(), 3u);
    EXPECT_EQ(run.host.m_boxes[0].m_nStyle, kRetry);
    ExpectPiecesIntact();
    ExpectListIntact();
}

// Another job (another split into the same folder) holds a piece open under its lock: the split
// that meets it does not remove it, but asks as for a piece it cannot create; once the other job
// let go, the retry asks about the file again and replaces it.
TEST_F(SplitOutputsTest, PieceAnotherJobHoldsIsNotRemoved) {
    WriteFileBytes(Piece(2), "other job's piece");
    const auto heldId = IdentityOf(Piece(2));
    File other;
    SplitRun run(Source(), dir / "out", false);
    // The other job takes the piece while the question waits.
    run.host.Answer(
        IDYES, [&] { ASSERT_TRUE(other.Open(Piece(2), File::modeWrite | File::shareExclusive)); });
    bool bStillThere = false;
    run.host.Answer(IDRETRY, [&] {
        bStillThere =
            IdentityOf(Piece(2)) == heldId && ReadFileBytes(Piece(2)) == "other job's piece";
        other.Close();
    });
    run.host.Answer(IDYES);
    run.host.Answer(IDOK);
    run.Run();
    EXPECT_TRUE(bStillThere);
    EXPECT_EQ(run.Texts(), (std::vector<std::string>{OverwriteQuestion(Piece(2)), kPieceOpenFailed,
                                                     OverwriteQuestion(Piece(2)), kSplitDone}));
    ASSERT_EQ(run.host.m_boxes.size(), 4u);
    EXPECT_EQ(run.host.m_boxes[1].m_nStyle, kRetry);
    ExpectPiecesIntact();
    ExpectListIntact();
}

// Stopped there (Cancel, then Yes), the split leaves the other job's piece as it is.
TEST_F(SplitOutputsTest, StoppingAtAHeldPieceLeavesIt) {
    WriteFileBytes(Piece(1), "other job's piece");
    File other;
    ASSERT_TRUE(other.Open(Piece(1), File::modeWrite | File::shareExclusive));
    SplitRun run(Source(), dir / "out", false);
    run.host.Answer(IDYES);
    run.host.Answer(IDCANCEL);
    run.host.Answer(IDYES);
    run.Run();
    EXPECT_EQ(run.Texts(), (std::vector<std::string>{OverwriteQuestion(Piece(1)), kPieceOpenFailed,
                                                     test::kAbortQuestion}));
    EXPECT_EQ(run.engine.Result().m_outcome, JobOutcome::Stopped);
    EXPECT_EQ(ReadFileBytes(Piece(1)), "other job's piece");
    EXPECT_FALSE(fs::exists(Piece(2)));
}

}  // namespace
}  // namespace vrn
