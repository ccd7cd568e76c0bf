// Recovery files: written by a split, used by a repair and offered by both merges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/repair_engine.h"
#include "merge/merge_batch_reader.h"
#include "platform/file.h"
#include "recovery/recovery_files.h"
#include "support/engine_texts.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::MakeDir;
using test::PatternBytes;
using test::ReadFileBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

// Four pieces of 720KB, the last one short; 30 % of them makes up for one lost.
constexpr std::size_t kSize = 4 * 730112 - 300000;
// 30 % of kSize is about 786,134 bytes, just over one full piece of 730,112, so the set can
// promise one lost piece. Two full pieces would need 1,460,224.
constexpr const char* kLosableOne =
    "リカバリファイルで、分割したファイルを1個まで失っても元に戻せます。";
// Expected when the set is a single piece: losing it would mean losing everything, which 30 %
// cannot make up for, so only partial damage is promised.
constexpr const char* kPartsOnly =
    "リカバリファイルで直せるのは分割したファイルの壊れた一部分だけです。";
constexpr unsigned kRepairStyle = MB_YESNO | MB_ICONQUESTION;

// The piece is named by its full path, just as PieceOf builds it. Only the third line differs from
// DamagedQuestion, and that line is how the tests tell the two findings apart.
std::string MissingQuestion(const std::string& strPiece) {
    return "ファイル\n" + strPiece + "\nが見つかりません。\nリカバリファイルで修復しますか？";
}
std::string DamagedQuestion(const std::string& strPiece) {
    return "ファイル\n" + strPiece + "\nは壊れています。\nリカバリファイルで修復しますか？";
}

// XOR with a value other than zero changes the byte whatever it was (0x00 becomes 0x5a) and keeps
// the file's size, so only a look at the content can find the damage. nAt must lie inside the
// file, as it is not checked.
void FlipByte(const std::string& strPath, std::size_t nAt) {
    std::string bytes = ReadFileBytes(strPath);
    bytes[nAt] = static_cast<char>(bytes[nAt] ^ 0x5a);
    WriteFileBytes(strPath, bytes);
}

// Gives bare names without the folder. extension() sees only the last suffix, so the index file
// and the volumes are both taken.
std::vector<std::string> Par2Files(const std::string& strFolder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(strFolder)) {
        if (entry.path().extension() == ".par2") {
            names.push_back(entry.path().filename());
        }
    }
    // A directory is read in no fixed order. Once sorted, data.bin.par2 comes before the
    // data.bin.vol names ('p' before 'v'), so the index is at the front and the first volume at
    // [1]; tests rely on both.
    std::sort(names.begin(), names.end());
    return names;
}

// A split of dir/data.bin into dir/pieces at 720KB; the boxes' texts.
struct SplitSet {
    // Also decides how the set is merged: without headers the split makes Merge.bat instead.
    bool bHeader = true;
    bool bChecksum = true;
    bool bRecovery = true;
    int nPercent = 30;
};

// Only prepares the job. The caller queues the answers and calls OnStart, and may first change a
// setting, as the automatic size test does with m_nSize.
ScriptedJob& Split(ScriptedJob& split, const TempDir& dir, const SplitSet& set) {
    MakeDir(dir / "pieces");
    // Written only when missing, so a second split in the same folder works on the same source.
    // The merge tests compare their output with this same PatternBytes(kSize, 5).
    if (!Exists(dir / "data.bin")) {
        WriteFileBytes(dir / "data.bin", PatternBytes(kSize, 5));
    }
    split.options.m_bHeader = set.bHeader ? 1 : 0;
    // Header and batch file exclude each other here, so each set has just one way to be merged:
    // from its first piece or from Merge.bat.
    split.options.m_bMakeBatch = set.bHeader ? 0 : 1;
    split.options.m_bChecksum = set.bChecksum ? 1 : 0;
    split.options.m_bRecovery = set.bRecovery ? 1 : 0;
    split.options.m_nRecoveryPercent = set.nPercent;
    split.host.m_saveChoice = SaveFileChoice{dir / "pieces/Merge.bat", "Merge.bat"};
    split.engine.m_nOperation = 0;
    split.engine.m_nSize = 3;
    split.engine.m_strFile = dir / "data.bin";
    split.engine.m_strFolder = dir / "pieces";
    return split;
}

// Splits and checks the closing message. A failed ASSERT in here leaves only this helper, not the
// test that called it, so the test's later steps still run. With bRecovery off it makes a plain
// set, which several tests use for comparison.
void SplitWithRecovery(const TempDir& dir, const SplitSet& set = {}) {
    ScriptedJob split;
    Split(split, dir, set);
    split.host.Answer(IDOK);
    split.engine.OnStart();
    ASSERT_EQ(split.Texts().back(), set.bRecovery
                                        ? std::string(test::kSplitDone) + "\n" + kLosableOne
                                        : std::string(test::kSplitDone));
}

