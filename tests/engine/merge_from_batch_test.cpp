/*
 * Runs the engine's merge from a batch file on real files in a temporary folder and checks the
 * boxes it shows, its progress lines and the bytes left on disk. SplitSource makes the pieces and
 * Merge.bat with the engine's own split, ReadBatch turns the batch file into a description, and
 * Merge passes that to MergeFromBatch. Answers to boxes are queued before the merge starts,
 * because it runs to its end in one call; an action queued with an answer plays what the user does
 * while that box is open. Tests that merge more than once use a fresh ScriptedJob for each run, so
 * recorded boxes do not mix.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "merge/merge_batch_reader.h"
#include "merge/merge_batch_text.h"
#include "pieces/path_parts.h"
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
using test::kFloppy144;
using test::kMergeDone;
using test::kMergeInfoFailed;
using test::kMergeTooLarge;
using test::kSetupAtime;
using test::kSetupMtime;
using test::kSetupSize;
using test::kSplitDone;
using test::kStop;
using test::MakeDir;
using test::MediumQuestion;
using test::PatternBytes;
using test::ReadFileBytes;
using test::SameBytes;
using test::ScriptedJob;
using test::SetFileTimes;
using test::SizesDifferText;
using test::TargetIsInputText;
using test::TempDir;
using test::WriteFileBytes;

// GoogleTest builds a new fixture object for each test, so each one starts with its own empty
// pieces and destination folders.
class MergeFromBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The batch file carries local times; one fixed zone keeps them exact.
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
        MakeDir(Pieces());
        MakeDir(Dest());
    }

    // Without a name this gives the folder itself, which is how the engine's m_strFolder is
    // filled.
    std::string Pieces(const std::string& strName = "") const {
        return dir / ("pieces/" + strName);
    }
    std::string Dest(const std::string& strName = "") const { return dir / ("dest/" + strName); }

    // Splits into the pieces folder with the merge batch file Merge.bat beside the pieces.
    std::string SplitSource(const std::string& strName, std::size_t nSize, bool bHeader = false,
                            int nPreset = 1) {
        MakeDir(dir / "src");
        const std::string strSource = dir / ("src/" + strName);
        // Seed 12 fixes the contents; a test that needs recognisably different bytes must pass
        // another seed.
        WriteFileBytes(strSource, PatternBytes(nSize, 12));
        ::chmod(strSource.c_str(), 0444);
        // The times are set after the write, which would otherwise move them; the split records
        // them and the merge has to give them back.
        SetFileTimes(strSource, kSetupMtime, kSetupAtime);
        ScriptedJob split;
        split.options.m_bHeader = bHeader ? 1 : 0;
        // The host's prepared reply to the question where to save the batch file. It must lie in
        // the pieces folder, because the merge looks for the pieces beside it.
        split.host.m_saveChoice = SaveFileChoice{Pieces("Merge.bat"), "Merge.bat"};
        split.engine.m_strFile = strSource;
        split.engine.m_strFolder = Pieces();
        split.engine.m_nSize = nPreset;
        split.host.Answer(IDOK);
        split.engine.SplitFile();
        // The whole list is compared, so an extra question during the split fails here and not
        // later in a merge that would be harder to explain.
        EXPECT_EQ(split.Texts(), std::vector<std::string>{kSplitDone});
        return strSource;
    }

    // Parses a batch file into the description that MergeFromBatch takes. The expectation on Open
    // does not end the function, so a missing file shows up as a failure here first.
    MergeBatch ReadBatch(const std::string& strBatch) {
        File file;
        EXPECT_TRUE(file.Open(strBatch, File::modeRead | File::shareDenyWrite));
        TextLineReader reader(file);
        std::string strLine;
        // ReadMergeBatch continues from wherever the reader stands, here the third line; dropping
        // one of these two reads would hand it the wrong start.
        reader.ReadString(strLine);
        reader.ReadString(strLine);
        return ReadMergeBatch(reader);
    }

    // The batch file is read completely before the engine gets it. Its path still goes into
    // m_strFile, since the folder of the pieces is taken from there.
    void Merge(const std::string& strBatch, const std::string& strFolder) {
        const MergeBatch batch = ReadBatch(strBatch);
        job.engine.m_strFile = strBatch;
        job.engine.m_strFolder = strFolder;
        job.engine.MergeFromBatch(batch);
    }

    TempDir dir;
    // The job for a test's single merge; its answers must be queued before Merge is called.
    ScriptedJob job;
};

TEST_F(MergeFromBatchTest, ThreePlainPiecesOfSetupExe) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    job.host.Answer(IDOK);
    Merge(Pieces("Merge.bat"), Dest());
    // An ASSERT, because the lines below index m_boxes[0], which must exist.
    ASSERT_EQ(job.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "情報");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_OK | MB_ICONINFORMATION);
    EXPECT_FALSE(job.host.m_progress.IsOpen());
    FileStatus status;
    // The status is taken before the contents are compared, as reading the file can move its
    // access time.
    ASSERT_TRUE(GetStatus(Dest("setup.exe"), status));
    EXPECT_EQ(status.m_mtime, kSetupMtime);
    EXPECT_EQ(status.m_atime, kSetupAtime);
    // 0x20 is the archive bit and 0x01 the read-only bit, which comes from the source's mode 0444.
    EXPECT_EQ(status.m_attribute, 0x21);
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")), ReadFileBytes(strSource)));
    // Each line shows what is left before its piece is copied. Plain pieces carry no header, so
    // piece 3 starts with the total less exactly two full pieces.
    EXPECT_EQ(
        job.host.m_progress.m_statusLines,
        (std::vector<std::string>{
            "結合中！ (1個目)  残り" + std::to_string(kSetupSize) + "ﾊﾞｲﾄ",
            "結合中！ (2個目)  残り" + std::to_string(kSetupSize - kFloppy144) + "ﾊﾞｲﾄ",
            "結合中！ (3個目)  残り" + std::to_string(kSetupSize - 2 * kFloppy144) + "ﾊﾞｲﾄ"}));
}

TEST_F(MergeFromBatchTest, PiecesComeFromBesideTheBatchFileWhateverTheDestination) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    // Decoys of the same names in the destination and in the current folder.
    for (const char* pszName : {"setup001.VRN", "setup002.VRN", "setup003.VRN"}) {
        WriteFileBytes(Dest(pszName), "decoy");
    }
    const fs::path former = fs::current_path();
    // With the destination as current folder, one set of decoys covers both wrong places to look.
    fs::current_path(Dest());
    job.host.Answer(IDOK);
    Merge(Pieces("Merge.bat"), Dest());
    // The current folder belongs to the whole process, so it is put back before the checks.
    fs::current_path(former);
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")), ReadFileBytes(strSource)));
}

TEST_F(MergeFromBatchTest, HandEditedCopyLinesDoNotMatter) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    std::string strBatch = ReadFileBytes(Pieces("Merge.bat"));
    for (std::size_t n = strBatch.find("setup002.VRN"); n != std::string::npos;
         n = strBatch.find("setup002.VRN")) {
        // Both names have 12 characters, so nothing else in the file shifts. The new name does not
        // contain the old one, which lets the loop end.
        strBatch.replace(n, 12, "other002.VRN");
    }
    WriteFileBytes(Pieces("Merge.bat"), strBatch);
    job.host.Answer(IDOK);
    Merge(Pieces("Merge.bat"), Dest());
    // No other002.VRN exists, so a merge that followed the copy lines would ask for a medium. The
    // single closing box shows that the names come from the description.
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")), ReadFileBytes(strSource)));
}

TEST_F(MergeFromBatchTest, MissingOnlyPieceIsAskedForUntilTheStopIsConfirmed) {
    // With preset 0 the 5000 bytes stay in one piece, so the piece removed next is the whole set.
    SplitSource("data.bin", 5000, false, 0);
    fs::remove(Pieces("data001.VRN"));
    // OK twice asks for the same piece again. Cancel leads to the abort question; No returns to
    // the medium question, and the second Cancel followed by Yes ends the merge, six boxes in all.
    job.host.Answer(IDOK);
    job.host.Answer(IDOK);
    job.host.Answer(IDCANCEL);
    job.host.Answer(IDNO);
    job.host.Answer(IDCANCEL);
    job.host.Answer(IDYES);
    Merge(Pieces("Merge.bat"), Dest());
    const std::string strMedium = MediumQuestion(Pieces("data001.VRN"));
    EXPECT_EQ(job.Texts(), (std::vector<std::string>{strMedium, strMedium, strMedium,
                                                     kAbortQuestion, strMedium, kAbortQuestion}));
    EXPECT_EQ(job.host.m_boxes[0].m_strCaption, "情報");
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, MB_OKCANCEL | MB_ICONINFORMATION);
    // The destination is created before the first piece is opened, so a stopped merge leaves an
    // empty file.
    EXPECT_EQ(fs::file_size(Dest("data.bin")), 0u);
}

TEST_F(MergeFromBatchTest, WrongContentOfTheRightSizeIsCopiedWithoutComplaint) {
    SplitSource("setup.exe", kSetupSize);
    // Same length as the real piece 2 but seed 99 instead of 12. Plain pieces are checked by total
    // size, not by content.
    WriteFileBytes(Pieces("setup002.VRN"), PatternBytes(kFloppy144, 99));
    job.host.Answer(IDOK);
    Merge(Pieces("Merge.bat"), Dest());
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")).substr(kFloppy144, kFloppy144),
                          PatternBytes(kFloppy144, 99)));
}

TEST_F(MergeFromBatchTest, PiecesWithHeadersAreNotReportedAsSuccess) {
    // The batch file of plain pieces, then pieces with headers in their place.
    SplitSource("setup.exe", kSetupSize);
    // The first split left the source read-only, so it is removed before the second split writes
    // it again.
    fs::remove_all(dir / "src");
    for (const char* pszPiece : {"setup001.VRN", "setup002.VRN", "setup003.VRN"}) {
        fs::remove(Pieces(pszPiece));
    }
    SplitSource("setup.exe", kSetupSize, true);
    job.host.Answer(IDOK);
    Merge(Pieces("Merge.bat"), Dest());
    ASSERT_EQ(job.Texts(), std::vector<std::string>{SizesDifferText(Dest("setup.exe"))});
    EXPECT_EQ(job.host.m_boxes[0].m_nStyle, kStop);
    // The batch merge copies each piece whole, headers included: 47 bytes from the first piece and
    // 13 from each of the other two. The total then misses the recorded size.
    EXPECT_EQ(fs::file_size(Dest("setup.exe")), kSetupSize + 47 + 13 + 13);  // kept
}

TEST_F(MergeFromBatchTest, NoDescriptionOrADamagedOneIsRefused) {
    // The common base of the three cases. A header of the same shape paired with 1 gets past this
    // check in NeverTruncatesTheBatchFileOrAPiece, so each case here fails by its one change.
    PieceHeader bad;
    bad.m_nPiece = 1;
    bad.m_strName = "x.bin";
    bad.m_size = 10;
    PieceHeader scheme = bad;
    scheme.m_nScheme = 4;
    PieceHeader name = bad;
    // A name with a folder part would put the merged file outside the chosen destination.
    name.m_strName = "../x.bin";
    for (const MergeBatch& headers :
         {MergeBatch{bad, 0}, MergeBatch{scheme, 1}, MergeBatch{name, 1}}) {
        ScriptedJob one;
        one.host.Answer(IDOK);
        // No Merge.bat is written in this test, so the refusal can rest on the description alone.
        one.engine.m_strFile = Pieces("Merge.bat");
        one.engine.m_strFolder = Dest();
        one.engine.MergeFromBatch(headers);
        EXPECT_EQ(one.Texts(), std::vector<std::string>{kMergeInfoFailed});
        EXPECT_EQ(one.host.m_progress.m_nOpenCount, 0);
    }
    EXPECT_TRUE(fs::is_empty(Dest()));
}

// A destination that is not there is named as a missing folder, not as a disk without free
// space.
TEST_F(MergeFromBatchTest, MissingDestinationFolderIsNamed) {
    SplitSource("setup.exe", kSetupSize);
    // The second folder lacks its parent too; the message still has to name the full path as it
    // was given.
    for (const std::string& strFolder : {dir / "nowhere", dir / "nowhere/deeper"}) {
        SCOPED_TRACE(strFolder);
        ScriptedJob one;
        one.host.Answer(IDOK);
        one.engine.m_strFile = Pieces("Merge.bat");
        one.engine.m_strFolder = strFolder;
        one.engine.MergeFromBatch(ReadBatch(Pieces("Merge.bat")));
        ASSERT_EQ(one.Texts(), std::vector<std::string>{"結合先のフォルダ\n" + strFolder +
                                                        "\nが見つかりません。\n結合先を確認して"
                                                        "下さい。"});
        EXPECT_EQ(one.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(one.host.m_progress.m_nOpenCount, 0);
    }
    // A refused merge must not create the folder it missed.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(MergeFromBatchTest, NeverTruncatesTheBatchFileOrAPiece) {
    // Unchanged names merged into the batch file's folder: piece 1 is the destination.
    SplitSource("setup.exe", 5000, false, 0);
    std::string strBatch = ReadFileBytes(Pieces("Merge.bat"));
    // Changes the naming scheme from 0 to 3, under which a piece bears the file's own name. The
    // search text is 9 characters long, line ends included.
    strBatch.replace(strBatch.find("\r\nrem 0\r\n"), 9, "\r\nrem 3\r\n");
    WriteFileBytes(Pieces("Merge.bat"), strBatch);
    WriteFileBytes(Pieces("setup.exe"), "piece one");
    // A description whose file is called Merge.bat, merged beside its own batch file.
    PieceHeader self;
    self.m_nPiece = 1;
    self.m_strName = "Merge.bat";
    self.m_size = 10;
    struct Case {
        MergeBatch headers;
        std::string strTarget;
    };
    const std::vector<Case> cases = {
        {ReadBatch(Pieces("Merge.bat")), Pieces("setup.exe")},
        {{self, 1}, Pieces("Merge.bat")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strTarget);
        ScriptedJob one;
        one.host.Answer(IDOK);
        one.engine.m_strFile = Pieces("Merge.bat");
        one.engine.m_strFolder = Pieces();
        one.engine.MergeFromBatch(c.headers);
        // The refusal comes first: piece one has 9 bytes against 5000 recorded, yet no size
        // message appears.
        EXPECT_EQ(one.Texts(), std::vector<std::string>{TargetIsInputText(c.strTarget)});
        EXPECT_EQ(one.host.m_progress.m_nOpenCount, 0);
    }
    // Compared with the edited text, which is what the merge was given.
    EXPECT_EQ(ReadFileBytes(Pieces("Merge.bat")), strBatch);
    EXPECT_EQ(ReadFileBytes(Pieces("setup.exe")), "piece one");
}

// A destination that is a hard or symbolic link to a piece of the set or to the batch file is
// refused before it is opened; a file beyond the set's count is no piece of it.
TEST_F(MergeFromBatchTest, DestinationLinkedToAPieceOrTheBatchFileEmptiesNothing) {
    struct Case {
        std::string strLinked;  // in the pieces' folder
        bool bSymbolic;
        bool bPieceTwoElsewhere;
        bool bRefused;
    };
    // Setup.exe makes three pieces, so setup004.VRN lies outside the set and is the one case that
    // may go on. The second case has a gap at piece 2, which must not hide the link to piece 3.
    const std::vector<Case> cases = {
        {"setup003.VRN", false, false, true}, {"setup003.VRN", false, true, true},
        {"setup002.VRN", true, false, true},  {"Merge.bat", false, false, true},
        {"Merge.bat", true, false, true},     {"setup004.VRN", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strLinked + (c.bSymbolic ? " symbolic" : " hard") +
                     (c.bPieceTwoElsewhere ? ", piece 2 elsewhere" : ""));
        // Both folders are rebuilt for each case, since a link or a merged file from the case
        // before would change the outcome.
        fs::remove_all(Pieces());
        fs::remove_all(Dest());
        MakeDir(Pieces());
        MakeDir(Dest());
        const std::string strSource = SplitSource("setup.exe", kSetupSize);
        if (c.bPieceTwoElsewhere) {
            fs::remove(Pieces("setup002.VRN"));
        }
        if (!Exists(Pieces(c.strLinked))) {
            WriteFileBytes(Pieces(c.strLinked), "not a piece of this set");
        }
        if (c.bSymbolic) {
            fs::create_symlink(Pieces(c.strLinked), Dest("setup.exe"));
        } else {
            fs::create_hard_link(Pieces(c.strLinked), Dest("setup.exe"));
        }
        // Taken after linking and before the merge, so that an emptied piece or batch file shows
        // as a difference.
        const auto pieces = FolderContents(Pieces());

        ScriptedJob one;
        // Yes is meant for the overwrite question and OK for the closing box. In a refused case
        // the error box takes the Yes and the second answer stays unused.
        one.host.Answer(IDYES);
        one.host.Answer(IDOK);
        const MergeBatch headers = ReadBatch(Pieces("Merge.bat"));
        one.engine.m_strFile = Pieces("Merge.bat");
        one.engine.m_strFolder = Dest();
        one.engine.MergeFromBatch(headers);
        if (!c.bRefused) {
            EXPECT_EQ(one.Texts(), (std::vector<std::string>{
                                       test::OverwriteQuestion(Dest("setup.exe")), kMergeDone}));
            EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")), ReadFileBytes(strSource)));
            continue;
        }
        ASSERT_EQ(one.Texts(), std::vector<std::string>{TargetIsInputText(Dest("setup.exe"))});
        EXPECT_EQ(one.host.m_boxes[0].m_nStyle, kStop);
        EXPECT_EQ(one.host.m_progress.m_nOpenCount, 0);
        EXPECT_EQ(FolderContents(Pieces()), pieces);
    }
}

// A later piece that turns out to be the destination stops the merge before its bytes; a
// dangling link at the destination's name is refused, naming it.
TEST_F(MergeFromBatchTest, NeverWritesThroughALinkIntoItsOwnInput) {
    const std::string strSource = SplitSource("setup.exe", kSetupSize);
    fs::rename(Pieces("setup003.VRN"), dir / "setup003.VRN");
    // Pieces 1 and 2 are already copied when this box appears. The link makes the piece asked for
    // the same file as the output, so copying it would read back what the merge itself wrote.
    job.host.Answer(IDOK, [&] { fs::create_symlink(Dest("setup.exe"), Pieces("setup003.VRN")); });
    job.host.Answer(IDOK);
    Merge(Pieces("Merge.bat"), Dest());
    ASSERT_EQ(job.Texts(), (std::vector<std::string>{MediumQuestion(Pieces("setup003.VRN")),
                                                     TargetIsInputText(Dest("setup.exe"))}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("setup.exe")),
                          ReadFileBytes(strSource).substr(0, 2 * kFloppy144)));

    fs::remove(Dest("setup.exe"));
    // This removes the link and not its target; the real piece 3 then returns, so the second half
    // starts with a full set.
    fs::remove(Pieces("setup003.VRN"));
    fs::rename(dir / "setup003.VRN", Pieces("setup003.VRN"));
    const std::string strPlanted = dir / "planted";
    fs::create_symlink(strPlanted, Dest("setup.exe"));
    ScriptedJob dangling;
    dangling.host.Answer(IDYES);
    dangling.host.Answer(IDOK);
    const MergeBatch headers = ReadBatch(Pieces("Merge.bat"));
    dangling.engine.m_strFile = Pieces("Merge.bat");
    dangling.engine.m_strFolder = Dest();
    dangling.engine.MergeFromBatch(headers);
    ASSERT_EQ(dangling.Texts(), std::vector<std::string>{DanglingLinkText(Dest("setup.exe"))});
    EXPECT_EQ(dangling.host.m_boxes[0].m_nStyle, kStop);
    EXPECT_EQ(dangling.host.m_progress.m_nOpenCount, 0);
    // Opening the destination for creation would have followed the link and made this file.
    EXPECT_FALSE(Exists(strPlanted));
}

TEST_F(MergeFromBatchTest, PieceOfTwoGigabytesIsRefused) {
    SplitSource("setup.exe", kSetupSize);
    // Extends the piece to 2147483648 bytes, one more than a signed 32-bit number holds. The
    // 64-bit constant keeps the shift itself from overflowing.
    ASSERT_EQ(::truncate(Pieces("setup002.VRN").c_str(), std::int64_t{1} << 31), 0);
    job.host.Answer(IDOK);
    Merge(Pieces("Merge.bat"), Dest());
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kMergeTooLarge});
    // Piece 1 was copied before piece 2 was measured, so its bytes remain.
    EXPECT_EQ(fs::file_size(Dest("setup.exe")), static_cast<std::uintmax_t>(kFloppy144));
}

// A folder in memory where there is one: a medium that takes a hundred thousand files at once.
std::unique_ptr<TempDir> TempDirInMemory() {
    const char* pszOld = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer that getenv returned; afterwards that
    // pointer is compared with null and no longer read.
    const std::string strOld = pszOld != nullptr ? pszOld : "";
    if (fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0) {
        ::setenv("TMPDIR", "/dev/shm", 1);
    }
    auto made = std::make_unique<TempDir>();
    // An unset variable is unset again rather than left empty, since the two differ for whoever
    // reads it next.
    if (pszOld != nullptr) {
        ::setenv("TMPDIR", strOld.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    return made;
}

// A batch file as the split writes it for more pieces than any count of media (one byte each, as
// `split --bytes 1 --no-header --batch` makes them) merges back. The pieces are written here: a
// split of that many puts each on its device.
TEST_F(MergeFromBatchTest, MorePiecesThanAHundredThousandMergeBack) {
    constexpr std::size_t kPieces = 100003;
    const std::unique_ptr<TempDir> memory = TempDirInMemory();
    const std::string strPieces = *memory / "pieces";
    MakeDir(strPieces);
    MakeDir(*memory / "dest");
    const std::string strBytes = PatternBytes(kPieces, 7);
    PieceHeader header;
    header.m_nScheme = 2;
    header.m_strName = "tiny.bin";
    header.m_size = static_cast<std::int64_t>(kPieces);
    header.m_mtime = kSetupMtime;
    header.m_atime = kSetupAtime;
    header.m_attribute = 0x20;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kPieces; ++i) {
        // Numbers start at 1, so piece i + 1 holds byte i. After the loop the header still carries
        // the last number, 100003, and goes to MakeMergeBatchText like that.
        header.m_nPiece = static_cast<int>(i + 1);
        // The names go into the batch file without a folder, in piece order.
        names.push_back(ExtractPathPart(header.MakePieceName(""), PART_FNAME | PART_EXT));
        WriteFileBytes(JoinPath(strPieces, names.back()), strBytes.substr(i, 1));
    }
    const std::optional<std::string> batch = MakeMergeBatchText(header, names, "Merge.bat");
    ASSERT_TRUE(batch.has_value());
    WriteFileBytes(JoinPath(strPieces, "Merge.bat"), *batch);
    job.host.Answer(IDOK);
    Merge(JoinPath(strPieces, "Merge.bat"), *memory / "dest");
    EXPECT_EQ(job.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_TRUE(SameBytes(ReadFileBytes(*memory / "dest/tiny.bin"), strBytes));
}

}  // namespace
}  // namespace vrn
