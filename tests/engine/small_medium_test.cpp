// Jobs on a real small medium: a tmpfs of floppy size in a private mount namespace.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "engine/repair_engine.h"
#include "recovery/recovery_files.h"
#include "support/copy_routes.h"
#include "support/engine_texts.h"
#include "support/flush_log.h"
#include "support/same_bytes.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::kChangeMedium;
using test::kMergeDone;
using test::kSplitDone;
using test::kStop;
using test::MakeDir;
using test::MediumQuestion;
using test::PatternBytes;
using test::ReadFileBytes;
using test::SameBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

class SmallMediumTest : public ::testing::Test {
  protected:
    // A split of src/setup.exe onto the medium with the automatic size and recovery files of
    // nPercent, without a batch file.
    void AimAtMedium(ScriptedJob& split, int nPercent) {
        split.options.m_bMakeBatch = 0;
        split.options.m_bRecovery = 1;
        split.options.m_nRecoveryPercent = nPercent;
        split.engine.m_strFile = dir / "src/setup.exe";
        split.engine.m_strFolder = Medium();
        split.engine.m_nSize = 0;
    }

    // Once per process: mounts made afterwards stay inside this process.
    static void SetUpTestSuite() {
        if (::unshare(CLONE_NEWNS) != 0) {
            s_strWhyNot = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            s_strWhyNot = std::string("making / private: ") + std::strerror(errno);
        }
    }

    void SetUp() override {
        if (!s_strWhyNot.empty()) {
            GTEST_SKIP() << "no private mount namespace here: " << s_strWhyNot;
        }
        MakeDir(dir / "src");
        MakeDir(dir / "shelf");
        MakeDir(dir / "rebuilt");
    }

    void TearDown() override {
        if (m_bMounted) {
            ::umount2(Medium().c_str(), MNT_DETACH);
        }
    }

    // A tmpfs of the given size on dir/medium; FALSE (the test skipped) when not allowed.
    bool MountMedium(const std::string& strSize) {
        MakeDir(Medium());
        const std::string strOptions = "size=" + strSize;
        if (::mount("tmpfs", Medium().c_str(), "tmpfs", 0, strOptions.c_str()) != 0) {
            const int nErrno = errno;
            [nErrno] { GTEST_SKIP() << "mounting a tmpfs: " << std::strerror(nErrno); }();
            return false;
        }
        m_bMounted = true;
        return true;
    }

    std::string Medium(const std::string& strName = "") const {
        return strName.empty() ? dir / "medium" : dir / ("medium/" + strName);
    }