// Pads the number to three digits for 1 to 99: 2 gives data002.VRN and 12 would give data012.VRN.
std::string PieceOf(const TempDir& dir, int nPiece) {
    return dir / ("pieces/data" + std::string(nPiece < 10 ? "00" : "0") + std::to_string(nPiece) +
                  ".VRN");
}

TEST(RecoverySplit, WritesTheIndexAndVolumesAfterTheListAndSaysWhatMayBeLost) {
    TempDir dir;
    ScriptedJob split;
    Split(split, dir, {});
    split.host.Answer(IDOK);
    split.engine.OnStart();
    // Comparing the whole list, not just its last text, also proves that no other box was shown on
    // the way.
    ASSERT_EQ(split.Texts(),
              std::vector<std::string>{std::string(test::kSplitDone) + "\n" + kLosableOne});
    EXPECT_EQ(split.engine.Result().m_outcome, JobOutcome::Completed);
    const std::vector<std::string> par2 = Par2Files(dir / "pieces");
    // The index and at least one volume. It is an ASSERT because front() below needs a name to
    // look at.
    ASSERT_GE(par2.size(), 2u);
    EXPECT_EQ(par2.front(), "data.bin.par2");
    // Written after the pieces and the list, each named once.
    const std::vector<std::string>& written = split.engine.Result().m_written;
    // Four pieces, one checksum list, then the recovery files. That order puts the list at [4] and
    // the index at [5], and the exact count rules out a file being named twice.
    ASSERT_EQ(written.size(), 4 + 1 + par2.size());
    EXPECT_EQ(written[4], dir / "pieces/data.bin.sha256");
    EXPECT_EQ(written[5], dir / "pieces/data.bin.par2");
    // No volume is larger than a piece.
    for (const std::string& strName : par2) {
        EXPECT_LE(fs::file_size(dir / ("pieces/" + strName)), 730112u) << strName;
    }
    // Placed after the checks of our own output, so those are done before the par2 tool is needed
    // at all.
    VRN_NEED_PAR2();
    EXPECT_EQ(test::RunPar2(dir / "pieces", "verify data.bin.par2"), 0);
}

TEST(RecoverySplit, TheCompletionMessageStaysOneLineWithoutRecovery) {
    TempDir dir;
    ScriptedJob split;
    // The fields not named keep their defaults, so this set still has headers and a checksum list.
    Split(split, dir, {.bRecovery = false});
    split.host.Answer(IDOK);
    split.engine.OnStart();
    EXPECT_EQ(split.Texts(), std::vector<std::string>{test::kSplitDone});
    EXPECT_TRUE(Par2Files(dir / "pieces").empty());
}

// A folder with room for the whole file takes it as one piece: the recovery files mend a
// damaged part of it.
TEST(RecoverySplit, TheAutomaticSizeWritesTheRecoveryFilesBesideItsPiece) {
    TempDir dir;
    ScriptedJob split;
    Split(split, dir, {});
    // Replaces the 720KB choice that Split has just set, so it must come after that call.
    split.engine.m_nSize = 0;
    split.host.Answer(IDOK);
    split.engine.OnStart();
    ASSERT_EQ(split.Texts(),
              std::vector<std::string>{std::string(test::kSplitDone) + "\n" + kPartsOnly});
    EXPECT_EQ(split.engine.Result().m_outcome, JobOutcome::Completed);
    const std::vector<std::string> par2 = Par2Files(dir / "pieces");
    ASSERT_GE(par2.size(), 2u);
    EXPECT_EQ(par2.front(), "data.bin.par2");
    const std::string bytes = ReadFileBytes(PieceOf(dir, 1));
    // 2,620,448 source bytes plus 46 in one file: this shows that the source was not divided.
    EXPECT_EQ(bytes.size(), kSize + 46);
    FlipByte(PieceOf(dir, 1), 20000);
    // Repairs directly through RepairSet, with no merge and no questions. The bytes saved before
    // the flip show that the piece came back exactly, not just with the right size.
    ASSERT_EQ(RepairSet(PieceOf(dir, 1)).m_verdict, RepairVerdict::Repaired);
    EXPECT_EQ(ReadFileBytes(PieceOf(dir, 1)), bytes);
    VRN_NEED_PAR2();
    EXPECT_EQ(test::RunPar2(dir / "pieces", "verify data.bin.par2"), 0);
}

