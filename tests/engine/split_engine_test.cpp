/*
 * Runs real splits in a temporary folder and checks the message boxes, status lines, progress bar
 * and bytes on disk that result. A scripted host stands in for the user: a test sets the options,
 * queues the answers in the order the boxes will come, may hook the look for Cancel, and then
 * SplitFile runs to its end in one call. What the host recorded is compared afterwards. Expected
 * sizes and offsets follow from the header layout: 38 bytes plus the file name's length in piece
 * 1, and 13 bytes in each later piece. Table-driven tests build a new job for each case, so that
 * recorded boxes and unused answers do not carry over.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/piece_size.h"
#include "engine/engine_host.h"
#include "pieces/piece_header.h"
#include "platform/file_status.h"
#include "support/copy_routes.h"
#include "support/descriptor_limit.h"
#include "support/engine_texts.h"
#include "support/same_bytes.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::DanglingLinkText;
using test::Exists;
using test::kAbortQuestion;
using test::kFloppy144;
using test::kSetupSize;
using test::kSplitDone;
using test::kStop;
using test::MakeDir;
using test::OverwriteQuestion;
using test::PatternBytes;
using test::ReadFileBytes;
using test::SameBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

// Sources go into "src" and pieces into "out", so a source neither clashes with a piece name nor
// counts in FilesInOut(). Tests about such a clash put the source into "out" themselves.
class SplitEngineTest : public ::testing::Test {
  protected:
    // The engine writes into a folder that has to exist, so it is made here. The merge batch file
    // is switched off so that a split raises no save request; tests about the batch file switch it
    // on again.
    void SetUp() override {
        MakeDir(Out());
        job.options.m_bMakeBatch = 0;
    }

    std::string Out() const { return dir / "out"; }
    std::string Out(const std::string& strName) const { return Out() + "/" + strName; }

    // The content depends on the size and the seed alone, so a test can compare pieces with the
    // source at any offset. Making "src" again is harmless, which lets loops call this once per
    // case. The returned path goes straight into m_strFile.
    std::string MakeSource(const std::string& strName, std::size_t nSize, std::uint32_t nSeed = 1) {
        MakeDir(dir / "src");
        const std::string strPath = dir / ("src/" + strName);
        WriteFileBytes(strPath, PatternBytes(nSize, nSeed));
        return strPath;
    }

    // Works on the shared job and sends the pieces to Out(). Options, answers and hooks must be in
    // place before the call, because the boxes are answered while SplitFile runs. Tests that need
    // another folder or a job of their own fill in the three engine fields themselves.
    void Split(const std::string& strFile, int nPreset) {
        job.engine.m_strFile = strFile;
        job.engine.m_strFolder = Out();
        job.engine.m_nSize = nPreset;
        job.engine.SplitFile();
    }

    // Counts directory entries of whatever kind, so a folder or a link planted under a piece name
    // counts as one too. Subfolders are not entered. The iterator throws if the folder is missing.
    std::size_t FilesInOut() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Out())) {
            ++n;
        }
        return n;
    }

    // Declared before job, so it is constructed first and destroyed last: the folder's object
    // outlives the engine and host that work in it.
    TempDir dir;
    ScriptedJob job;
};

// The basic round: three pieces with headers, checked for size, content, header fields and status
// lines. The first two pieces fill the medium exactly, headers included, and the third takes what
// is left.
TEST_F(SplitEngineTest, SetupExeOntoThreeFloppiesWithHeaders) {
    const std::size_t nSize = kSetupSize;
    const std::string strSource = MakeSource("setup.exe", nSize);
    const std::string strData = ReadFileBytes(strSource);
    // One answer is enough, since a split with nothing to overwrite shows one box, the closing
    // message.
    job.host.Answer(IDOK);
    Split(strSource, 1);

    ASSERT_EQ(job.Texts(), std::vector<std::string>{kSplitDone});
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "情報");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_OK | MB_ICONINFORMATION);
    EXPECT_FALSE(job.host.m_progressOpenAtBox[0]);  // closed before the closing message
    EXPECT_FALSE(job.host.m_progress.IsOpen());
    EXPECT_TRUE(job.host.m_progress.m_bOwnerEnabled);

    // 47 header bytes in piece 1 (setup.exe has 9 bytes), 13 in the others.
    const std::size_t nData1 = kFloppy144 - 47;
    const std::size_t nData2 = kFloppy144 - 13;
    // Source bytes left for piece 3. The headers take room on the medium but not from the source,
    // so the three data lengths add up to nSize, and the last file is 13 bytes longer than its
    // share.
    const std::size_t nData3 = nSize - nData1 - nData2;
    const std::string strPiece1 = ReadFileBytes(Out("setup001.VRN"));
    const std::string strPiece2 = ReadFileBytes(Out("setup002.VRN"));
    const std::string strPiece3 = ReadFileBytes(Out("setup003.VRN"));
    EXPECT_EQ(strPiece1.size(), static_cast<std::size_t>(kFloppy144));
    EXPECT_EQ(strPiece2.size(), static_cast<std::size_t>(kFloppy144));
    EXPECT_EQ(strPiece3.size(), nData3 + 13);
    // Cutting off each header and comparing with adjoining ranges of the source shows that no byte
    // is lost or doubled at a seam: piece 2 starts at nData1, piece 3 at nData1 + nData2.
    EXPECT_TRUE(SameBytes(strPiece1.substr(47), strData.substr(0, nData1)));
    EXPECT_TRUE(SameBytes(strPiece2.substr(13), strData.substr(nData1, nData2)));
    EXPECT_TRUE(SameBytes(strPiece3.substr(13), strData.substr(nData1 + nData2)));
    EXPECT_EQ(FilesInOut(), 3u);
    EXPECT_TRUE(job.host.m_saveRequests.empty());  // no merge batch file with the flag off

    FileStatus status;
    ASSERT_TRUE(GetStatus(strSource, status));
    PieceHeader header;
    // The second argument is the number of the piece. The name, size and times are checked on
    // piece 1; for the later pieces the continued flag is what matters: 1 while another piece
    // follows, 0 on the last, which is how a merge can tell the end.
    ASSERT_TRUE(header.ReadFromFile(Out("setup001.VRN"), 1));
    EXPECT_EQ(header.m_bContinued, 1);
    EXPECT_EQ(header.m_nScheme, 0);
    EXPECT_EQ(header.m_strName, "setup.exe");
    EXPECT_EQ(header.m_size, static_cast<std::int32_t>(nSize));
    EXPECT_EQ(header.m_mtime, status.m_mtime);
    EXPECT_EQ(header.m_attribute, 0x20);
    ASSERT_TRUE(header.ReadFromFile(Out("setup002.VRN"), 2));
    EXPECT_EQ(header.m_bContinued, 1);
    ASSERT_TRUE(header.ReadFromFile(Out("setup003.VRN"), 3));
    EXPECT_EQ(header.m_bContinued, 0);

    const std::string strSize = std::to_string(nSize);
    EXPECT_EQ(
        job.host.m_progress.m_statusLines,
        (std::vector<std::string>{"分割中！ (1/3)  残り" + strSize + "ﾊﾞｲﾄ",
                                  "分割中！ (2/3)  残り" + std::to_string(nSize - nData1) + "ﾊﾞｲﾄ",
                                  "分割中！ (3/3)  残り" + std::to_string(nData3) + "ﾊﾞｲﾄ"}));
    EXPECT_EQ(job.host.m_progress.m_positions.front(), 0);
    // Three points of leeway are allowed here; the test of many pieces below asks for exactly 100.
    EXPECT_NEAR(job.host.m_progress.m_nPos, 100, 3);
}

// A large job in small pieces: each chunk is a third of a percent point, yet the bar keeps to
// the share of the bytes written so far, piece after piece, and ends at 100.
TEST_F(SplitEngineTest, BarFollowsTheWholeJobOfManyPieces) {
    // Without headers each full piece carries exactly kPiece source bytes, which keeps the bounds
    // below simple. 40 MiB then make 58 pieces: 57 full ones and a shorter last one.
    job.options.m_bHeader = 0;
    constexpr std::int64_t kPiece = 730112;
    constexpr std::int64_t kSize = 40 * 1024 * 1024;
    MakeDir(dir / "src");
    const std::string strSource = dir / "src/big.bin";
    WriteFileBytes(strSource, "");
    // Growing the empty file with truncate gives 40 MiB of zeros without writing them; the content
    // does not matter for the bar.
    ASSERT_EQ(::truncate(strSource.c_str(), kSize), 0);
    // The piece being written (by the status lines so far) and the bar's position, at every
    // look for Cancel.
    std::vector<std::pair<std::size_t, int>> seen;
    // The number of status lines serves as the piece number, which holds because no piece is tried
    // twice here and each one adds a single line. The hook only records, as a failed check inside
    // it would say less than the whole list does.
    job.host.m_progress.m_onTakeCancel = [&](int) {
        seen.emplace_back(job.host.m_progress.m_statusLines.size(), job.host.m_progress.m_nPos);
    };
    job.host.Answer(IDOK);
    Split(strSource, 3);
    ASSERT_EQ(job.Texts(), std::vector<std::string>{kSplitDone});
    // Adding half of kSize before dividing rounds to the nearest percent in whole numbers. For one
    // piece of 730112 bytes: (146022400 + 41943040) / 83886080 = 2.24, so 2, while the true share
    // is about 1.74 percent.
    const auto share = [](std::int64_t nBytes) {
        return static_cast<int>((200 * nBytes + kSize) / (2 * kSize));  // rounded percent
    };
    ASSERT_FALSE(seen.empty());
    for (const auto& [nPiece, nPos] : seen) {
        const auto k = static_cast<std::int64_t>(nPiece);
        // While piece k is written, the bar must lie between the share of the k - 1 finished
        // pieces and that of k pieces. For piece 1 that is 0 to 2, for piece 2 it is 2 to 3. A bar
        // that restarted with each piece would fall below the lower bound.
        EXPECT_GE(nPos, share((k - 1) * kPiece)) << "piece " << k;
        // The last piece is shorter than kPiece: 58 * 730112 is more than kSize, so without the
        // minimum the upper bound would pass 100.
        EXPECT_LE(nPos, share(std::min(k * kPiece, kSize))) << "piece " << k;
    }
    EXPECT_EQ(job.host.m_progress.m_nPos, 100);
}

// The header keeps times in 32 bits. A last write beyond that range has to be stored as the
// largest value and not wrap around, while the last access, which fits, is stored unchanged.
TEST_F(SplitEngineTest, TimesBeyondThe32BitRangeAreClamped) {
    const std::string strSource = MakeSource("late.bin", 5000);
    struct timespec times[2]{};
    times[0].tv_sec = 100;                    // last access
    times[1].tv_sec = std::int64_t{1} << 33;  // last write, in the 23rd century
    // Nothing reads the source between this call and the split, because reading can move the last
    // access time away from the 100 checked at the end.
    ASSERT_EQ(::utimensat(AT_FDCWD, strSource.c_str(), times, 0), 0);
    FileStatus status;
    ASSERT_TRUE(GetStatus(strSource, status));
    // Some file systems cut a late time down to their own limit. The status is read back first,
    // and if the time no longer exceeds 32 bits there is nothing left to clamp, so the test is
    // skipped.
    if (status.m_mtime <= std::numeric_limits<std::int32_t>::max()) {
        GTEST_SKIP() << "this file system cannot hold such a time";
    }
    job.host.Answer(IDOK);
    Split(strSource, 0);
    PieceHeader header;
    ASSERT_TRUE(header.ReadFromFile(Out("late001.VRN"), 1));
    EXPECT_EQ(header.m_mtime, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(header.m_atime, 100);
}

TEST_F(SplitEngineTest, ABinOnto720KFloppies) {
    // 43 header bytes for a.bin; 100 data bytes more than the first piece holds.
    const std::string strSource = MakeSource("a.bin", 730112 - 43 + 100);
    job.host.Answer(IDOK);
    Split(strSource, 3);
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kSplitDone});
    EXPECT_EQ(ReadFileBytes(Out("a001.VRN")).size(), 730112u);
    EXPECT_EQ(ReadFileBytes(Out("a002.VRN")).size(), 113u);
    PieceHeader header;
    ASSERT_TRUE(header.ReadFromFile(Out("a001.VRN"), 1));
    EXPECT_EQ(header.m_bContinued, 1);
    ASSERT_TRUE(header.ReadFromFile(Out("a002.VRN"), 2));
    EXPECT_EQ(header.m_bContinued, 0);
    EXPECT_TRUE(SameBytes(ReadFileBytes(Out("a002.VRN")).substr(13),
                          ReadFileBytes(strSource).substr(730112 - 43)));
}

// Each case must end with one error box, before the progress window opens and before anything is
// written. The table also pins which check wins when a case could fail more than one.
TEST_F(SplitEngineTest, RefusalsBeforeAnyWindow) {
    const std::string kTooLargeForHeader =
        "分割するファイルが大きすぎます。\n"
        "ヘッダ情報のサイズ欄は2GB未満までのため、2GB以上のファイルはヘッダ情報を付けて分割できま"
        "せん。\n"
        "設定の「分割時ﾌｧｲﾙ情報ﾍｯﾀﾞを付ける」をオフにして(vrn-cli では --no-header を付けて)、ヘッ"
        "ダ情報なしで分割して下さい。";
    const std::string kNoCustomSize =
        "「ｻｲｽﾞ指定」の分割サイズが設定されていません。\n設定の「指定ｻｲｽﾞ」に分割サイズを入力して"
        "下さい。";
    const std::string kCustomTooLarge =
        "指定サイズが大きすぎます。\nヘッダ情報を付けて分割するときは、4GB未満のサイズを指定して"
        "下さい。";
    constexpr std::int64_t k4GiB = std::int64_t{1} << 32;
    struct Case {
        std::string strName;
        // With -1 the file is not created, so the failure comes from asking for its status.
        std::int64_t nSize;  // -1: no such file
        int nPreset;
        std::string strText;
        // The two defaults suit the rows about presets: no custom size set, and headers on.
        std::int64_t nCustomSize = 0;
        bool bHeader = true;
    };
    // A file exactly as large as the medium counts as fitting, and the header is not added in:
    // kFloppy144 bytes on preset 1 are refused as a plain copy. The limit with headers is just as
    // exact, since 1 << 31 is one more than a signed 32-bit field holds. A custom size of 4 GiB
    // with a header is refused as too large although the 5000 bytes would fit, so that check comes
    // first; without a header the same size ends in the copy message.
    const std::vector<Case> cases = {
        {"none.bin", -1, 1, "ファイル情報の取得に失敗しました。"},
        {"empty.bin", 0, 1, "分割するファイルのサイズが０バイトです。"},
        {"empty.bin", 0, 0, "分割するファイルのサイズが０バイトです。"},
        {"fits.bin", kFloppy144, 1, "分割せずにコピーできるサイズです。"},
        {"fits.bin", 730112, 3, "分割せずにコピーできるサイズです。"},
        {"fits.bin", 3145728, 4, "分割せずにコピーできるサイズです。"},
        // The header's size field holds no 2 GiB; 3 GiB is refused before anything is written.
        {"huge.bin", std::int64_t{1} << 31, 4, kTooLargeForHeader},
        {"huge.bin", 3 * (std::int64_t{1} << 30), 0, kTooLargeForHeader},
        {"huge.bin", 3 * (std::int64_t{1} << 30), 5, kTooLargeForHeader, 1 << 30},
        {"preset.bin", 5000, -1, "分割サイズの項目値が異常です。"},
        {"preset.bin", 5000, 6, "分割サイズの項目値が異常です。"},
        // The custom entry: not set, too large for a header, too small for header and one byte
        // (38 + 10 for "custom.bin"), as large as the file.
        {"custom.bin", 5000, 5, kNoCustomSize},
        {"custom.bin", 5000, 5, kCustomTooLarge, k4GiB},
        {"custom.bin", 5000, 5,
         "指定サイズが小さすぎます。\nヘッダ情報と１バイト以上のデータが入るサイズ(このファイルで"
         "は49バイト以上)を指定して下さい。",
         48},
        {"custom.bin", 5000, 5, "分割せずにコピーできるサイズです。", 5000},
        {"custom.bin", 5000, 5, "分割せずにコピーできるサイズです。", k4GiB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName + " " + std::to_string(c.nPreset) + " " +
                     std::to_string(c.nCustomSize));
        ScriptedJob one;
        one.options.m_bMakeBatch = 0;
        one.options.m_bHeader = c.bHeader ? 1 : 0;
        one.options.m_nCustomSize = c.nCustomSize;
        std::string strPath = dir / c.strName;
        if (c.nSize >= 0) {
            WriteFileBytes(strPath, "");
            // The size is all these cases need, so gigabytes are claimed without filling the disk.
            ASSERT_EQ(::truncate(strPath.c_str(), c.nSize), 0);  // sparse
        }
        one.host.Answer(IDOK);
        one.engine.m_strFile = strPath;
        one.engine.m_strFolder = Out();
        one.engine.m_nSize = c.nPreset;
        one.engine.SplitFile();
        ASSERT_EQ(one.Texts(), std::vector<std::string>{c.strText});
        EXPECT_EQ(one.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(one.host.m_progress.m_nOpenCount, 0);
        // Out() is shared by all the cases, so a piece left behind by one of them would show up
        // here.
        EXPECT_EQ(FilesInOut(), 0u);
        ::unlink(strPath.c_str());
    }
}

// A folder has a size of its own, small enough to fit a floppy or none at all; whatever the
// preset and the options, also with the slash that completion adds (which leaves no name for a
// header or a list), it is the file that cannot be opened.
TEST_F(SplitEngineTest, FolderAsTheFileToSplitCannotBeOpened) {
    MakeDir(dir / "folder.bin");
    for (const std::string strFile : {"folder.bin", "folder.bin/", "folder.bin//"}) {
        // Covers the automatic size, the fixed presets and the custom entry. The checks on size
        // that would refuse an ordinary file must not get in before the failure to open.
        for (int nPreset = 0; nPreset <= kCustomSizeIndex; ++nPreset) {
            for (const int bHeader : {1, 0}) {
                for (const int bChecksum : {0, 1}) {
                    SCOPED_TRACE(strFile + " preset " + std::to_string(nPreset) + " header " +
                                 std::to_string(bHeader) + " checksum " +
                                 std::to_string(bChecksum));
                    ScriptedJob one;
                    one.options.m_bHeader = bHeader;
                    one.options.m_bChecksum = bChecksum;
                    // Without a custom size the last preset could be refused for the missing
                    // setting and would not show how a folder is treated.
                    one.options.m_nCustomSize = 1024 * 1024;
                    one.host.Answer(IDOK);
                    one.engine.m_strFile = dir / strFile;
                    one.engine.m_strFolder = Out();
                    one.engine.m_nSize = nPreset;
                    one.engine.SplitFile();
                    ASSERT_EQ(one.Texts(),
                              std::vector<std::string>{"分割するファイルがオープンできません。"});
                    EXPECT_EQ(one.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
                    EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
                    EXPECT_EQ(FilesInOut(), 0u);
                }
            }
        }
    }
}

// The other side of the "fits" limit: at kFloppy144 bytes the split is refused, at one byte more
// it gives a full piece and a piece of a single byte. Headers are off, so the pieces are bare
// ranges of the source.
TEST_F(SplitEngineTest, OneByteMoreThanAFloppyGivesTwoPieces) {
    const std::string strSource = MakeSource("data.bin", kFloppy144 + 1);
    job.options.m_bHeader = 0;
    job.host.Answer(IDOK);
    Split(strSource, 1);
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kSplitDone});
    EXPECT_EQ(ReadFileBytes(Out("data001.VRN")).size(), static_cast<std::size_t>(kFloppy144));
    EXPECT_TRUE(
        SameBytes(ReadFileBytes(Out("data002.VRN")), ReadFileBytes(strSource).substr(kFloppy144)));
}

// A piece header stores the name in Shift-JIS. A name with a character outside it has to be
// refused before the progress window opens, and not stored in an altered form.
TEST_F(SplitEngineTest, NameThatShiftJisCannotHoldIsRefusedWithHeaders) {
    const std::string strSource = MakeSource("\xF0\x9F\x98\x80.bin", 5000);  // an emoji
    job.host.Answer(IDOK);
    Split(strSource, 0);
    ASSERT_EQ(job.Texts(), std::vector<std::string>{
                               "ファイル名に、ヘッダ情報に書き込めない文字が含まれています。"});
    EXPECT_EQ(job.host.m_progress.m_nOpenCount, 0);
    EXPECT_EQ(FilesInOut(), 0u);

    // Without headers the name is only a file name here.
    ScriptedJob plain;
    // The same source is split again with a new job, so its list of boxes starts empty. The
    // automatic size takes all 5000 bytes in one piece, which without a header equals the source.
    plain.options.m_bHeader = 0;
    plain.options.m_bMakeBatch = 0;
    plain.host.Answer(IDOK);
    plain.engine.m_strFile = strSource;
    plain.engine.m_strFolder = Out();
    plain.engine.m_nSize = 0;
    plain.engine.SplitFile();
    EXPECT_EQ(plain.Texts(), std::vector<std::string>{kSplitDone});
    // The literal is split in two because a hex escape takes in every hex digit that follows:
    // written as one, \x80 would swallow the 001 of the piece number.
    EXPECT_TRUE(SameBytes(ReadFileBytes(Out("\xF0\x9F\x98\x80"
                                            "001.VRN")),
                          ReadFileBytes(strSource)));
}

TEST_F(SplitEngineTest, AutomaticSizeOnARoomyMediumIsOnePiece) {
    const std::string strSource = MakeSource("data.bin", 100000);
    job.host.Answer(IDOK);
    Split(strSource, 0);
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kSplitDone});
    // With the automatic size the number of pieces is not known beforehand, so the line names only
    // the running number, where the fixed sizes show (1/3).
    EXPECT_EQ(job.host.m_progress.m_statusLines,
              std::vector<std::string>{"分割中！ (1個目)  残り100000ﾊﾞｲﾄ"});
    PieceHeader header;
    ASSERT_TRUE(header.ReadFromFile(Out("data001.VRN"), 1));
    EXPECT_EQ(header.m_bContinued, 0);
    // 46 header bytes: 38 plus the 8 of "data.bin".
    EXPECT_TRUE(SameBytes(ReadFileBytes(Out("data001.VRN")).substr(46), ReadFileBytes(strSource)));
}

// A merge batch file joins whole pieces: only plain pieces under names of their own can be
// rebuilt by it. Elsewhere the stored flag writes nothing and asks nothing, and stays as it is.
TEST_F(SplitEngineTest, BatchFileOnlyForPlainPiecesWithNamesOfTheirOwn) {
    // One row is a set of options with what should come of it: whether the batch file is written,
    // and how many overwrite questions come first.
    struct Case {
        int bHeader;
        int nNaming;
        int bMakeBatch;
        bool bWritten;
        int nReplaced;  // under one name each piece after the first replaces the one before
    };
    const std::string strSource = MakeSource("data.bin", 3000);
    // The counts in the rows with naming 3 follow from 3000 bytes in pieces of 1000. With headers,
    // piece 1 holds 1000 - 46 = 954 data bytes and the next two 987 each, together 2928, so a
    // fourth piece takes the last 72: three replacements. Without headers there are three pieces,
    // so two replacements.
    for (const Case& c : std::vector<Case>{{1, 0, 1, false, 0},
                                           {1, 2, 1, false, 0},
                                           {1, 3, 1, false, 3},
                                           {0, 3, 1, false, 2},
                                           {0, 0, 1, true, 0},
                                           {0, 1, 1, true, 0},
                                           {0, 2, 1, true, 0},
                                           {0, 0, 0, false, 0}}) {
        SCOPED_TRACE("header " + std::to_string(c.bHeader) + " naming " +
                     std::to_string(c.nNaming) + " batch " + std::to_string(c.bMakeBatch));
        // Pieces of the case before would raise overwrite questions that no answer is queued for.
        std::filesystem::remove_all(Out());
        MakeDir(Out());
        ScriptedJob one;
        one.options.m_bHeader = c.bHeader;
        one.options.m_nNaming = c.nNaming;
        one.options.m_bMakeBatch = c.bMakeBatch;
        one.options.m_nCustomSize = 1000;
        // The choice is set even where no batch file is expected. If the engine asked after all,
        // it would get a name, and both the request count and the file check below would fail.
        one.host.m_saveChoice = SaveFileChoice{Out("Merge.bat"), "Merge.bat"};
        for (int i = 0; i < c.nReplaced; ++i) {
            one.host.Answer(IDYES);
        }
        one.host.Answer(IDOK);
        one.engine.m_strFile = strSource;
        one.engine.m_strFolder = Out();
        one.engine.m_nSize = kCustomSizeIndex;
        one.engine.SplitFile();
        // The number of boxes is the questions plus the closing message, so an extra or a missing
        // question shows at once.
        ASSERT_EQ(one.Texts().size(), static_cast<std::size_t>(c.nReplaced + 1));
        EXPECT_EQ(one.Texts().back(), kSplitDone);
        EXPECT_EQ(one.host.m_saveRequests.size(), c.bWritten ? 1u : 0u);
        EXPECT_EQ(Exists(Out("Merge.bat")), c.bWritten);
        EXPECT_EQ(one.options.m_bMakeBatch, c.bMakeBatch);
    }
}

// No to overwriting leads to the question whether to stop; No to that goes back to the same piece.
// The repeat must not enter the piece's name twice, or the batch file would join piece 1 twice.
TEST_F(SplitEngineTest, OverwriteNoThenNoAsksAgainAndKeepsOneNameEntry) {
    const std::string strSource = MakeSource("setup.exe", kSetupSize);
    WriteFileBytes(Out("setup001.VRN"), "old");
    job.options.m_bHeader = 0;
    job.options.m_bMakeBatch = 1;
    job.host.m_saveChoice = SaveFileChoice{Out("Merge.bat"), "Merge.bat"};
    job.host.Answer(IDNO);   // overwrite?
    job.host.Answer(IDNO);   // stop?
    job.host.Answer(IDYES);  // overwrite?
    job.host.Answer(IDOK);
    Split(strSource, 1);

    const std::string strQuestion = OverwriteQuestion(Out("setup001.VRN"));
    ASSERT_EQ(job.Texts(),
              (std::vector<std::string>{strQuestion, kAbortQuestion, strQuestion, kSplitDone}));
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "確認");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_YESNO | MB_ICONQUESTION);
    const auto& lines = job.host.m_progress.m_statusLines;
    // Three pieces, but four lines: piece 1 announces itself again when it is retried, with the
    // same number and the same remainder.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[1].find("(1/3)"), std::string::npos);
    EXPECT_NE(lines[3].find("(3/3)"), std::string::npos);

    // The batch writer was handed three names, piece 1 once.
    const std::string strBatch = ReadFileBytes(Out("Merge.bat"));
    // Both the count and the copy command are checked. A doubled entry would give 4 names, and a
    // merge by that file would produce a file that is too long.
    EXPECT_NE(strBatch.find("\r\nrem 3\r\n"), std::string::npos);
    EXPECT_NE(strBatch.find("copy /B \"setup001.VRN\" + \"setup002.VRN\" + \"setup003.VRN\" "
                            "\"setup.exe\" /-Y\r\n"),
              std::string::npos);
}

// No to overwriting and Yes to stopping ends the split without a closing message. The old file
// must keep its three bytes, so it may not be touched before the user has agreed.
TEST_F(SplitEngineTest, OverwriteNoThenYesStopsAndLeavesTheFile) {
    const std::string strSource = MakeSource("setup.exe", 2 * kFloppy144);
    WriteFileBytes(Out("setup001.VRN"), "old");
    job.host.Answer(IDNO);
    job.host.Answer(IDYES);
    Split(strSource, 1);
    EXPECT_EQ(job.host.m_boxes.size(), 2u);
    EXPECT_EQ(ReadFileBytes(Out("setup001.VRN")), "old");
    EXPECT_EQ(FilesInOut(), 1u);
}

// With naming 3 the pieces all bear the source's name. Piece 1 finds the folder empty and asks
// nothing; pieces 2 and 3 each find the one before.
TEST_F(SplitEngineTest, UnchangedNamesInAnotherFolderAskBeforeEveryFurtherPiece) {
    const std::string strSource = MakeSource("setup.exe", kSetupSize);
    job.options.m_nNaming = 3;
    job.options.m_bHeader = 0;
    job.host.Answer(IDYES);
    job.host.Answer(IDYES);
    job.host.Answer(IDOK);
    Split(strSource, 1);
    const std::string strQuestion = OverwriteQuestion(Out("setup.exe"));
    EXPECT_EQ(job.Texts(), (std::vector<std::string>{strQuestion, strQuestion, kSplitDone}));
    // After two replacements the last piece is what remains, which starts at 2 * kFloppy144 since
    // there are no headers.
    EXPECT_TRUE(SameBytes(ReadFileBytes(Out("setup.exe")),
                          ReadFileBytes(strSource).substr(2 * kFloppy144)));
}

// Here the source lies in the destination folder and piece 1 would get its very name. The split
// must end with an error instead of the overwrite question, because a Yes there would delete the
// data still to be read.
TEST_F(SplitEngineTest, TheSourceIsNeverReplacedByAPiece) {
    struct Case {
        std::string strName;
        int nScheme;
        std::string strPiece;
    };
    const std::vector<Case> cases = {
        {"setup.exe", 3, "setup.exe"},  // unchanged names into the source's own folder
        {"data.001", 2, "data.001"},    // piece 1 of data.001 is data.001
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        ScriptedJob one;
        one.options.m_nNaming = c.nScheme;
        one.options.m_bMakeBatch = 0;
        const std::string strSource = Out(c.strName);
        const std::string strData = PatternBytes(2 * kFloppy144, 3);
        WriteFileBytes(strSource, strData);
        one.host.Answer(IDOK);
        one.engine.m_strFile = strSource;
        one.engine.m_strFolder = Out();
        one.engine.m_nSize = 1;
        one.engine.SplitFile();
        ASSERT_EQ(one.Texts(), std::vector<std::string>{
                                   "分割先のファイル\n" + Out(c.strPiece) +
                                   "\nは分割するファイル自身です。\n分割先か分割時のファイル名を"
                                   "変更して下さい。"});
        EXPECT_EQ(one.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
        // Comparing the whole content shows that the source was neither replaced nor shortened.
        EXPECT_TRUE(SameBytes(ReadFileBytes(strSource), strData));
        ::unlink(strSource.c_str());
    }
}

// A folder stands under the name of piece 1. The question is asked as for a file, but after Yes
// the folder cannot be replaced, and that ends the split.
TEST_F(SplitEngineTest, PieceThatCannotBeDeletedEndsWithTheSystemsText) {
    const std::string strSource = MakeSource("setup.exe", 2 * kFloppy144);
    MakeDir(Out("setup001.VRN"));
    job.host.Answer(IDYES);
    job.host.Answer(IDOK);
    Split(strSource, 1);
    // The last part of the message is built with strerror, so the check follows the system's
    // wording and language.
    ASSERT_EQ(job.Texts(), (std::vector<std::string>{OverwriteQuestion(Out("setup001.VRN")),
                                                     "ファイル " + Out("setup001.VRN") +
                                                         "\nの処理中にエラーが発生しました。\n" +
                                                         std::strerror(EISDIR)}));
    EXPECT_EQ(job.host.m_boxes[1].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(job.host.m_boxes[1].m_nStyle, kStop);
    // The error path has to clean up like the normal end: window closed and owner enabled again,
    // or the user would be left with a main window that takes no input.
    EXPECT_FALSE(job.host.m_progress.IsOpen());
    EXPECT_TRUE(job.host.m_progress.m_bOwnerEnabled);
    EXPECT_TRUE(std::filesystem::is_directory(Out("setup001.VRN")));
    EXPECT_EQ(FilesInOut(), 1u);
}

// The first Retry changes nothing and brings the same message again. The second one makes the
// folder while the box is being answered, so the third attempt succeeds.
TEST_F(SplitEngineTest, MissingDestinationIsNamedAndRetriesTheSamePiece) {
    const std::string strSource = MakeSource("setup.exe", kFloppy144 + 10);
    // The folder is not Out(), so the engine is filled in by hand; Split() would overwrite it.
    job.engine.m_strFolder = dir / "later";  // not there yet: no free space can be had
    job.host.Answer(IDRETRY);
    job.host.Answer(IDRETRY, [&] { MakeDir(dir / "later"); });
    job.host.Answer(IDOK);
    job.engine.m_strFile = strSource;
    job.engine.m_nSize = 1;
    job.engine.SplitFile();
    // Named as missing, not as a medium without free space.
    const std::string strMissing =
        "分割先のフォルダ\n" + dir / "later" + "\nが見つかりません。\n分割先を確認して下さい。";
    ASSERT_EQ(job.Texts(), (std::vector<std::string>{strMissing, strMissing, kSplitDone}));
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_RETRYCANCEL | MB_ICONHAND);
    EXPECT_TRUE(Exists(dir / "later/setup001.VRN"));
    EXPECT_TRUE(Exists(dir / "later/setup002.VRN"));
    // Piece 1 is announced for each of its three attempts and piece 2 once, which makes four
    // lines.
    EXPECT_EQ(job.host.m_progress.m_statusLines.size(), 4u);
}

using test::DescriptorLimit;

// Cancel at the retry box does not stop at once but leads to the question whether to stop. No
// brings the failed piece up again, and Retry after the limit is lifted lets it through.
TEST_F(SplitEngineTest, PieceThatCannotBeCreatedAsksRetryOrStop) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' run-time needs descriptors of its own (a pipe to probe memory) while the
    // limit below leaves none, and then reports objects it cannot read as damaged.
    GTEST_SKIP() << "the descriptor limit starves the sanitizers' run-time";
#endif
    // The source is made before the limit is set, because writing it needs a descriptor as well.
    const std::string strSource = MakeSource("setup.exe", kFloppy144 + 10);
    job.host.Answer(IDCANCEL);
    job.host.Answer(IDNO);
    // Declared ahead of the answer that captures it and filled in later. The answer runs inside
    // Split(), when the limit is in place, so using it there is valid.
    std::optional<DescriptorLimit> limit;
    job.host.Answer(IDRETRY, [&] { limit->Lift(); });
    job.host.Answer(IDOK);
    // The source takes the last descriptor there is: the piece cannot be created.
    limit.emplace(1);
    ASSERT_TRUE(limit->IsSet());
    Split(strSource, 1);
    // Ends the limit before the checks below, which open files themselves.
    limit.reset();
    const std::string strOpen =
        "分割先のファイルがオープンできません。\n空き容量や媒体の有無を確認して下さい。";
    ASSERT_EQ(job.Texts(),
              (std::vector<std::string>{strOpen, kAbortQuestion, strOpen, kSplitDone}));
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_RETRYCANCEL | MB_ICONHAND);
    EXPECT_EQ(ReadFileBytes(Out("setup001.VRN")).size(), static_cast<std::size_t>(kFloppy144));
}

// A symbolic link under a piece's name that points nowhere is never written through: the split
// stops there, and nothing appears where the link points. A link to a file that exists keeps
// the overwrite question, and Yes replaces the link, not the file it points to.
TEST_F(SplitEngineTest, DanglingLinkAtAPieceNameIsNeverWrittenThrough) {
    struct Case {
        std::string strLinked;  // the piece name that is a link
        bool bTargetExists;
        std::size_t nPiecesWritten;
    };
    const std::vector<Case> cases = {
        {"data001.VRN", false, 0},
        {"data002.VRN", false, 1},
        {"data002.VRN", true, 2},
    };
    const std::string strSource = MakeSource("data.bin", kFloppy144 + 10);
    MakeDir(dir / "elsewhere");
    const std::string strPlanted = dir / "elsewhere/planted";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strLinked + (c.bTargetExists ? " to a file" : " to nothing"));
        // The links and pieces of the previous case have to go, as they would change which piece
        // meets the link first.
        std::filesystem::remove_all(Out());
        MakeDir(Out());
        ::unlink(strPlanted.c_str());
        if (c.bTargetExists) {
            WriteFileBytes(strPlanted, "keep me");
        }
        // A symbolic link can be made whether or not its target exists, so the one call serves
        // both kinds of case.
        ASSERT_EQ(::symlink(strPlanted.c_str(), Out(c.strLinked).c_str()), 0);
        ScriptedJob one;
        one.options.m_bMakeBatch = 0;
        // Both answers are queued for each case. With a dangling link there is a single box, the
        // error, which takes the first answer and leaves the second unused.
        one.host.Answer(IDYES);
        one.host.Answer(IDOK);
        one.engine.m_strFile = strSource;
        one.engine.m_strFolder = Out();
        one.engine.m_nSize = 1;
        one.engine.SplitFile();
        if (c.bTargetExists) {
            EXPECT_EQ(one.Texts(),
                      (std::vector<std::string>{OverwriteQuestion(Out(c.strLinked)), kSplitDone}));
            // The target keeps its content and the piece name is no longer a link: the link itself
            // was removed and a new file made in its place.
            EXPECT_EQ(ReadFileBytes(strPlanted), "keep me");
            EXPECT_FALSE(std::filesystem::is_symlink(Out(c.strLinked)));
        } else {
            ASSERT_EQ(one.Texts(), std::vector<std::string>{DanglingLinkText(Out(c.strLinked))});
            EXPECT_EQ(one.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
            EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
            // The target has not been created and the link is still there, so the split neither
            // followed nor removed it.
            EXPECT_FALSE(Exists(strPlanted));
            EXPECT_TRUE(std::filesystem::is_symlink(Out(c.strLinked)));
        }
        for (std::size_t k = 1; k <= c.nPiecesWritten; ++k) {
            EXPECT_TRUE(Exists(Out("data00" + std::to_string(k) + ".VRN")));
        }
    }
}

// Every name the merge's header reader refuses is refused by a split with headers before
// anything is written; without headers such a name is only a file name here.
TEST_F(SplitEngineTest, NamesTheHeaderReaderRefusesAreNeverWritten) {
    const std::string strWhy =
        "\nは「\\」を含むか「英字:」で始まるため、ヘッダ情報に書き込めません。";
    // Backslash and colon are ordinary characters in a file name here, so such sources can be
    // made. The rows take a backslash inside a name, a letter and colon at its start, a very short
    // name of that kind, and a backslash alone.
    for (const std::string strName : {"back\\slash.bin", "C:drive.bin", "z:x", "\\"}) {
        SCOPED_TRACE(strName);
        std::filesystem::remove_all(Out());
        MakeDir(Out());
        const std::string strSource = MakeSource(strName, 5000);
        ScriptedJob one;
        one.options.m_bMakeBatch = 0;
        one.host.Answer(IDOK);
        one.engine.m_strFile = strSource;
        one.engine.m_strFolder = Out();
        one.engine.m_nSize = 0;
        one.engine.SplitFile();
        ASSERT_EQ(one.Texts(), std::vector<std::string>{
                                   "ファイル名\n" + strName + strWhy +
                                   "\nファイル名を変更するか、ヘッダ情報なしで分割して下さい。"});
        EXPECT_EQ(one.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(one.host.m_progress.m_nOpenCount, 0);
        EXPECT_EQ(FilesInOut(), 0u);

        // The second split goes into the same folder, which the refused one has left empty, so no
        // overwrite question comes up.
        ScriptedJob plain;
        plain.options.m_bHeader = 0;
        plain.options.m_bMakeBatch = 0;
        plain.host.Answer(IDOK);
        plain.engine.m_strFile = strSource;
        plain.engine.m_strFolder = Out();
        plain.engine.m_nSize = 0;
        plain.engine.SplitFile();
        EXPECT_EQ(plain.Texts(), std::vector<std::string>{kSplitDone});
    }
}

// Another program that ignores the lock cuts the source short: the split stops instead of
// writing empty pieces without end.
TEST_F(SplitEngineTest, SourceCutShortDuringTheSplitStops) {
    // Both ways of copying a chunk are run, since each has to notice the early end of the source
    // for itself.
    for (const std::optional<ChunkRoute> route : {test::kKernelRoute, test::kBufferRoute}) {
        // Made anew in each round, because the round before has cut it down to 1000 bytes.
        const std::string strSource = MakeSource("setup.exe", kSetupSize);
        ScriptedJob one;
        one.engine.SetChunkRoute(route);
        one.options.m_bMakeBatch = 0;
        // By the second look for Cancel the first chunk is done, so the source shrinks in the
        // middle of piece 1, after its size was taken.
        one.host.m_progress.m_onTakeCancel = [&](int nTake) {
            if (nTake == 2) {
                ASSERT_EQ(::truncate(strSource.c_str(), 1000), 0);
            }
        };
        one.host.Answer(IDOK);
        one.engine.m_strFile = strSource;
        one.engine.m_strFolder = Out();
        one.engine.m_nSize = 1;
        one.engine.SplitFile();
        EXPECT_EQ(one.Texts(),
                  std::vector<std::string>{"分割するファイルの読み込み中にサイズが変わりました。"});
        EXPECT_FALSE(Exists(Out("setup002.VRN")));
        // Removed so that the next round does not meet it and ask whether to overwrite.
        std::filesystem::remove(Out("setup001.VRN"));
    }
}

// Cancel is pressed twice: in piece 1 the user decides to go on, in piece 2 to stop. The first
// must leave no gap in the data, the second keeps what is already written.
TEST_F(SplitEngineTest, CancelDuringACopyNoThenYes) {
    const std::size_t nSize = kSetupSize;
    const std::string strSource = MakeSource("setup.exe", nSize);
    job.options.m_bMakeBatch = 1;
    job.host.m_saveChoice = SaveFileChoice{Out("Merge.bat"), "Merge.bat"};
    // Piece 1 is copied in six chunks (five fifths and 2 bytes); the eighth look for Cancel is
    // the second chunk of piece 2.
    job.host.m_progress.m_onTakeCancel = [&](int nTake) {
        if (nTake == 2 || nTake == 8) {
            job.host.m_progress.PressCancel();
        }
    };
    job.host.Answer(IDNO);
    job.host.Answer(IDYES);
    Split(strSource, 1);
    EXPECT_EQ(job.Texts(), (std::vector<std::string>{kAbortQuestion, kAbortQuestion}));
    const std::string strData = ReadFileBytes(strSource);
    // Piece 1 is complete although the copying was interrupted, so answering No resumes at the
    // same place.
    EXPECT_TRUE(SameBytes(ReadFileBytes(Out("setup001.VRN")).substr(47),
                          strData.substr(0, kFloppy144 - 47)));
    // The look comes before its chunk is copied. At look 8 only the first fifth of piece 2 is on
    // disk, so the file left behind is the 13 header bytes plus one chunk.
    const std::size_t nChunk = (kFloppy144 - 13) / 5;
    EXPECT_EQ(ReadFileBytes(Out("setup002.VRN")).size(), 13 + nChunk);
    EXPECT_FALSE(Exists(Out("setup003.VRN")));
    EXPECT_FALSE(Exists(Out("Merge.bat")));
    EXPECT_TRUE(job.host.m_saveRequests.empty());
}

}  // namespace
}  // namespace vrn