    // Fills the medium to the last byte with the file "filler".
    void FillMedium() {
        std::FILE* pFile = std::fopen(Medium("filler").c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        const std::string strBlock(4096, 'x');
        while (std::fwrite(strBlock.data(), 1, strBlock.size(), pFile) == strBlock.size() &&
               std::fflush(pFile) == 0) {
        }
        std::fclose(pFile);
    }

    // The medium comes out only when every piece on it is on its device, whole.
    void ExpectMediumFlushed() {
        for (const auto& entry : fs::directory_iterator(Medium())) {
            EXPECT_TRUE(test::WasFlushed(entry.path(),
                                         static_cast<std::int64_t>(fs::file_size(entry.path()))))
                << entry.path();
        }
    }

    // Takes every file off the medium onto the shelf.
    void EmptyMediumOntoShelf() {
        for (const auto& entry : fs::directory_iterator(Medium())) {
            fs::copy_file(entry.path(), dir / ("shelf/" + entry.path().filename().string()));
            fs::remove(entry.path());
        }
    }

    inline static std::string s_strWhyNot;
    TempDir dir;
    bool m_bMounted = false;
};

TEST_F(SmallMediumTest, AutomaticSizeFillsEachFloppyAndMergesBack) {
    if (!MountMedium("1440k")) {
        return;
    }
    const std::size_t nSize = 3 * 1024 * 1024;
    const std::string strData = PatternBytes(nSize, 31);
    WriteFileBytes(dir / "src/setup.exe", strData);

    ScriptedJob split;
    split.options.m_bMakeBatch = 0;
    split.engine.m_strFile = dir / "src/setup.exe";
    split.engine.m_strFolder = Medium();
    split.engine.m_nSize = 0;
    const auto change = [this] {
        ExpectMediumFlushed();
        EmptyMediumOntoShelf();
    };
    split.host.Answer(IDOK, change);
    split.host.Answer(IDOK, change);
    split.host.Answer(IDOK, [this] { ExpectMediumFlushed(); });
    test::FlushLog().clear();
    split.engine.SplitFile();
    ASSERT_EQ(split.Texts(), (std::vector<std::string>{kChangeMedium, kChangeMedium, kSplitDone}));
    EXPECT_EQ(split.host.m_boxes[0].m_strCaption, "情報");
    EXPECT_EQ(split.host.m_boxes[0].m_nStyle, MB_OKCANCEL | MB_ICONINFORMATION);

    // Every piece but the last filled the medium: 1440 KiB.
    constexpr std::size_t kFloppy = 1440 * 1024;
    EXPECT_EQ(fs::file_size(dir / "shelf/setup001.VRN"), kFloppy);
    EXPECT_EQ(fs::file_size(dir / "shelf/setup002.VRN"), kFloppy);
    const std::size_t nLast = nSize - (kFloppy - 47) - (kFloppy - 13);
    EXPECT_EQ(fs::file_size(Medium("setup003.VRN")), nLast + 13);
    EXPECT_EQ(split.host.m_progress.m_statusLines,
              (std::vector<std::string>{
                  "分割中！ (1個目)  残り" + std::to_string(nSize) + "ﾊﾞｲﾄ",
                  "分割中！ (2個目)  残り" + std::to_string(nSize - (kFloppy - 47)) + "ﾊﾞｲﾄ",
                  "分割中！ (3個目)  残り" + std::to_string(nLast) + "ﾊﾞｲﾄ"}));

    // Merge from the media: the last piece is still in the drive, so put piece 1 in first.
    EmptyMediumOntoShelf();
    auto load = [this](int k) {
        for (const auto& entry : fs::directory_iterator(Medium())) {
            fs::remove(entry.path());
        }
        const std::string strName = "setup00" + std::to_string(k) + ".VRN";
        fs::copy_file(dir / ("shelf/" + strName), Medium(strName));
    };
    load(1);
    ScriptedJob merge;
    merge.engine.m_strFile = Medium("setup001.VRN");
    merge.engine.m_strFolder = dir / "rebuilt";
    merge.host.Answer(IDOK, [load] { load(2); });
    merge.host.Answer(IDOK, [load] { load(3); });
    merge.host.Answer(IDOK);
    merge.engine.MergeFromHeader();
    const auto medium = [this](int k) {
        return MediumQuestion(Medium("setup00" + std::to_string(k) + ".VRN"));
    };
    EXPECT_EQ(merge.Texts(), (std::vector<std::string>{medium(2), medium(3), kMergeDone}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir / "rebuilt/setup.exe"), strData));
}

