/*
 * Runs the engine's merge that starts from the first piece and takes its description from that
 * piece's header, and checks boxes, progress and files on disk. SplitSource makes pieces with
 * headers through the engine's own split and writes no batch file; Merge then names the first
 * piece and the destination folder and calls MergeFromHeader. Later pieces are found by the name
 * derived from the header and checked by their own headers, so a wrong medium can be told from a
 * missing one. Answers are queued in the scripted host before the call, and an action attached to
 * an answer changes the files while its box is open. The tests on links compare folder contents or
 * the destination's bytes, since the harm to rule out is a merge emptying or reading its own
 * output.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_status.h"
#include "support/engine_texts.h"
#include "support/same_bytes.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::DanglingLinkText;
using test::Exists;
using test::FolderContents;
using test::kAbortQuestion;
using test::kFirstHeaderFailed;
using test::kFloppy144;
using test::kMergeDone;
using test::kMergeTooLarge;
using test::kPieceHeaderFailed;
using test::kSetupAtime;
using test::kSetupMtime;
using test::kSetupSize;
using test::kSplitDone;
using test::kStop;
using test::MakeDir;
using test::MediumQuestion;
using test::OverwriteQuestion;
using test::PatternBytes;
using test::ReadFileBytes;
using test::SameBytes;
using test::ScriptedJob;
using test::SetFileTimes;
using test::SizesDifferText;
using test::TargetIsInputText;
using test::TempDir;
using test::WriteFileBytes;

// Each test gets a new fixture and so its own folders. Unlike a batch merge, nothing has to be
// parsed beforehand: the engine reads the description itself.
class MergeFromHeaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir / "pieces");
        MakeDir(dir / "dest");
    }

    std::string Pieces(const std::string& strName = "") const {
        return dir / ("pieces/" + strName);
    }
    std::string Dest(const std::string& strName = "") const { return dir / ("dest/" + strName); }

    // Splits a file of pattern bytes with headers into the pieces folder; the source stays in
    // dir/src. With NamingScheme 3 each piece is moved to its own "medium" dir/m<k> as the
    // split asks to replace the piece before it.
    std::string SplitSource(const std::string& strName, std::size_t nSize, int nScheme = 0,
                            int nPreset = 1) {
        MakeDir(dir / "src");
        const std::string strSource = dir / ("src/" + strName);
        // The source keeps its normal mode, so a test that calls this in a loop can write it
        // again.
        WriteFileBytes(strSource, PatternBytes(nSize, 4));
        SetFileTimes(strSource, kSetupMtime, kSetupAtime);
        ScriptedJob split;
        // No batch file is made, so the pieces folder holds pieces alone and the split has no
        // place to ask for.
        split.options.m_bMakeBatch = 0;
        split.options.m_nNaming = nScheme;
        split.engine.m_strFile = strSource;
        split.engine.m_strFolder = Pieces();
        split.engine.m_nSize = nPreset;
        if (nScheme == 3) {
            // One swap for each piece except the last: three pieces give k = 1 and 2. Header bytes
            // are not counted, so the size must be one where they do not add a piece.
            for (int k = 1; k * std::int64_t{kFloppy144} < static_cast<std::int64_t>(nSize); ++k) {
                // The lambda runs during the split, long after the loop has moved on, so k and the
                // name are captured by value. When the question comes, piece k lies in the folder
                // under the source's name.
                split.host.Answer(IDNO, [this, k, strName] {
                    MakeDir(dir / ("m" + std::to_string(k)));
                    fs::rename(Pieces(strName), dir / ("m" + std::to_string(k) + "/" + strName));
                });
                split.host.Answer(IDNO);  // do not stop: the piece is asked for again
            }
        }
        split.host.Answer(IDOK);
        split.engine.SplitFile();
        // Under scheme 3 questions come before the closing box, so just the last text is compared.
        EXPECT_EQ(split.Texts().back(), kSplitDone);
        return strSource;
    }

    void Merge(const std::string& strFirst, const std::string& strFolder) {
        job.engine.m_strFile = strFirst;
        job.engine.m_strFolder = strFolder;
        job.engine.MergeFromHeader();
    }

    // Counts the folder's entries; an iterator made from empty braces is the end of the range. The
    // folder must exist, or the directory iterator throws.
    std::size_t FilesIn(const std::string& strFolder) const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(strFolder), {}));
    }

    TempDir dir;
    ScriptedJob job;
};

TEST_F(MergeFromHeaderTest, SetupExeFromThreePiecesWithTimesAndReadOnly) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    ASSERT_EQ(::chmod(strSource.c_str(), 0444), 0);
    // Reading it for the first split moved its atime.
    SetFileTimes(strSource, kSetupMtime, kSetupAtime);
    // The description was taken before the chmod; split again for the read-only attribute.
    fs::remove_all(Pieces());
    MakeDir(Pieces());
    {
        // Written out here because SplitSource would write the source anew and so would not test
        // the changed mode.
        ScriptedJob split;
        split.options.m_bMakeBatch = 0;
        split.engine.m_strFile = strSource;
        split.engine.m_strFolder = Pieces();
        split.engine.m_nSize = 1;
        split.host.Answer(IDOK);
        split.engine.SplitFile();
    }
    job.host.Answer(IDOK);
    Merge(Pieces("setup001.VRN"), Dest());

    // Before the file is read for the comparison, which moves its access time.
    FileStatus status;
    ASSERT_TRUE(GetStatus(Dest("setup.exe"), status));
    EXPECT_EQ(status.m_mtime, kSetupMtime);
    EXPECT_EQ(status.m_atime, kSetupAtime);
    // Archive bit 0x20 plus read-only bit 0x01, the latter recorded from mode 0444.
    EXPECT_EQ(status.m_attribute, 0x21);
    ASSERT_EQ(job.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "情報");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_OK | MB_ICONINFORMATION);
    // The progress window must be closed before the closing box appears, not just by the end of
    // the merge.
    EXPECT_FALSE(job.host.m_progressOpenAtBox[0]);
    EXPECT_FALSE(job.host.m_progress.IsOpen());
    // The owner window is usable again after the progress window has gone.
    EXPECT_TRUE(job.host.m_progress.m_bOwnerEnabled);
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")), ReadFileBytes(strSource)));

    // The headers take room inside the pieces: 47 bytes in the first, which also holds the name,
    // and 13 in each later one. The remaining count falls by the data alone, so these differences
    // must be used and not the piece size.
    const std::size_t nData1 = kFloppy144 - 47;
    const std::size_t nData2 = kFloppy144 - 13;
    EXPECT_EQ(
        job.host.m_progress.m_statusLines,
        (std::vector<std::string>{
            "結合中！ (1個目)  残り" + std::to_string(kSetupSize) + "ﾊﾞｲﾄ",
            "結合中！ (2個目)  残り" + std::to_string(kSetupSize - nData1) + "ﾊﾞｲﾄ",
            "結合中！ (3個目)  残り" + std::to_string(kSetupSize - nData1 - nData2) + "ﾊﾞｲﾄ"}));
}

TEST_F(MergeFromHeaderTest, RefusalsBeforeAnythingIsCreated) {
    SplitSource("setup.exe", kSetupSize);
    PieceHeader damaged;
    damaged.m_nPiece = 1;
    damaged.m_nScheme = 7;  // names no piece
    damaged.m_strName = "x.bin";
    damaged.m_size = 10;
    {
        // The block closes the file before the merge opens it.
        File file;
        ASSERT_TRUE(file.Open(dir / "scheme7.VRN", File::modeCreate | File::modeWrite));
        ASSERT_TRUE(damaged.WriteTo(file));
    }
    struct Case {
        std::string strFirst;
        std::string strFolder;
        std::string strText;
    };
    // A later piece, a missing file and an unusable scheme give the same text, as in each case no
    // first header can be used. The last case has a good first piece and fails on the folder.
    const std::vector<Case> cases = {
        {Pieces("setup002.VRN"), Dest(), kFirstHeaderFailed},  // not the first piece
        {Pieces("none001.VRN"), Dest(), kFirstHeaderFailed},
        {dir / "scheme7.VRN", Dest(), kFirstHeaderFailed},
        // A folder that is not there is named as missing, not as a disk without free space.
        {Pieces("setup001.VRN"), dir / "nowhere",
         "結合先のフォルダ\n" + dir / "nowhere" + "\nが見つかりません。\n結合先を確認して下さい。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strFirst);
        ScriptedJob one;
        one.host.Answer(IDOK);
        one.engine.m_strFile = c.strFirst;
        one.engine.m_strFolder = c.strFolder;
        one.engine.MergeFromHeader();
        ASSERT_EQ(one.Texts(), std::vector<std::string>{c.strText});
        EXPECT_EQ(one.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(one.host.m_progress.m_nOpenCount, 0);
        // Checked after each case, so a refusal that had already created the destination would be
        // caught.
        EXPECT_EQ(FilesIn(Dest()), 0u);
    }
}

TEST_F(MergeFromHeaderTest, FirstPieceOfTwoGigabytesIsRefused) {
    PieceHeader header;
    header.m_nPiece = 1;
    header.m_strName = "big.bin";
    // The recorded size is small on purpose: the refusal must come from the length of the piece on
    // disk.
    header.m_size = 100;
    {
        File file;
        ASSERT_TRUE(file.Open(Pieces("big001.VRN"), File::modeCreate | File::modeWrite));
        ASSERT_TRUE(header.WriteTo(file));
    }
    // Keeps the header at the start and extends the file to 2147483648 bytes, one past the signed
    // 32-bit maximum.
    ASSERT_EQ(::truncate(Pieces("big001.VRN").c_str(), std::int64_t{1} << 31), 0);
    job.host.Answer(IDOK);
    Merge(Pieces("big001.VRN"), Dest());
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kMergeTooLarge});
    EXPECT_EQ(job.host.m_progress.m_nOpenCount, 0);
    // The first piece is measured before the destination is created, so nothing is left, whereas a
    // later piece of this size would be met after data had been copied.
    EXPECT_EQ(FilesIn(Dest()), 0u);
}

TEST_F(MergeFromHeaderTest, OverwriteQuestion) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    const std::string strQuestion = OverwriteQuestion(Dest("setup.exe"));
    WriteFileBytes(Dest("setup.exe"), "old");
    // No is the last answer needed: the merge ends without a further box and leaves the old file
    // as it was.
    job.host.Answer(IDNO);
    Merge(Pieces("setup001.VRN"), Dest());
    ASSERT_EQ(job.Texts(), std::vector<std::string>{strQuestion});  // no question follows
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "確認");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(ReadFileBytes(Dest("setup.exe")), "old");
    EXPECT_EQ(job.host.m_progress.m_nOpenCount, 0);

    // A new job, since the first one's recorded box would otherwise stand before the two expected
    // here.
    ScriptedJob yes;
    yes.host.Answer(IDYES);
    yes.host.Answer(IDOK);
    yes.engine.m_strFile = Pieces("setup001.VRN");
    yes.engine.m_strFolder = Dest();
    yes.engine.MergeFromHeader();
    EXPECT_EQ(yes.Texts(), (std::vector<std::string>{strQuestion, kMergeDone}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")), ReadFileBytes(strSource)));
}

TEST_F(MergeFromHeaderTest, MissingPieceTwoOkAfterItAppears) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    fs::rename(Pieces("setup002.VRN"), dir / "setup002.VRN");
    // The first OK comes while the piece is still away, so the same question returns; the second
    // puts the piece back before the engine tries again.
    job.host.Answer(IDOK);
    job.host.Answer(IDOK, [&] { fs::rename(dir / "setup002.VRN", Pieces("setup002.VRN")); });
    job.host.Answer(IDOK);
    Merge(Pieces("setup001.VRN"), Dest());
    const std::string strMedium = MediumQuestion(Pieces("setup002.VRN"));
    ASSERT_EQ(job.Texts(), (std::vector<std::string>{strMedium, strMedium, kMergeDone}));
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "情報");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_OKCANCEL | MB_ICONINFORMATION);
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")), ReadFileBytes(strSource)));
    // Piece 2's status line was shown before every attempt.
    EXPECT_EQ(job.host.m_progress.m_statusLines.size(), 5u);
}

TEST_F(MergeFromHeaderTest, MissingPieceTwoCancelNoAsksAgainCancelYesKeepsPieceOne) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    fs::remove(Pieces("setup002.VRN"));
    // Cancel alone does not stop the merge. It takes Yes at the abort question, and No goes back
    // to the same piece.
    job.host.Answer(IDCANCEL);
    job.host.Answer(IDNO);
    job.host.Answer(IDCANCEL);
    job.host.Answer(IDYES);
    Merge(Pieces("setup001.VRN"), Dest());
    const std::string strMedium = MediumQuestion(Pieces("setup002.VRN"));
    EXPECT_EQ(job.Texts(),
              (std::vector<std::string>{strMedium, kAbortQuestion, strMedium, kAbortQuestion}));
    // The data of piece 1 is its full size less the 47-byte header; it stays in the destination
    // after the stop.
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")),
                          ReadFileBytes(strSource).substr(0, kFloppy144 - 47)));
    // Stopped: the recorded times are not set.
    FileStatus status;
    ASSERT_TRUE(GetStatus(Dest("setup.exe"), status));
    EXPECT_NE(status.m_mtime, kSetupMtime);
}

TEST_F(MergeFromHeaderTest, WrongPieceUnderUnchangedNamesAsksForTheRightMedium) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize, 3);
    // m1 and m2 hold pieces 1 and 2; piece 3 stayed in the pieces folder.
    const std::string strDrive = dir / "drive";
    MakeDir(strDrive);
    // Plays putting a medium into the one drive. The pieces share a file name, so each load must
    // replace the one before it.
    auto load = [&](const std::string& strMedium) {
        fs::copy_file(strMedium + "/setup.exe", strDrive + "/setup.exe",
                      fs::copy_options::overwrite_existing);
    };
    load(dir / "m1");
    // After piece 1 the drive still holds m1, which raises the first box. Piece 3 is then wrong
    // for 2, m2 is right, and m2 is wrong again when 3 is due: three boxes before the closing one.
    job.host.Answer(IDOK, [&] { load(Pieces()); });  // piece 3 where 2 is asked for
    job.host.Answer(IDOK, [&] { load(dir / "m2"); });
    job.host.Answer(IDOK, [&] { load(Pieces()); });
    job.host.Answer(IDOK);
    Merge(strDrive + "/setup.exe", Dest());
    // A file is present each time, so the complaint is about its header and not the question for a
    // missing piece.
    ASSERT_EQ(job.Texts(), (std::vector<std::string>{kPieceHeaderFailed, kPieceHeaderFailed,
                                                     kPieceHeaderFailed, kMergeDone}));
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_OKCANCEL | MB_ICONHAND);
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")), ReadFileBytes(strSource)));
}

TEST_F(MergeFromHeaderTest, WrongPieceCancelNoAsksAgainCancelYesStops) {
    SplitSource("setup.exe", kSetupSize);
    // Piece 3 under the name of piece 2: the name fits, so the number in the header has to give it
    // away.
    fs::copy_file(Pieces("setup003.VRN"), Pieces("setup002.VRN"),
                  fs::copy_options::overwrite_existing);
    job.host.Answer(IDCANCEL);
    job.host.Answer(IDNO);
    job.host.Answer(IDCANCEL);
    job.host.Answer(IDYES);
    Merge(Pieces("setup001.VRN"), Dest());
    EXPECT_EQ(job.Texts(), (std::vector<std::string>{kPieceHeaderFailed, kAbortQuestion,
                                                     kPieceHeaderFailed, kAbortQuestion}));
    // Both attempts were for piece 2.
    const auto& lines = job.host.m_progress.m_statusLines;
    // Piece 1 has one line and the two attempts at piece 2 have one each; the size is asserted
    // because the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], lines[2]);
    EXPECT_NE(lines[2].find("(2個目)"), std::string::npos);
}

TEST_F(MergeFromHeaderTest, NeverTruncatesOneOfItsOwnPieces) {
    struct Case {
        std::string strName;
        int nScheme;
        std::string strFirst;   // the piece the merge starts from
        std::string strTarget;  // the destination, a piece itself
        bool bTargetOnAnotherMedium;
        int nPreset;
    };
    const std::vector<Case> cases = {
        // Unchanged names, merged into the pieces' folder: piece 1 is the destination.
        {"setup.exe", 3, "setup.exe", "setup.exe", false, 0},
        // data.002 under "name.number": its piece 2 bears its name.
        {"data.002", 2, "data.001", "data.002", false, 3},
        {"data.002", 2, "data.001", "data.002", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName + (c.bTargetOnAnotherMedium ? " elsewhere" : ""));
        fs::remove_all(Pieces());
        MakeDir(Pieces());
        ScriptedJob split;
        split.options.m_bMakeBatch = 0;
        split.options.m_nNaming = c.nScheme;
        MakeDir(dir / "src");
        const std::string strSource = dir / ("src/" + c.strName);
        WriteFileBytes(strSource, PatternBytes(kFloppy144, 8));
        split.engine.m_strFile = strSource;
        split.engine.m_strFolder = Pieces();
        split.engine.m_nSize = c.nPreset;
        split.host.Answer(IDOK);
        split.engine.SplitFile();
        ASSERT_EQ(split.Texts().back(), kSplitDone);
        // With the target gone there is no file to compare with, so the refusal must follow from
        // the piece's name. Otherwise the merge would create a file where piece 2 belongs.
        if (c.bTargetOnAnotherMedium) {
            fs::remove(Pieces(c.strTarget));
        }
        const auto before = FolderContents(Pieces());

        ScriptedJob one;
        one.host.Answer(IDOK);
        one.engine.m_strFile = Pieces(c.strFirst);
        // Merging into the pieces' own folder is what makes the names meet.
        one.engine.m_strFolder = Pieces();
        one.engine.MergeFromHeader();
        ASSERT_EQ(one.Texts(), std::vector<std::string>{TargetIsInputText(Pieces(c.strTarget))});
        EXPECT_EQ(one.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(one.host.m_progress.m_nOpenCount, 0);
        // Catches a piece that was emptied as well as a destination that was newly created.
        EXPECT_EQ(FolderContents(Pieces()), before);
    }
}

// A destination that is a hard or symbolic link to a piece the merge has not read yet, or a
// piece that links to the destination, is refused before the destination is opened: no piece
// is emptied, whether the pieces before it are there or not.
TEST_F(MergeFromHeaderTest, DestinationLinkedToAPieceEmptiesNothing) {
    // Who links to whom matters: in the last kind the piece's real bytes lie at the destination
    // and its name in the pieces folder is just a link.
    enum class Link { HardToPiece, SymbolicToPiece, PieceIsSymbolicToIt };
    struct Case {
        const char* pszTrace;
        Link link;
        std::string strPiece;  // the piece linked with the destination
        bool bPieceTwoElsewhere;
    };
    // The third case leaves a gap before the linked piece, so a check that stopped at the first
    // missing piece would overlook it.
    const std::vector<Case> cases = {
        {"hard link to piece 3", Link::HardToPiece, "data003.VRN", false},
        {"hard link to the first piece", Link::HardToPiece, "data001.VRN", false},
        {"hard link to piece 3, piece 2 elsewhere", Link::HardToPiece, "data003.VRN", true},
        {"symbolic link to piece 2", Link::SymbolicToPiece, "data002.VRN", false},
        {"piece 3 links to the destination", Link::PieceIsSymbolicToIt, "data003.VRN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTrace);
        // Both folders start anew, as links from the case before would collide with the ones made
        // below.
        fs::remove_all(Pieces());
        fs::remove_all(Dest());
        MakeDir(Pieces());
        MakeDir(Dest());
        SplitSource("data.bin", kSetupSize);
        if (c.bPieceTwoElsewhere) {
            fs::remove(Pieces("data002.VRN"));
        }
        switch (c.link) {
            case Link::HardToPiece:
                fs::create_hard_link(Pieces(c.strPiece), Dest("data.bin"));
                break;
            case Link::SymbolicToPiece:
                fs::create_symlink(Pieces(c.strPiece), Dest("data.bin"));
                break;
            case Link::PieceIsSymbolicToIt:
                // The file is moved first and then linked back, so opening the destination for
                // writing would empty piece 3 itself.
                fs::rename(Pieces(c.strPiece), Dest("data.bin"));
                fs::create_symlink(Dest("data.bin"), Pieces(c.strPiece));
                break;
        }
        const auto pieces = FolderContents(Pieces());
        // The destination needs its own snapshot, because in the last case it holds the only copy
        // of the piece.
        const auto dest = FolderContents(Dest());

        ScriptedJob one;
        // If the overwrite question came first, this Yes would let the merge go on; the single
        // expected text shows that the refusal precedes it.
        one.host.Answer(IDYES);
        one.host.Answer(IDOK);
        one.engine.m_strFile = Pieces("data001.VRN");
        one.engine.m_strFolder = Dest();
        one.engine.MergeFromHeader();
        ASSERT_EQ(one.Texts(), std::vector<std::string>{TargetIsInputText(Dest("data.bin"))});
        EXPECT_EQ(one.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(one.host.m_progress.m_nOpenCount, 0);
        EXPECT_EQ(FolderContents(Pieces()), pieces);
        EXPECT_EQ(FolderContents(Dest()), dest);
    }
}

// A piece on a later medium that is the destination itself (a link to it) stops the merge
// before any of its bytes is copied; the destination keeps what it had.
TEST_F(MergeFromHeaderTest, LaterPieceThatIsTheDestinationStopsBeforeItsBytes) {
    for (const bool bHard : {true, false}) {
        SCOPED_TRACE(bHard ? "hard link" : "symbolic link");
        fs::remove_all(Pieces());
        fs::remove_all(Dest());
        MakeDir(Pieces());
        MakeDir(Dest());
        const std::string strSource = SplitSource("data.bin", kSetupSize);
        // Piece 2 is away at the start, so the check made before the destination is opened has no
        // link to find and the engine must compare again when the piece turns up.
        fs::remove(Pieces("data002.VRN"));
        ScriptedJob one;
        // By now the destination exists and holds the data of piece 1, so either kind of link can
        // be made to it.
        one.host.Answer(IDOK, [&] {
            if (bHard) {
                fs::create_hard_link(Dest("data.bin"), Pieces("data002.VRN"));
            } else {
                fs::create_symlink(Dest("data.bin"), Pieces("data002.VRN"));
            }
        });
        one.host.Answer(IDOK);
        one.engine.m_strFile = Pieces("data001.VRN");
        one.engine.m_strFolder = Dest();
        one.engine.MergeFromHeader();
        ASSERT_EQ(one.Texts(), (std::vector<std::string>{MediumQuestion(Pieces("data002.VRN")),
                                                         TargetIsInputText(Dest("data.bin"))}));
        // Index 1, as the medium question was the first box.
        EXPECT_EQ(one.host.m_boxes[1].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(one.host.m_boxes[1].m_nStyle, kStop);
        // The first header is one byte shorter than for setup.exe, 46 instead of 47, because
        // data.bin has one character less.
        const std::size_t nData1 = kFloppy144 - 46;
        EXPECT_TRUE(
            SameBytes(ReadFileBytes(Dest("data.bin")), ReadFileBytes(strSource).substr(0, nData1)));
    }
}

// A destination name that is a symbolic link pointing nowhere is refused, naming it; a link to
// a file that exists keeps the overwrite question and the merge writes that file.
TEST_F(MergeFromHeaderTest, DanglingLinkAtTheDestinationIsNeverWrittenThrough) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    MakeDir(dir / "elsewhere");
    const std::string strPlanted = dir / "elsewhere/planted";
    fs::create_symlink(strPlanted, Dest("setup.exe"));
    job.host.Answer(IDYES);
    job.host.Answer(IDOK);
    Merge(Pieces("setup001.VRN"), Dest());
    // The overwrite question does not appear, although a link already bears the destination's
    // name.
    ASSERT_EQ(job.Texts(), std::vector<std::string>{DanglingLinkText(Dest("setup.exe"))});
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, kStop);
    EXPECT_EQ(job.host.m_progress.m_nOpenCount, 0);
    // Shows that no file was created at the far end of the link.
    EXPECT_FALSE(Exists(strPlanted));

    // The same link now leads to a real file, which alone turns the refusal into the usual
    // question.
    WriteFileBytes(strPlanted, "old");
    ScriptedJob yes;
    yes.host.Answer(IDYES);
    yes.host.Answer(IDOK);
    yes.engine.m_strFile = Pieces("setup001.VRN");
    yes.engine.m_strFolder = Dest();
    yes.engine.MergeFromHeader();
    EXPECT_EQ(yes.Texts(),
              (std::vector<std::string>{OverwriteQuestion(Dest("setup.exe")), kMergeDone}));
    // Read through the target's own path, to show that the merged bytes went there.
    EXPECT_TRUE(SameBytes(ReadFileBytes(strPlanted), ReadFileBytes(strSource)));
}

TEST_F(MergeFromHeaderTest, TruncatedPieceIsNotReportedAsSuccess) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    const auto nPiece3 = fs::file_size(Pieces("setup003.VRN"));
    // The header at the front stays whole, so the piece is accepted and the loss of 100 bytes
    // shows in the final size.
    fs::resize_file(Pieces("setup003.VRN"), nPiece3 - 100);
    job.host.Answer(IDOK);
    Merge(Pieces("setup001.VRN"), Dest());
    ASSERT_EQ(job.Texts(), std::vector<std::string>{SizesDifferText(Dest("setup.exe"))});
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, kStop);
    EXPECT_EQ(fs::file_size(Dest("setup.exe")), kSetupSize - 100);  // kept
    FileStatus status;
    ASSERT_TRUE(GetStatus(Dest("setup.exe"), status));
    // The recorded time is given to a complete file, so one that came out short keeps the time of
    // its writing.
    EXPECT_NE(status.m_mtime, kSetupMtime);
}

TEST_F(MergeFromHeaderTest, HeaderFlagOffAtMergeTimeGivesTheSameFile) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    // The option does not decide how pieces are read: those made with headers still have them
    // stripped.
    job.options.m_bHeader = 0;
    job.host.Answer(IDOK);
    Merge(Pieces("setup001.VRN"), Dest());
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")), ReadFileBytes(strSource)));
}

TEST_F(MergeFromHeaderTest, RenamedSinglePieceIsAskedForByItsDerivedName) {
    SplitSource("data.bin", 5000, 0, 0);
    // The header is read from the renamed file, but the data is then sought under the name built
    // from that header, data001.VRN, which no longer exists.
    fs::rename(Pieces("data001.VRN"), Pieces("renamed.VRN"));
    // Two OKs bring the question back twice; Cancel and Yes then end it, since one missing piece
    // would otherwise be asked for without end.
    job.host.Answer(IDOK);
    job.host.Answer(IDOK);
    job.host.Answer(IDCANCEL);
    job.host.Answer(IDYES);
    Merge(Pieces("renamed.VRN"), Dest());
    const std::string strMedium = MediumQuestion(Pieces("data001.VRN"));
    EXPECT_EQ(job.Texts(),
              (std::vector<std::string>{strMedium, strMedium, strMedium, kAbortQuestion}));
}

TEST_F(MergeFromHeaderTest, RecordedSizeOfZeroNeitherDividesNorReportsSuccess) {
    PieceHeader header;
    header.m_nPiece = 1;
    header.m_strName = "zero.bin";
    header.m_size = 0;
    // Marks the piece as the last one, so the merge does not look for a second.
    header.m_bContinued = 0;
    {
        File file;
        ASSERT_TRUE(file.Open(Pieces("zero001.VRN"), File::modeCreate | File::modeWrite));
        ASSERT_TRUE(header.WriteTo(file));
        // These 9 bytes against a recorded size of 0 make the final comparison fail.
        file.Write("some data", 9);
    }
    job.host.Answer(IDOK);
    Merge(Pieces("zero001.VRN"), Dest());
    ASSERT_EQ(job.host.m_boxes.size(), 1u);
    EXPECT_NE(job.host.m_boxes[0].m_strText.find("一致しません"), std::string::npos);
    // The position is a share of the recorded size, which is 0 here; each value reported must
    // still lie from 0 to 100.
    for (int nPos : job.host.m_progress.m_positions) {
        EXPECT_GE(nPos, 0);
        EXPECT_LE(nPos, 100);
    }
    // The copied data is kept although the sizes disagree.
    EXPECT_EQ(ReadFileBytes(Dest("zero.bin")), "some data");
}

}  // namespace
}  // namespace vrn