TEST(RecoverySplit, AnExistingRecoveryFileGetsTheOverwriteQuestion) {
    TempDir dir;
    MakeDir(dir / "pieces");
    WriteFileBytes(dir / "pieces/data.bin.par2", "old");
    {
        // This job lives in its own block, so it is gone before the second one starts in the same
        // folder. No pieces exist yet, so the first question is already the one about the recovery
        // file.
        ScriptedJob split;
        Split(split, dir, {});
        split.host.Answer(IDNO);   // keep it
        split.host.Answer(IDYES);  // stop
        split.engine.OnStart();
        ASSERT_EQ(split.host.m_boxes.size(), 2u);
        EXPECT_EQ(split.host.m_boxes[0].m_kind, QuestionKind::Overwrite);
        EXPECT_EQ(split.host.m_boxes[0].m_strPath, dir / "pieces/data.bin.par2");
        EXPECT_EQ(split.engine.Result().m_outcome, JobOutcome::Stopped);
        // Having said No and then stopped, the user must find the old file's content unchanged.
        EXPECT_EQ(ReadFileBytes(dir / "pieces/data.bin.par2"), "old");
    }
    ScriptedJob split;
    Split(split, dir, {});
    // Four pieces and one list make five questions. The stopped job wrote them before it came to
    // the recovery file, and they were left in place.
    for (int n = 0; n < 5; ++n) {
        split.host.Answer(IDYES);  // the pieces and the list, now there
    }
    split.host.Answer(IDYES);  // the index file
    split.host.Answer(IDOK);
    split.engine.OnStart();
    EXPECT_EQ(split.Texts().back(), std::string(test::kSplitDone) + "\n" + kLosableOne);
    // Any new content will do here; the point is that Yes really replaced the file.
    EXPECT_NE(ReadFileBytes(dir / "pieces/data.bin.par2"), "old");
}

// Never the source, a piece or the list, also through a link.
TEST(RecoverySplit, ARecoveryFileNeverReplacesTheSourceOrAnotherOutput) {
    const struct {
        const char* pszTarget;  // what data.bin.par2 links to, under dir
        const char* pszText;
    } kCases[] = {
        {"data.bin", "\nは分割するファイル自身です。\n分割先を変更して下さい。"},
        {"pieces/data001.VRN", "\nは分割先のファイルのため、リカバリファイルで上書きできません。"},
        {"pieces/data.bin.sha256",
         "\nはチェックサムファイルのため、リカバリファイルで上書きできません。"},
    };
    // Each case gets a new folder, since the link and the files of one split would disturb the
    // next.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszTarget);
        TempDir dir;
        MakeDir(dir / "pieces");
        WriteFileBytes(dir / "data.bin", PatternBytes(kSize, 5));
        // The link is made before the split, so in the last two cases it points at a file that
        // does not exist yet. The split writes the pieces and the list first, and by the time
        // data.bin.par2 is due the link leads to a real output.
        ASSERT_EQ(symlink((dir / c.pszTarget).c_str(), (dir / "pieces/data.bin.par2").c_str()), 0);
        ScriptedJob split;
        Split(split, dir, {});
        split.host.Answer(IDYES);  // replace the file of that name
        split.host.Answer(IDOK);
        split.engine.OnStart();
        // The message names the link's own path, not the file it leads to.
        const std::string strPath = dir / "pieces/data.bin.par2";
        // The first line of the message depends on the case too: the source case speaks of the
        // recovery file, the other two just of a file.
        const std::string strHead =
            std::string(c.pszTarget) == "data.bin" ? "リカバリファイル\n" : "ファイル\n";
        EXPECT_EQ(split.Texts().back(), strHead + strPath + c.pszText);
        // Writing through the link would have overwritten the source, so its bytes are compared in
        // every case, not only in the one that links to it.
        EXPECT_EQ(ReadFileBytes(dir / "data.bin"), PatternBytes(kSize, 5));
        EXPECT_NE(split.engine.Result().m_outcome, JobOutcome::Completed);
    }
}

