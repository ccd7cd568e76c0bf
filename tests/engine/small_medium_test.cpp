// Jobs on a real small medium: a tmpfs of floppy size in a private mount namespace.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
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

}  // namespace
}  // namespace vrn