TEST_F(SmallMediumTest, FullMediumInTheMiddleOfAFixedPiece) {
    if (!MountMedium("512k")) {
        return;
    }
    const std::string strData = PatternBytes(2 * 1457664, 32);
    WriteFileBytes(dir / "src/setup.exe", strData);
    for (const std::optional<ChunkRoute> route : {test::kKernelRoute, test::kBufferRoute}) {
        SCOPED_TRACE(route == test::kKernelRoute ? "kernel" : "buffer");
        for (const auto& entry : fs::directory_iterator(Medium())) {
            fs::remove(entry.path());
        }
        ScriptedJob split;
        split.engine.SetChunkRoute(route);
        split.options.m_bMakeBatch = 1;
        split.engine.m_strFile = dir / "src/setup.exe";
        split.engine.m_strFolder = Medium();
        split.engine.m_nSize = 1;
        split.host.Answer(IDOK);
        split.engine.SplitFile();
        ASSERT_EQ(split.Texts(),
                  std::vector<std::string>{"ファイルコピー中にエラーが発生しました。"});
        EXPECT_EQ(split.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(split.host.m_boxes[0].m_nStyle, kStop);
        // The partial piece stays, as far as it got; nothing else was written.
        const std::string strPiece = ReadFileBytes(Medium("setup001.VRN"));
        EXPECT_GT(strPiece.size(), 47u);
        EXPECT_LE(strPiece.size(), 512u * 1024u);
        EXPECT_TRUE(SameBytes(strPiece.substr(47), strData.substr(0, strPiece.size() - 47)));
        EXPECT_FALSE(Exists(Medium("setup002.VRN")));
        EXPECT_TRUE(split.host.m_saveRequests.empty());
        EXPECT_TRUE(SameBytes(ReadFileBytes(dir / "src/setup.exe"), strData));
    }
}

TEST_F(SmallMediumTest, NoRoomForAHeaderAndOneByteAsksForRetry) {
    if (!MountMedium("64k")) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(FillMedium());
    WriteFileBytes(dir / "src/data.bin", PatternBytes(10000, 33));
    ScriptedJob split;
    split.options.m_bMakeBatch = 0;
    split.engine.m_strFile = dir / "src/data.bin";
    split.engine.m_strFolder = Medium();
    split.engine.m_nSize = 0;
    split.host.Answer(IDRETRY);
    split.host.Answer(IDRETRY, [this] { fs::remove(Medium("filler")); });
    split.host.Answer(IDOK);
    split.engine.SplitFile();
    const std::string strFull =
        "分割先の空き容量が少なすぎます。\nディスクの空き容量を確認して下さい。";
    EXPECT_EQ(split.Texts(), (std::vector<std::string>{strFull, strFull, kSplitDone}));
    EXPECT_EQ(split.host.m_boxes[0].m_nStyle, MB_RETRYCANCEL | MB_ICONHAND);
    EXPECT_TRUE(SameBytes(ReadFileBytes(Medium("data001.VRN")).substr(46),
                          ReadFileBytes(dir / "src/data.bin")));
}

// A batch file that meets a full medium, at its first byte or after one page, is taken away:
// a script cut short must not pass for one. The split has still succeeded, with an error on the
// way.
TEST_F(SmallMediumTest, BatchFileOnAFullMediumIsRemoved) {
    if (!MountMedium("64k")) {
        return;
    }
    // Thirty pieces: a batch file of more than one page.
    MakeDir(dir / "out");
    WriteFileBytes(dir / "src/data.bin", PatternBytes(30 * 730112 - 100, 34));
    for (const std::uintmax_t nFreePages : {0u, 1u}) {
        SCOPED_TRACE(nFreePages);
        fs::remove_all(dir / "out");
        MakeDir(dir / "out");
        ASSERT_NO_FATAL_FAILURE(FillMedium());
        const std::uintmax_t nFilled = fs::file_size(Medium("filler")) / 4096;
        ASSERT_GT(nFilled, nFreePages);
        fs::resize_file(Medium("filler"), (nFilled - nFreePages) * 4096);

        ScriptedJob split;
        split.options.m_bHeader = 0;
        split.options.m_bMakeBatch = 1;
        split.host.m_saveChoice = SaveFileChoice{Medium("Merge.bat"), "Merge.bat"};
        split.engine.m_strFile = dir / "src/data.bin";
        split.engine.m_strFolder = dir / "out";
        split.engine.m_nSize = 3;
        split.host.Answer(IDOK);
        split.host.Answer(IDOK);
        split.engine.SplitFile();
        EXPECT_EQ(split.Texts(),
                  (std::vector<std::string>{"バッチファイルの生成に失敗しました。", kSplitDone}));
        EXPECT_EQ(split.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_FALSE(Exists(Medium("Merge.bat")));
        EXPECT_TRUE(Exists(dir / "out/data030.VRN"));
        EXPECT_EQ(split.engine.Result().m_outcome, JobOutcome::Completed);
        EXPECT_TRUE(split.engine.Result().m_bErrorShown);
        fs::remove(Medium("filler"));
    }
}

// The automatic size with recovery files: three floppies of pieces, the list beside the last,
// then the index there and each volume where it fits, the next floppy asked for when it does
// not. Gathered in one folder, par2 and our repair both take the set.
constexpr const char* kLosableOne =
    "リカバリファイルで、分割したファイルを1個まで失っても元に戻せます。";

TEST_F(SmallMediumTest, AutomaticSizeWritesTheRecoveryFilesOntoTheMedia) {
    if (!MountMedium("1440k")) {
        return;
    }
    constexpr std::size_t kFloppy = 1440 * 1024;
    const std::size_t nSize = 3 * kFloppy - 100 * 1024;
    const std::string strData = PatternBytes(nSize, 35);
    WriteFileBytes(dir / "src/setup.exe", strData);

    ScriptedJob split;
    AimAtMedium(split, 40);
    split.options.m_bChecksum = 1;
    // Every file a medium carries when it comes out.
    std::vector<std::set<std::string>> media;
    const auto change = [this, &media] {
        ExpectMediumFlushed();
        std::set<std::string>& names = media.emplace_back();
        for (const auto& entry : fs::directory_iterator(Medium())) {
            names.insert(entry.path().filename());
        }
        EmptyMediumOntoShelf();
    };
    for (int n = 0; n < 4; ++n) {
        split.host.Answer(IDOK, change);
    }
    split.host.Answer(IDOK, change);  // the completion message
    split.engine.SplitFile();
    ASSERT_EQ(split.Texts(),
              (std::vector<std::string>{kChangeMedium, kChangeMedium, kChangeMedium, kChangeMedium,
                                        std::string(kSplitDone) + "\n" + kLosableOne}));
    for (std::size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(split.host.m_boxes[n].m_kind, QuestionKind::NextMedium);
        EXPECT_EQ(split.host.m_boxes[n].m_strCaption, "情報");
        EXPECT_EQ(split.host.m_boxes[n].m_nStyle, MB_OKCANCEL | MB_ICONINFORMATION);
    }
    // The index beside the last piece and the list; each volume on a medium of its own here.
    using Names = std::set<std::string>;
    ASSERT_EQ(media.size(), 5u);
    EXPECT_EQ(media[0], Names{"setup001.VRN"});
    EXPECT_EQ(media[1], Names{"setup002.VRN"});
    EXPECT_EQ(media[2], (Names{"setup003.VRN", "setup.exe.sha256", "setup.exe.par2"}));
    EXPECT_EQ(media[3], Names{"setup.exe.vol00+13.par2"});
    EXPECT_EQ(media[4], Names{"setup.exe.vol13+13.par2"});
    const std::vector<std::string>& written = split.engine.Result().m_written;
    ASSERT_EQ(written.size(), 7u);
    EXPECT_EQ(written[4], Medium("setup.exe.par2"));
    EXPECT_EQ(written[6], Medium("setup.exe.vol13+13.par2"));

    // All of it in one folder, as a user who copies the floppies back has it.
    const std::string strShelf = dir / "shelf";
    std::vector<std::string> pieces;
    for (int k = 1; k <= 3; ++k) {
        pieces.push_back(ReadFileBytes(dir / ("shelf/setup00" + std::to_string(k) + ".VRN")));
    }
    // Each medium kept room for the list.
    EXPECT_LT(pieces[0].size(), kFloppy);
    EXPECT_TRUE(
        SameBytes(pieces[0].substr(47) + pieces[1].substr(13) + pieces[2].substr(13), strData));
    const auto piece = [&](int k) { return strShelf + "/setup00" + std::to_string(k) + ".VRN"; };
    const auto lose = [&] {
        fs::remove(piece(2));
        std::string bytes = ReadFileBytes(piece(3));
        bytes[5000] = static_cast<char>(bytes[5000] ^ 0x5a);
        WriteFileBytes(piece(3), bytes);
    };
    const auto expectWhole = [&] {
        for (int k = 1; k <= 3; ++k) {
            EXPECT_TRUE(SameBytes(ReadFileBytes(piece(k)), pieces[static_cast<std::size_t>(k - 1)]))
                << k;
        }
    };
    lose();
    const RepairReport report = RepairSet(piece(1));
    ASSERT_EQ(report.m_verdict, RepairVerdict::Repaired);
    EXPECT_EQ(report.m_result.m_rebuilt,
              (std::vector<std::string>{"setup002.VRN", "setup003.VRN"}));
    expectWhole();
    VRN_NEED_PAR2();
    EXPECT_EQ(test::RunPar2(strShelf, "verify setup.exe.par2"), 0);
    lose();
    ASSERT_EQ(test::RunPar2(strShelf, "repair -p setup.exe.par2"), 0);
    expectWhole();
}

// A recovery file that meets a medium still too small after the change gets the retry
// question of a piece; Cancel stops there, the files of the media before it stay and no half
// file is left.
TEST_F(SmallMediumTest, AMediumTooSmallForARecoveryFileAsksForRetry) {
    if (!MountMedium("1440k")) {
        return;
    }
    WriteFileBytes(dir / "src/setup.exe", PatternBytes(1400 * 1024, 36));
    ScriptedJob split;
    AimAtMedium(split, 30);
    // The piece and the index fit the first floppy, the volume does not; the next one comes
    // in full.
    split.host.Answer(IDOK, [this] {
        EmptyMediumOntoShelf();
        FillMedium();
    });
    split.host.Answer(IDRETRY);
    split.host.Answer(IDCANCEL);
    split.host.Answer(IDYES);  // stop
    split.engine.SplitFile();
    const std::string strFull =
        "分割先の空き容量が少なすぎます。\nディスクの空き容量を確認して下さい。";
    ASSERT_EQ(split.Texts(), (std::vector<std::string>{kChangeMedium, strFull, strFull,
                                                       "中断してよろしいですか？"}));
    EXPECT_EQ(split.host.m_boxes[1].m_kind, QuestionKind::RetryAfterError);
    EXPECT_EQ(split.host.m_boxes[1].m_nStyle, MB_RETRYCANCEL | MB_ICONHAND);
    EXPECT_EQ(split.engine.Result().m_outcome, JobOutcome::Stopped);
    EXPECT_TRUE(Exists(dir / "shelf/setup001.VRN"));
    EXPECT_TRUE(Exists(dir / "shelf/setup.exe.par2"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Medium())) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{"filler"});
}

// A medium that fills while a volume is written (the room looked enough) is one the volume does
// not fit: the half-made volume goes and the next medium is asked for.
TEST_F(SmallMediumTest, AMediumThatFillsDuringARecoveryFileAsksForTheNext) {
    if (!MountMedium("1440k")) {
        return;
    }
    WriteFileBytes(dir / "src/setup.exe", PatternBytes(1000 * 1024, 40));
    ScriptedJob split;
    AimAtMedium(split, 10);
    bool bFilled = false;
    split.host.m_progress.m_onTakeCancel = [&](int) {
        if (!bFilled && Exists(Medium("setup.exe.par2"))) {
            bFilled = true;
            FillMedium();
        }
    };
    split.host.Answer(IDOK, [this] {
        // Only the finished files: the half-made volume went.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Medium())) {
            names.insert(entry.path().filename());
        }
        EXPECT_EQ(names, (std::set<std::string>{"filler", "setup001.VRN", "setup.exe.par2"}));
        EmptyMediumOntoShelf();
        fs::remove(dir / "shelf/filler");
    });
    split.host.Answer(IDOK);
    split.engine.SplitFile();
    ASSERT_EQ(split.Texts(),
              (std::vector<std::string>{
                  kChangeMedium,
                  std::string(kSplitDone) +
                      "\nリカバリファイルで直せるのは分割したファイルの壊れた一部分だけです。"}));
    EXPECT_TRUE(bFilled);
    EXPECT_EQ(split.host.m_boxes[0].m_kind, QuestionKind::NextMedium);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(Medium())) {
        left.insert(entry.path().filename());
    }
    EXPECT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.begin()->starts_with("setup.exe.vol")) << *left.begin();
    EXPECT_TRUE(Exists(dir / "shelf/setup.exe.par2"));
}

