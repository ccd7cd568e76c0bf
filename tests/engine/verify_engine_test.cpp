// Verify: a set's pieces and split file against the checksum list beside them, as a value.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/verify_engine.h"
#include "support/engine_texts.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::MakeDir;
using test::PatternBytes;
using test::ReadFileBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

// 2189336 bytes: two full pieces of 730112 and a last one 1000 bytes short when no headers are
// added. Sets with headers have to come out as three pieces too, because one table of expectations
// serves both kinds.
constexpr std::size_t kSize = 3 * 730112 - 1000;  // three pieces of 720KB
using State = VerifiedState;
constexpr State kGood = State::Good;

// A set split into dir/pieces, with headers or without them and with a merge batch file.
void SplitSet(const TempDir& dir, bool bHeader) {
    MakeDir(dir / "pieces");
    WriteFileBytes(dir / "data.bin", PatternBytes(kSize, 3));
    ScriptedJob split;
    // The two kinds of set are exclusive here: headers without a batch file, or a batch file
    // without headers. The checksum list is written for both, as VerifySet needs it in either
    // case.
    split.options.m_bHeader = bHeader ? 1 : 0;
    split.options.m_bMakeBatch = bHeader ? 0 : 1;
    split.options.m_bChecksum = 1;
    // The answer to the save box for the batch file. It puts the batch file in the same folder as
    // the pieces and the list, where the cases that start from pieces/Merge.bat expect it.
    split.host.m_saveChoice = SaveFileChoice{dir / "pieces/Merge.bat", "Merge.bat"};
    // Operation 0 makes OnStart split. Size 3 is an index into the size list, counted from 0,
    // where it is the 720KB entry.
    split.engine.m_nOperation = 0;
    split.engine.m_nSize = 3;
    split.engine.m_strFile = dir / "data.bin";
    split.engine.m_strFolder = dir / "pieces";
    // The answer is queued before the start, because OnStart shows its boxes while it runs.
    split.host.Answer(IDOK);
    split.engine.OnStart();
    // A fatal assertion needs a void function and leaves just this helper. The calling test still
    // runs on, so a failed split shows up here first and then in the checks that follow.
    ASSERT_EQ(split.Texts().back(), test::kSplitDone);
}

// Inverts the lowest bit of one byte, so the content is sure to differ while the file keeps its
// length: damage that a look at the size cannot find. nAt counts from 0 and must lie inside the
// file.
void FlipByte(const std::string& strPath, std::size_t nAt) {
    std::string bytes = ReadFileBytes(strPath);
    bytes[nAt] = static_cast<char>(bytes[nAt] ^ 1);
    WriteFileBytes(strPath, bytes);
}

// The list's lines as the split wrote them (pieces 1-3, then the split file), each with its LF.
std::vector<std::string> ListLines(const std::string& strList) {
    const std::string text = ReadFileBytes(strList);
    std::vector<std::string> lines;
    for (std::size_t nAt = 0; nAt < text.size();) {
        // One past the LF, so the line keeps its LF and the next search starts on the following
        // line.
        const std::size_t nEnd = text.find('\n', nAt) + 1;
        lines.push_back(text.substr(nAt, nEnd - nAt));
        nAt = nEnd;
    }
    return lines;
}

// Reads the list, lets the change edit its lines in place and writes them back joined without a
// separator. The lines carry their own LF, so a change that builds a new line has to end it with
// one.
void RewriteList(const std::string& strList,
                 const std::function<void(std::vector<std::string>&)>& change) {
    std::vector<std::string> lines = ListLines(strList);
    change(lines);
    std::string text;
    for (const std::string& strLine : lines) {
        text += strLine;
    }
    WriteFileBytes(strList, text);
}

// One row of the table: how the set is split, what is done to it, which file is handed to
// VerifySet and the report that must come back.
struct VerifyCase {
    const char* m_pszName;
    bool m_bHeader;
    const char* m_pszGiven;  // under dir
    // What happens to the set after the split (dir is the test's folder).
    void (*m_change)(const TempDir& dir);
    VerifyVerdict m_verdict;
    // Stays empty for a verdict other than Checked: the report then holds no piece at all, even if
    // some could have been read.
    std::vector<State> m_pieces;  // pieces 1-3 when checked
    // No value means that no split file lies beside the pieces. That is no failure: FirstPiece has
    // none and still expects m_bAllGood to be true.
    std::optional<State> m_whole;
    bool m_bAllGood;
};

void Untouched(const TempDir&) {}