// The pieces of a set, one lost and one damaged, rebuilt whichever file of the set is given.
TEST(RepairEngine, RebuildsLostAndDamagedPiecesFromAnyFileOfTheSet) {
    const struct {
        const char* pszGiven;  // under dir/pieces
        bool bHeader;
    } kCases[] = {
        {"data001.VRN", true}, {"data.bin.par2", true}, {"data.bin.sha256", true},
        {"Merge.bat", false},  {"data.bin.vol", true},  // the first volume, found below
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszGiven);
        TempDir dir;
        // Merge.bat exists only in a set without headers, so that case turns them off.
        SplitWithRecovery(dir, {.bHeader = c.bHeader});
        std::string strGiven = dir / ("pieces/" + std::string(c.pszGiven));
        // The case holds only the start of a volume's name. The real one is looked up after the
        // split; [1] is the first name after the index.
        if (std::string(c.pszGiven) == "data.bin.vol") {
            strGiven = dir / ("pieces/" + Par2Files(dir / "pieces")[1]);
        }
        const std::string strSecond = PieceOf(dir, 2);
        const std::string strThird = PieceOf(dir, 3);
        const std::string secondBytes = ReadFileBytes(strSecond);
        const std::string thirdBytes = ReadFileBytes(strThird);
        // Comparing bytes could not tell an untouched piece from one rewritten with the same
        // content, so the file's identity is kept and compared after the repair.
        const auto firstId = IdentityOf(PieceOf(dir, 1));
        fs::remove(strSecond);
        // The lost second piece uses up most of the 30 %. What is left has to cover only the part
        // of the third piece around this one byte.
        FlipByte(strThird, 1000);
        const RepairReport report = RepairSet(strGiven);
        ASSERT_EQ(report.m_verdict, RepairVerdict::Repaired);
        EXPECT_EQ(report.m_strBaseName, "data.bin");
        // Names without a folder, in piece order, and without the first piece, which was whole.
        EXPECT_EQ(report.m_result.m_rebuilt,
                  (std::vector<std::string>{"data002.VRN", "data003.VRN"}));
        EXPECT_EQ(ReadFileBytes(strSecond), secondBytes);
        EXPECT_EQ(ReadFileBytes(strThird), thirdBytes);
        EXPECT_EQ(IdentityOf(PieceOf(dir, 1)), firstId);  // a whole piece is never touched
        // A second run on the same file must find nothing to do, which also shows that the first
        // one left a complete set behind.
        EXPECT_EQ(RepairSet(strGiven).m_verdict, RepairVerdict::AlreadyWhole);
    }
}

TEST(RepairEngine, AFirstPieceThatIsLostIsFoundThroughTheRecoveryFiles) {
    TempDir dir;
    SplitWithRecovery(dir);
    const std::string strFirst = PieceOf(dir, 1);
    const std::string bytes = ReadFileBytes(strFirst);
    fs::remove(strFirst);
    // The path given names a file that no longer exists, so the set has to be found from the name
    // and the folder alone.
    const RepairReport report = RepairSet(strFirst);
    ASSERT_EQ(report.m_verdict, RepairVerdict::Repaired);
    EXPECT_EQ(ReadFileBytes(strFirst), bytes);
}

TEST(RepairEngine, TooManyLostPiecesAreCountedInBlocks) {
    TempDir dir;
    SplitWithRecovery(dir);
    fs::remove(PieceOf(dir, 2));
    fs::remove(PieceOf(dir, 3));
    // Two full pieces need about 1,460,224 bytes of recovery data, and 30 % gives about 786,134.
    const RepairReport report = RepairSet(PieceOf(dir, 1));
    ASSERT_EQ(report.m_verdict, RepairVerdict::NotEnough);
    const RecoveryCheck& check = report.m_result.m_check;
    EXPECT_GT(check.m_nMissingSlices, check.m_nRecoverySlices);
    // When there is not enough, no partly filled piece may appear under the missing one's name.
    EXPECT_FALSE(Exists(PieceOf(dir, 2)));
}

TEST(RepairEngine, NoRecoveryFilesAndNoSetAreToldApart) {
    TempDir dir;
    SplitWithRecovery(dir, {.bRecovery = false});
    // The piece is recognised as part of a set, and only the means to repair it are absent. The
    // text file below belongs to no set, which is a different verdict.
    EXPECT_EQ(RepairSet(PieceOf(dir, 1)).m_verdict, RepairVerdict::NoRecoveryFiles);
    WriteFileBytes(dir / "other.txt", "text");
    EXPECT_EQ(RepairSet(dir / "other.txt").m_verdict, RepairVerdict::NotASetFile);
}

// The merge: a missing or damaged piece offers the repair, which rebuilds it and goes on.
struct MergeCase {
    const char* m_pszName;
    bool m_bHeader;
    bool m_bMissing;  // else the piece is damaged (found by the list or its header)
    int m_nPiece;
    // Used only when the piece is damaged; rows with a missing piece put 0 here.
    std::size_t m_nFlipAt;
};

// Adds nothing to the base class. It exists to carry the parameter and to give the suite its name.
class RecoveryMerge : public testing::TestWithParam<MergeCase> {};

// Prepares a merge without starting it, so that the caller can queue the answers first. The output
// goes to a folder of its own, apart from the pieces.
void StartMerge(ScriptedJob& merge, const TempDir& dir, bool bHeader) {
    MakeDir(dir / "out");
    merge.options.m_bChecksum = 1;
    merge.engine.m_nOperation = 1;
    // A header set is started from its first piece even if the test has removed it, as in
    // MissingFirst: the repair is then offered for the very file the merge was given.
    merge.engine.m_strFile = bHeader ? PieceOf(dir, 1) : dir / "pieces/Merge.bat";
    merge.engine.m_strFolder = dir / "out";
}