// The earlier pieces are read again from the file split: a file changed during the split
// would give recovery files of other bytes than the pieces', so none are made.
TEST_F(SmallMediumTest, AFileChangedDuringTheSplitGetsNoRecoveryFiles) {
    if (!MountMedium("1440k")) {
        return;
    }
    const std::string strData = PatternBytes(2000 * 1024, 43);
    WriteFileBytes(dir / "src/setup.exe", strData);
    ScriptedJob split;
    AimAtMedium(split, 10);
    split.host.Answer(IDOK, [this, strData] {
        EmptyMediumOntoShelf();
        std::string changed = strData;
        changed[1000] = static_cast<char>(changed[1000] ^ 1);
        WriteFileBytes(dir / "src/setup.exe", changed);
    });
    split.host.Answer(IDOK);
    split.engine.SplitFile();
    ASSERT_EQ(split.Texts(), (std::vector<std::string>{
                                 kChangeMedium,
                                 "分割中に分割するファイルが変更されたため、リカバリファイルを作"
                                 "れません。\nファイルを変更せずに、もう一度分割して下さい。"}));
    EXPECT_EQ(split.host.m_boxes[1].m_kind, QuestionKind::Error);
    EXPECT_EQ(split.host.m_boxes[1].m_strPath, dir / "src/setup.exe");
    EXPECT_NE(split.engine.Result().m_outcome, JobOutcome::Completed);
    EXPECT_TRUE(Exists(Medium("setup002.VRN")));
    EXPECT_FALSE(Exists(Medium("setup.exe.par2")));
}