const VerifyCase kCases[] = {
    {"FirstPiece",
     true,
     "pieces/data001.VRN",
     Untouched,
     VerifyVerdict::Checked,
     {kGood, kGood, kGood},
     std::nullopt,
     true},
    {"ListWithHeaders",
     true,
     "pieces/data.bin.sha256",
     Untouched,
     VerifyVerdict::Checked,
     {kGood, kGood, kGood},
     std::nullopt,
     true},
    {"BatchFile",
     false,
     "pieces/Merge.bat",
     Untouched,
     VerifyVerdict::Checked,
     {kGood, kGood, kGood},
     std::nullopt,
     true},
    {"ListWithoutHeaders",
     false,
     "pieces/data.bin.sha256",
     Untouched,
     VerifyVerdict::Checked,
     {kGood, kGood, kGood},
     std::nullopt,
     true},
    {"BatchFileInCapitals",
     false,
     "pieces/MERGE.BAT",
     [](const TempDir& dir) { fs::rename(dir / "pieces/Merge.bat", dir / "pieces/MERGE.BAT"); },
     VerifyVerdict::Checked,
     {kGood, kGood, kGood},
     std::nullopt,
     true},
    {"DamagedPiece",
     true,
     "pieces/data001.VRN",
     [](const TempDir& dir) { FlipByte(dir / "pieces/data002.VRN", 500); },
     VerifyVerdict::Checked,
     {kGood, State::Damaged, kGood},
     std::nullopt,
     false},
    {"DamagedPieceFromTheBatchFile",
     false,
     "pieces/Merge.bat",
     [](const TempDir& dir) { FlipByte(dir / "pieces/data003.VRN", 10); },
     VerifyVerdict::Checked,
     {kGood, kGood, State::Damaged},
     std::nullopt,
     false},
    {"MissingPiece",
     false,
     "pieces/Merge.bat",
     [](const TempDir& dir) { fs::remove(dir / "pieces/data002.VRN"); },
     VerifyVerdict::Checked,
     {kGood, State::Missing, kGood},
     std::nullopt,
     false},
    // Something of the piece's name that cannot be read as a file.
    {"UnreadablePiece",
     false,
     "pieces/data.bin.sha256",
     [](const TempDir& dir) {
         // The file has to go first, as a folder cannot be made under a name in use. The name then
         // exists but cannot be read, which must give Unreadable and not Missing.
         fs::remove(dir / "pieces/data002.VRN");
         MakeDir(dir / "pieces/data002.VRN");
     },
     VerifyVerdict::Checked,
     {kGood, State::Unreadable, kGood},
     std::nullopt,
     false},
    {"SplitFileBeside",
     true,
     "pieces/data001.VRN",
     [](const TempDir& dir) { fs::copy_file(dir / "data.bin", dir / "pieces/data.bin"); },
     VerifyVerdict::Checked,
     {kGood, kGood, kGood},
     kGood,
     true},
    {"DamagedSplitFileBeside",
     true,
     "pieces/data.bin.sha256",
     [](const TempDir& dir) {
         fs::copy_file(dir / "data.bin", dir / "pieces/data.bin");
         // The last byte of the file, so a checksum that stopped short of the end would miss the
         // damage. The pieces are untouched and stay Good.
         FlipByte(dir / "pieces/data.bin", kSize - 1);
     },
     VerifyVerdict::Checked,
     {kGood, kGood, kGood},
     State::Damaged,
     false},
    {"UnreadableSplitFileBeside",
     false,
     "pieces/Merge.bat",
     [](const TempDir& dir) { MakeDir(dir / "pieces/data.bin"); },
     VerifyVerdict::Checked,
     {kGood, kGood, kGood},
     State::Unreadable,
     false},
    {"NoSetFile", true, "data.bin", Untouched, VerifyVerdict::NotASetFile, {}, std::nullopt, false},
    {"BatchFileOfAnotherName",
     false,
     "pieces/Merge.txt",
     [](const TempDir& dir) { fs::rename(dir / "pieces/Merge.bat", dir / "pieces/Merge.txt"); },
     VerifyVerdict::NotASetFile,
     {},
     std::nullopt,
     false},
    {"ListMissing",
     true,
     "pieces/data001.VRN",
     [](const TempDir& dir) { fs::remove(dir / "pieces/data.bin.sha256"); },
     VerifyVerdict::ListMissing,
     {},
     std::nullopt,
     false},
    {"ListGivenIsMissing",
     true,
     "pieces/other.bin.sha256",
     Untouched,
     VerifyVerdict::ListMissing,
     {},
     std::nullopt,
     false},
    {"ListUnreadable",
     false,
     "pieces/Merge.bat",
     [](const TempDir& dir) {
         // A folder takes the list's place, which keeps this case apart from ListMissing, where
         // nothing of that name is left.
         fs::remove(dir / "pieces/data.bin.sha256");
         MakeDir(dir / "pieces/data.bin.sha256");
     },
     VerifyVerdict::ListUnreadable,
     {},
     std::nullopt,
     false},
    {"ListMalformed",
     true,
     "pieces/data001.VRN",
     [](const TempDir& dir) { WriteFileBytes(dir / "pieces/data.bin.sha256", "not a list\n"); },
     VerifyVerdict::ListMalformed,
     {},
     std::nullopt,
     false},
    // A damaged piece does not hide that the list is not the set's.
    {"PieceWithoutLine",
     true,
     "pieces/data001.VRN",
     [](const TempDir& dir) {
         // Drops the second line, that of data002.VRN, and keeps pieces 1 and 3 and the split
         // file.
         RewriteList(dir / "pieces/data.bin.sha256",
                     [](std::vector<std::string>& lines) { lines.erase(lines.begin() + 1); });
         FlipByte(dir / "pieces/data002.VRN", 500);
     },
     VerifyVerdict::ListMismatch,
     {},
     std::nullopt,
     false},
    {"PiecesAlone",
     false,
     "pieces/data.bin.sha256",
     [](const TempDir& dir) {
         // The last line is the split file's. Three lines for three pieces are left, and that
         // alone must not pass as the set's list.
         RewriteList(dir / "pieces/data.bin.sha256",
                     [](std::vector<std::string>& lines) { lines.pop_back(); });
     },
     VerifyVerdict::ListMismatch,
     {},
     std::nullopt,
     false},
    {"NameOutsideTheFolder",
     false,
     "pieces/Merge.bat",
     [](const TempDir& dir) {
         // A copy of piece 1, so the checksum kept in the line below fits the file it names. The
         // mismatch can then come from nothing but the name, which leads out of the pieces'
         // folder.
         fs::copy_file(dir / "pieces/data001.VRN", dir / "outside.bin");
         RewriteList(dir / "pieces/data.bin.sha256", [](std::vector<std::string>& lines) {
             lines[0] = lines[0].substr(0, 66) + "../outside.bin\n";
         });
     },
     VerifyVerdict::ListMismatch,
     {},
     std::nullopt,
     false},
    {"Reversed",
     true,
     "pieces/data.bin.sha256",
     [](const TempDir& dir) {
         // The list now runs split file, piece 3, 2, 1. The report must still give the pieces as
         // 1, 2, 3, so their order cannot be taken from the list.
         RewriteList(dir / "pieces/data.bin.sha256", [](std::vector<std::string>& lines) {
             lines = std::vector(lines.rbegin(), lines.rend());
         });
     },
     VerifyVerdict::Checked,
     {kGood, kGood, kGood},
     std::nullopt,
     true},
};