TEST_P(RecoveryMerge, OffersTheRepairAndRebuildsTheFile) {
    const MergeCase& c = GetParam();
    TempDir dir;
    SplitWithRecovery(dir, {.bHeader = c.m_bHeader});
    const std::string strPiece = PieceOf(dir, c.m_nPiece);
    const std::string bytes = ReadFileBytes(strPiece);
    if (c.m_bMissing) {
        fs::remove(strPiece);
    } else {
        FlipByte(strPiece, c.m_nFlipAt);
    }
    ScriptedJob merge;
    StartMerge(merge, dir, c.m_bHeader);
    // One answer for the repair question, one for the completion box. The count of two below
    // proves that the merge went on by itself after the repair.
    merge.host.Answer(IDYES);
    merge.host.Answer(IDOK);
    merge.engine.OnStart();
    ASSERT_EQ(merge.host.m_boxes.size(), 2u) << testing::PrintToString(merge.Texts());
    const test::RecordedBox& box = merge.host.m_boxes[0];
    EXPECT_EQ(box.m_kind, QuestionKind::Repair);
    EXPECT_EQ(box.m_strCaption, "確認");
    EXPECT_EQ(box.m_nStyle, kRepairStyle);
    EXPECT_EQ(box.m_strText, c.m_bMissing ? MissingQuestion(strPiece) : DamagedQuestion(strPiece));
    EXPECT_EQ(merge.Texts().back(), test::kMergeDone);
    EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), PatternBytes(kSize, 5));
    // The piece itself is mended on disk, not just its data in the merged file.
    EXPECT_EQ(ReadFileBytes(strPiece), bytes);
}

// The last piece is the short one, so losing it differs from losing a full one. Offset 3 strikes
// the very start of a piece, while 5000 lies well inside its data. Batch sets have no headers, so
// there any offset hits data.
const MergeCase kMergeCases[] = {
    {"MissingSecond", true, true, 2, 0},  {"MissingLast", true, true, 4, 0},
    {"MissingFirst", true, true, 1, 0},   {"DamagedData", true, false, 3, 5000},
    {"DamagedHeader", true, false, 2, 3}, {"DamagedFirstHeader", true, false, 1, 3},
    {"BatchMissing", false, true, 2, 0},  {"BatchDamaged", false, false, 3, 100},
};
// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Pieces, RecoveryMerge, testing::ValuesIn(kMergeCases),
                         [](const auto& param) { return std::string(param.param.m_pszName); });

TEST(RecoveryMergeDeclined, NoGoesOnAsWithoutRecoveryFilesAndIsAskedOnce) {
    TempDir dir;
    SplitWithRecovery(dir);
    const std::string strPiece = PieceOf(dir, 2);
    const std::string bytes = ReadFileBytes(strPiece);
    // Moved out of the folder rather than deleted, so that the answer below can bring it back.
    fs::rename(strPiece, dir / "kept");
    ScriptedJob merge;
    StartMerge(merge, dir, true);
    merge.host.Answer(IDNO);
    // The medium question, as without recovery files, twice.
    merge.host.Answer(IDOK);
    // The piece returns while the second medium question is being answered, so the look after the
    // first OK still fails and the one after this finds it. Both of these boxes are of the medium
    // kind, which shows that the repair is not offered again.
    merge.host.Answer(IDOK, [&] { fs::rename(dir / "kept", strPiece); });
    merge.host.Answer(IDOK);
    merge.engine.OnStart();
    ASSERT_EQ(merge.host.m_boxes.size(), 4u);
    EXPECT_EQ(merge.host.m_boxes[0].m_kind, QuestionKind::Repair);
    EXPECT_EQ(merge.host.m_boxes[1].m_kind, QuestionKind::NextMedium);
    EXPECT_EQ(merge.host.m_boxes[2].m_kind, QuestionKind::NextMedium);
    EXPECT_EQ(merge.Texts().back(), test::kMergeDone);
    EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), PatternBytes(kSize, 5));
}

TEST(RecoveryMergeFailed, TooManyLostSaysWhyAndAsksAsBefore) {
    TempDir dir;
    SplitWithRecovery(dir);
    fs::remove(PieceOf(dir, 2));
    fs::remove(PieceOf(dir, 3));
    ScriptedJob merge;
    StartMerge(merge, dir, true);
    merge.host.Answer(IDYES);
    merge.host.Answer(IDOK);
    // Cancels the medium question; the Yes after it confirms that the merge is to stop.
    merge.host.Answer(IDCANCEL);
    merge.host.Answer(IDYES);
    merge.engine.OnStart();
    ASSERT_EQ(merge.host.m_boxes.size(), 4u);
    EXPECT_EQ(merge.host.m_boxes[1].m_kind, QuestionKind::Error);
    // Only the start is compared, because the text goes on with details of the shortage.
    EXPECT_TRUE(merge.host.m_boxes[1].m_strText.starts_with(
        "リカバリファイルで修復できませんでした。\n足りないブロックが"));
    EXPECT_EQ(merge.host.m_boxes[2].m_kind, QuestionKind::NextMedium);
    EXPECT_EQ(merge.engine.Result().m_outcome, JobOutcome::Stopped);
}