// Cancel while a volume is made: Yes stops, the half-made volume goes, the index stays.
TEST_F(SmallMediumTest, AStoppedRecoveryFileIsTakenAway) {
    if (!MountMedium("1440k")) {
        return;
    }
    WriteFileBytes(dir / "src/setup.exe", PatternBytes(1000 * 1024, 37));
    ScriptedJob split;
    AimAtMedium(split, 10);
    split.host.m_progress.m_onTakeCancel = [&](int) {
        if (Exists(Medium("setup.exe.par2"))) {
            split.host.m_progress.PressCancel();
        }
    };
    split.host.Answer(IDYES);  // stop
    split.engine.SplitFile();
    ASSERT_EQ(split.Texts(), std::vector<std::string>{"中断してよろしいですか？"});
    EXPECT_EQ(split.engine.Result().m_outcome, JobOutcome::Stopped);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(Medium())) {
        left.insert(entry.path().filename());
    }
    EXPECT_EQ(left, (std::set<std::string>{"setup001.VRN", "setup.exe.par2"}));
}

// Never through a link, never over the source, the piece or the list.
TEST_F(SmallMediumTest, ARecoveryFileOnAMediumNeverReplacesAnotherFile) {
    if (!MountMedium("1440k")) {
        return;
    }
    const struct {
        const char* pszTarget;  // what setup.exe.par2 links to, under dir
        const char* pszText;    // after the path
    } kCases[] = {
        {"src/setup.exe", "\nは分割するファイル自身です。\n分割先を変更して下さい。"},
        {"medium/setup001.VRN", "\nは分割先のファイルのため、リカバリファイルで上書きできません。"},
        {"medium/setup.exe.sha256",
         "\nはチェックサムファイルのため、リカバリファイルで上書きできません。"},
        {"medium/gone",
         "\nはリンク先の存在しないシンボリックリンクのため、書き込めません。\nリンクを削除するか、"
         "別の名前か場所を指定して下さい。"},
    };
    const std::string strData = PatternBytes(100 * 1024, 38);
    WriteFileBytes(dir / "src/setup.exe", strData);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszTarget);
        for (const auto& entry : fs::directory_iterator(Medium())) {
            fs::remove(entry.path());
        }
        const std::string strLink = Medium("setup.exe.par2");
        fs::create_symlink(dir / c.pszTarget, strLink);
        ScriptedJob split;
        AimAtMedium(split, 10);
        split.options.m_bChecksum = 1;
        split.host.Answer(IDYES);  // replace it, if asked
        split.host.Answer(IDOK);
        split.engine.SplitFile();
        ASSERT_FALSE(split.Texts().empty());
        EXPECT_TRUE(split.Texts().back().ends_with(strLink + c.pszText)) << split.Texts().back();
        EXPECT_NE(split.engine.Result().m_outcome, JobOutcome::Completed);
        EXPECT_TRUE(fs::is_symlink(strLink));
        EXPECT_EQ(ReadFileBytes(dir / "src/setup.exe"), strData);
        EXPECT_TRUE(SameBytes(ReadFileBytes(Medium("setup001.VRN")).substr(47), strData));
    }
}