// Found by googletest through the namespace of VerifyCase. Failures then show the case's name and
// not the bytes of the struct.
void PrintTo(const VerifyCase& verifyCase, std::ostream* os) {
    *os << verifyCase.m_pszName;
}

class VerifyEngine : public testing::TestWithParam<VerifyCase> {};

// Splits a fresh set, applies the case's change and compares the whole report. The change has to
// come between the split and VerifySet, since it edits what the split wrote.
TEST_P(VerifyEngine, ReportsEachFileAndTheListsVerdict) {
    const VerifyCase& given = GetParam();
    TempDir dir;
    SplitSet(dir, given.m_bHeader);
    given.m_change(dir);
    const VerifyReport report = VerifySet(dir / given.m_pszGiven);
    EXPECT_EQ(report.m_verdict, given.m_verdict);
    std::vector<State> states;
    for (const VerifiedFile& piece : report.m_pieces) {
        states.push_back(piece.m_state);
    }
    EXPECT_EQ(states, given.m_pieces);
    if (given.m_verdict == VerifyVerdict::Checked) {
        // Fatal, because the loop indexes three pieces and would read past the end of a shorter
        // report.
        ASSERT_EQ(report.m_pieces.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(report.m_pieces[static_cast<std::size_t>(i)].m_strName,
                      "data00" + std::to_string(i + 1) + ".VRN");
        }
    }
    // Both sides must agree on whether there is a split file before either is dereferenced.
    ASSERT_EQ(report.m_whole.has_value(), given.m_whole.has_value());
    if (report.m_whole) {
        EXPECT_EQ(report.m_whole->m_strName, "data.bin");
        EXPECT_EQ(report.m_whole->m_state, *given.m_whole);
    }
    EXPECT_EQ(report.AllGood(), given.m_bAllGood);
    if (given.m_verdict != VerifyVerdict::NotASetFile) {
        // A list that was given is reported as it was given, even when it does not exist
        // (other.bin.sha256). From a piece or a batch file the path is worked out, and here it is
        // that of data.bin.
        const std::string strList = std::string(given.m_pszGiven).ends_with(".sha256")
                                        ? dir / given.m_pszGiven
                                        : dir / "pieces/data.bin.sha256";
        EXPECT_EQ(report.m_strList, strList);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, VerifyEngine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<VerifyCase>& param) {
                             // The name becomes the last part of the test's name, so it has to be
                             // unique in the table and made of letters and digits.
                             return std::string(param.param.m_pszName);
                         });

}  // namespace
}  // namespace vrn