// Cancel during the repair asks the stop question; Yes stops the merge and leaves the piece
// missing, nothing half-made in its place.
TEST(RecoveryMergeCancel, CancelDuringTheRepairStopsTheMerge) {
    TempDir dir;
    SplitWithRecovery(dir);
    fs::remove(PieceOf(dir, 2));
    ScriptedJob merge;
    StartMerge(merge, dir, true);
    // Runs each time the job asks whether Cancel was pressed. It presses only while the last
    // status line is the repair's, so that the cancel falls inside the repair and not in the merge
    // around it. The check for an empty list guards back().
    merge.host.m_progress.m_onTakeCancel = [&](int) {
        if (!merge.host.m_progress.m_statusLines.empty() &&
            merge.host.m_progress.m_statusLines.back() == "修復中！") {
            merge.host.m_progress.PressCancel();
        }
    };
    merge.host.Answer(IDYES);  // repair
    merge.host.Answer(IDYES);  // stop
    merge.engine.OnStart();
    ASSERT_EQ(merge.host.m_boxes.size(), 2u) << testing::PrintToString(merge.Texts());
    EXPECT_EQ(merge.host.m_boxes[1].m_kind, QuestionKind::Stop);
    EXPECT_EQ(merge.engine.Result().m_outcome, JobOutcome::Stopped);
    EXPECT_FALSE(Exists(PieceOf(dir, 2)));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "pieces")) {
        left.push_back(entry.path().filename());
    }
    // Three remaining pieces, one checksum list and the recovery files. Anything more would be a
    // leftover of the broken-off repair.
    EXPECT_EQ(left.size(), 3u + 1u + Par2Files(dir / "pieces").size())
        << testing::PrintToString(left);
}

// Recovery files that par2 made over our pieces, under a name of its own.
TEST(RecoveryMergePar2, RebuildsFromASetThatPar2Created) {
    VRN_NEED_PAR2();
    TempDir dir;
    SplitWithRecovery(dir, {.bRecovery = false});
    // -r40 asks for 40 % redundancy and -s36864 sets the block size. A full piece fills 20 blocks
    // (730,112 / 36,864 is about 19.8) and the short one 12, so 72 in all and some 28 for
    // recovery.
    ASSERT_EQ(test::RunPar2(dir / "pieces",
                            "create -q -r40 -s36864 backup.par2 data001.VRN data002.VRN "
                            "data003.VRN data004.VRN"),
              0);
    fs::remove(PieceOf(dir, 2));
    // One changed byte spoils one block. With the 20 of the lost piece that makes 21, within the
    // 28 or so available.
    FlipByte(PieceOf(dir, 4), 2000);
    ScriptedJob merge;
    StartMerge(merge, dir, true);
    merge.host.Answer(IDYES);
    merge.host.Answer(IDOK);
    merge.engine.OnStart();
    ASSERT_EQ(merge.host.m_boxes.size(), 2u) << testing::PrintToString(merge.Texts());
    EXPECT_EQ(merge.host.m_boxes[0].m_kind, QuestionKind::Repair);
    EXPECT_EQ(merge.Texts().back(), test::kMergeDone);
    EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), PatternBytes(kSize, 5));
}

// Without a checksum list a piece is checked against the recovery files before it is copied.
struct UnlistedCase {
    const char* m_pszName;
    bool m_bHeader;
    bool m_bTruncate;  // else one byte in the piece's middle is changed
};

// Both kinds of set with both kinds of damage. Truncation changes the piece's size, while a
// changed byte leaves it as it was.
const UnlistedCase kUnlistedCases[] = {
    {"HeaderChanged", true, false},
    {"HeaderTruncated", true, true},
    {"BatchChanged", false, false},
    {"BatchTruncated", false, true},
};

// Damages the second piece (a changed byte in its middle, or its end cut off).
void DamageSecond(const TempDir& dir, bool bTruncate) {
    const std::string strPiece = PieceOf(dir, 2);
    if (bTruncate) {
        fs::resize_file(strPiece, fs::file_size(strPiece) - 1000);
    } else {
        // The middle, at offset 365,056, is far from any header, so the piece still looks sound
        // from its start and its size.
        FlipByte(strPiece, 730112 / 2);
    }
}