// Many small media make pieces too small for a volume beside the set's description: known
// only once they are written, said then, and the pieces stay.
TEST_F(SmallMediumTest, PiecesTooSmallForRecoveryFilesAreSaidAfterThem) {
    if (!MountMedium("8k")) {
        return;
    }
    WriteFileBytes(dir / "src/data.bin", PatternBytes(30 * 8000, 39));
    ScriptedJob split;
    split.options.m_bMakeBatch = 0;
    split.options.m_bRecovery = 1;
    split.engine.m_strFile = dir / "src/data.bin";
    split.engine.m_strFolder = Medium();
    split.engine.m_nSize = 0;
    for (int n = 0; n < 40; ++n) {
        split.host.Answer(IDOK, [this] { EmptyMediumOntoShelf(); });
    }
    split.engine.SplitFile();
    const std::vector<std::string> texts = split.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.back(),
              "分割サイズが小さすぎるため、リカバリファイルを作れません。\n分割サイズを大きくする"
              "か、リカバリファイルを作らずに分割して下さい。");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kChangeMedium),
              static_cast<std::ptrdiff_t>(texts.size() - 1));
    EXPECT_NE(split.engine.Result().m_outcome, JobOutcome::Completed);
    const std::string strLast = "data0" +
                                std::to_string(texts.size() < 10 ? 0 : texts.size() / 10) +
                                std::to_string(texts.size() % 10) + ".VRN";
    // The error's answer took the last medium off too.
    EXPECT_TRUE(Exists(dir / ("shelf/" + strLast))) << strLast;
    EXPECT_FALSE(Exists(dir / "shelf/data.bin.par2"));
}

}  // namespace
}  // namespace vrn