// Counts the positions that differ, plus the difference in length: "abc" against "abdx" gives 2,
// one for c/d and one for the extra x.
std::size_t DifferentBytes(const std::string& left, const std::string& right) {
    // The smaller size is taken from the larger, since the sizes are unsigned and the other way
    // round would wrap to a huge number.
    std::size_t nDiffer =
        left.size() > right.size() ? left.size() - right.size() : right.size() - left.size();
    for (std::size_t n = 0; n < std::min(left.size(), right.size()); ++n) {
        nDiffer += left[n] != right[n] ? 1 : 0;
    }
    return nDiffer;
}

TEST(RecoveryMergeUnlisted, ADamagedPieceIsFoundRebuiltAndMerged) {
    for (const UnlistedCase& c : kUnlistedCases) {
        SCOPED_TRACE(c.m_pszName);
        TempDir dir;
        // With no checksum list, the recovery files are the only record that a changed data byte
        // can be checked against.
        SplitWithRecovery(dir, {.bHeader = c.m_bHeader, .bChecksum = false});
        const std::string strPiece = PieceOf(dir, 2);
        const std::string bytes = ReadFileBytes(strPiece);
        DamageSecond(dir, c.m_bTruncate);
        ScriptedJob merge;
        StartMerge(merge, dir, c.m_bHeader);
        merge.host.Answer(IDYES);
        merge.host.Answer(IDOK);
        merge.engine.OnStart();
        ASSERT_EQ(merge.host.m_boxes.size(), 2u) << testing::PrintToString(merge.Texts());
        const test::RecordedBox& box = merge.host.m_boxes[0];
        EXPECT_EQ(box.m_kind, QuestionKind::Repair);
        EXPECT_EQ(box.m_strCaption, "確認");
        EXPECT_EQ(box.m_nStyle, kRepairStyle);
        EXPECT_EQ(box.m_strText, DamagedQuestion(strPiece));
        EXPECT_EQ(merge.Texts().back(), test::kMergeDone);
        EXPECT_EQ(merge.engine.Result().m_outcome, JobOutcome::Completed);
        EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), PatternBytes(kSize, 5));
        EXPECT_EQ(ReadFileBytes(strPiece), bytes);
        const std::vector<std::string>& written = merge.engine.Result().m_written;
        // A rebuilt piece counts as something the merge wrote, so it is reported along with the
        // output.
        EXPECT_NE(std::find(written.begin(), written.end(), strPiece), written.end());
    }
}

// No: the piece is merged as it is, as without recovery files, and nothing more is asked.
TEST(RecoveryMergeUnlisted, NoMergesThePieceAsItIs) {
    for (const bool bHeader : {true, false}) {
        SCOPED_TRACE(bHeader);
        TempDir dir;
        SplitWithRecovery(dir, {.bHeader = bHeader, .bChecksum = false});
        DamageSecond(dir, false);
        const std::string damaged = ReadFileBytes(PieceOf(dir, 2));
        ScriptedJob merge;
        StartMerge(merge, dir, bHeader);
        merge.host.Answer(IDNO);
        merge.host.Answer(IDOK);
        merge.engine.OnStart();
        ASSERT_EQ(merge.host.m_boxes.size(), 2u) << testing::PrintToString(merge.Texts());
        EXPECT_EQ(merge.host.m_boxes[0].m_kind, QuestionKind::Repair);
        EXPECT_EQ(merge.Texts().back(), test::kMergeDone);
        // Exactly one differing byte: the damage is carried over as it was, and nothing else is
        // lost or moved.
        EXPECT_EQ(DifferentBytes(ReadFileBytes(dir / "out/data.bin"), PatternBytes(kSize, 5)), 1u);
        // Declining must also leave the piece on disk alone.
        EXPECT_EQ(ReadFileBytes(PieceOf(dir, 2)), damaged);
    }
}

// Whole pieces beside recovery files, or a damaged one without them: no question, as before.
TEST(RecoveryMergeUnlisted, NothingIsAskedOfWholePiecesOrWithoutRecoveryFiles) {
    for (const bool bRecovery : {true, false}) {
        for (const bool bHeader : {true, false}) {
            SCOPED_TRACE(testing::Message() << bRecovery << bHeader);
            TempDir dir;
            SplitWithRecovery(dir,
                              {.bHeader = bHeader, .bChecksum = false, .bRecovery = bRecovery});
            // Only the sets without recovery files are damaged. The others stay whole, to show
            // that the check itself raises no question.
            if (!bRecovery) {
                DamageSecond(dir, false);
            }
            ScriptedJob merge;
            StartMerge(merge, dir, bHeader);
            merge.host.Answer(IDOK);
            merge.engine.OnStart();
            EXPECT_EQ(merge.Texts(), std::vector<std::string>{test::kMergeDone});
            // Zero differences for the whole pieces; one for the damaged set, where the changed
            // byte passes unnoticed into the output.
            EXPECT_EQ(DifferentBytes(ReadFileBytes(dir / "out/data.bin"), PatternBytes(kSize, 5)),
                      bRecovery ? 0u : 1u);
        }
    }
}

// Recovery files that come with a later piece, on another medium, are looked for again.
TEST(RecoveryMergeUnlisted, RecoveryFilesOnALaterMediumAreUsed) {
    TempDir dir;
    SplitWithRecovery(dir, {.bChecksum = false});
    const std::string strThird = PieceOf(dir, 3);
    const std::string bytes = ReadFileBytes(strThird);
    FlipByte(strThird, 730112 / 2);
    MakeDir(dir / "later");
    // The recovery files leave together with the third piece, so none are there when the merge
    // starts or reads the first two pieces.
    std::vector<std::string> later = Par2Files(dir / "pieces");
    later.push_back("data003.VRN");
    for (const std::string& strName : later) {
        fs::rename(dir / ("pieces/" + strName), dir / ("later/" + strName));
    }
    ScriptedJob merge;
    StartMerge(merge, dir, true);
    // Answering the medium question puts everything back. The merge then has to look for recovery
    // files anew, or the damage in the third piece would go unseen.
    merge.host.Answer(IDOK, [&] {
        for (const std::string& strName : later) {
            fs::rename(dir / ("later/" + strName), dir / ("pieces/" + strName));
        }
    });
    merge.host.Answer(IDYES);
    merge.host.Answer(IDOK);
    merge.engine.OnStart();
    // The medium question, the repair question and the completion box, in that order.
    ASSERT_EQ(merge.host.m_boxes.size(), 3u) << testing::PrintToString(merge.Texts());
    EXPECT_EQ(merge.host.m_boxes[0].m_kind, QuestionKind::NextMedium);
    EXPECT_EQ(merge.host.m_boxes[1].m_kind, QuestionKind::Repair);
    EXPECT_EQ(merge.host.m_boxes[1].m_strText, DamagedQuestion(strThird));
    EXPECT_EQ(merge.Texts().back(), test::kMergeDone);
    EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), PatternBytes(kSize, 5));
    EXPECT_EQ(ReadFileBytes(strThird), bytes);
}

// Recovery files that par2 made over our pieces, with no checksum list either.
TEST(RecoveryMergeUnlisted, ASetThatPar2CreatedFindsTheDamagedPiece) {
    VRN_NEED_PAR2();
    for (const bool bHeader : {true, false}) {
        SCOPED_TRACE(bHeader);
        TempDir dir;
        // Neither a list nor recovery files of our own, so only the backup.par2 set made below can
        // reveal the damage.
        SplitWithRecovery(dir, {.bHeader = bHeader, .bChecksum = false, .bRecovery = false});
        ASSERT_EQ(test::RunPar2(dir / "pieces",
                                "create -q -r40 -s36864 backup.par2 data001.VRN data002.VRN "
                                "data003.VRN data004.VRN"),
                  0);
        const std::string bytes = ReadFileBytes(PieceOf(dir, 2));
        DamageSecond(dir, false);
        ScriptedJob merge;
        StartMerge(merge, dir, bHeader);
        merge.host.Answer(IDYES);
        merge.host.Answer(IDOK);
        merge.engine.OnStart();
        ASSERT_EQ(merge.host.m_boxes.size(), 2u) << testing::PrintToString(merge.Texts());
        EXPECT_EQ(merge.host.m_boxes[0].m_kind, QuestionKind::Repair);
        EXPECT_EQ(merge.Texts().back(), test::kMergeDone);
        EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), PatternBytes(kSize, 5));
        EXPECT_EQ(ReadFileBytes(PieceOf(dir, 2)), bytes);
    }
}

// The opposite direction: the par2 tool has to read our recovery files and restore the pieces from
// them.
TEST(RecoveryPar2Peer, Par2RepairsOurSet) {
    VRN_NEED_PAR2();
    TempDir dir;
    SplitWithRecovery(dir);
    const std::string second = ReadFileBytes(PieceOf(dir, 2));
    const std::string third = ReadFileBytes(PieceOf(dir, 3));
    fs::remove(PieceOf(dir, 2));
    FlipByte(PieceOf(dir, 3), 7000);
    // Shows that par2 sees the damage first; without this the repair could succeed with nothing to
    // do.
    EXPECT_NE(test::RunPar2(dir / "pieces", "verify data.bin.par2"), 0);
    // -p makes par2 delete its backups and the recovery files after success, so only the pieces
    // can be compared from here on.
    ASSERT_EQ(test::RunPar2(dir / "pieces", "repair -p data.bin.par2"), 0);
    EXPECT_EQ(ReadFileBytes(PieceOf(dir, 2)), second);
    EXPECT_EQ(ReadFileBytes(PieceOf(dir, 3)), third);
}

}  // namespace
}  // namespace vrn
