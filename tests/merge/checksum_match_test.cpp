// The rule by which a checksum list's lines belong to a set, the reading of a list and the
// recognition of a merge batch file.
#include "merge/checksum_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "merge/merge_batch_reader.h"
#include "merge/merge_checksums.h"
#include "pieces/checksum_list.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

// All lines get the same checksum of 64 digits, so a match can depend on nothing but the names and
// their order.
ChecksumLine Line(const std::string& strName) {
    return {std::string(64, 'a'), strName};
}

// One list and the set it is matched against. m_lineNames are the names in the order of the list's
// lines, m_pieces the names in the order of the pieces, and m_strSource is the name of the file
// that was split.
struct MatchCase {
    const char* m_pszName;
    std::vector<std::string> m_lineNames;
    std::vector<std::string> m_pieces;
    std::string m_strSource;
    // The line of every piece and last the split file's; nullopt: the list does not fit.
    std::optional<std::vector<std::size_t>> m_expected;
};

using Indices = std::vector<std::size_t>;

const std::vector<std::string> kThree = {"d001.VRN", "d002.VRN", "d003.VRN"};

std::vector<MatchCase> MatchCases() {
    return {
        {"AsWritten",
         {"d001.VRN", "d002.VRN", "d003.VRN", "d.bin"},
         kThree,
         "d.bin",
         Indices{0, 1, 2, 3}},
        {"Reversed",
         {"d.bin", "d003.VRN", "d002.VRN", "d001.VRN"},
         kThree,
         "d.bin",
         Indices{3, 2, 1, 0}},
        {"Shuffled",
         {"d002.VRN", "d.bin", "d001.VRN", "d003.VRN"},
         kThree,
         "d.bin",
         Indices{2, 0, 3, 1}},
        // Every piece named as the file: lines of one name in order, the last the file's.
        {"EveryPieceNamedAsTheFile",
         {"d.bin", "d.bin", "d.bin"},
         {"d.bin", "d.bin"},
         "d.bin",
         Indices{0, 1, 2}},
        {"PieceNamedAsTheFile",
         {"d.001", "d.002", "d.003", "d.002"},
         {"d.001", "d.002", "d.003"},
         "d.002",
         Indices{0, 1, 2, 3}},
        {"PieceWithoutLine", {"d001.VRN", "d003.VRN", "d.bin"}, kThree, "d.bin", std::nullopt},
        {"LastPieceWithoutLine", {"d001.VRN", "d002.VRN", "d.bin"}, kThree, "d.bin", std::nullopt},
        {"PiecesAlone", {"d001.VRN", "d002.VRN", "d003.VRN"}, kThree, "d.bin", std::nullopt},
        {"WholeFileOfAnotherName",
         {"d001.VRN", "d002.VRN", "d003.VRN", "e.bin"},
         kThree,
         "d.bin",
         std::nullopt},
        {"LineAfterTheWholeFile",
         {"d001.VRN", "d002.VRN", "d003.VRN", "d.bin", "e.bin"},
         kThree,
         "d.bin",
         std::nullopt},
        {"WholeFileTwice",
         {"d001.VRN", "d002.VRN", "d003.VRN", "d.bin", "d.bin"},
         kThree,
         "d.bin",
         std::nullopt},
        {"PieceTwice",
         {"d001.VRN", "d001.VRN", "d003.VRN", "d.bin"},
         kThree,
         "d.bin",
         std::nullopt},
        {"NameOutsideTheFolder",
         {"../d001.VRN", "d002.VRN", "d003.VRN", "d.bin"},
         kThree,
         "d.bin",
         std::nullopt},
        {"NameInASubfolder",
         {"d001.VRN", "x/d002.VRN", "d003.VRN", "d.bin"},
         kThree,
         "d.bin",
         std::nullopt},
        {"AbsoluteName",
         {"d001.VRN", "d002.VRN", "d003.VRN", "/tmp/d.bin"},
         kThree,
         "d.bin",
         std::nullopt},
        {"DotDot", {"..", "d.bin"}, {".."}, "d.bin", std::nullopt},
        {"NoPieces", {"d.bin"}, {}, "d.bin", Indices{0}},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatchCase. A failure then shows the case's name and not its raw bytes.
void PrintTo(const MatchCase& matchCase, std::ostream* os) {
    *os << matchCase.m_pszName;
}

class ChecksumMatchRule : public testing::TestWithParam<MatchCase> {};

TEST_P(ChecksumMatchRule, MatchesLinesByNameOnePerPieceAndOneForTheFile) {
    std::vector<ChecksumLine> lines;
    for (const std::string& strName : GetParam().m_lineNames) {
        lines.push_back(Line(strName));
    }
    const ChecksumMatch match(lines);
    // Both sides are optionals: a list that should be refused passes only with nullopt, and one
    // that fits only with the same indices in the same order.
    EXPECT_EQ(match.Match(GetParam().m_pieces, GetParam().m_strSource), GetParam().m_expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, ChecksumMatchRule, testing::ValuesIn(MatchCases()),
                         [](const testing::TestParamInfo<MatchCase>& param) {
                             // The name becomes part of the test's name, so each must be unique
                             // and made of letters, digits or underscores.
                             return std::string(param.param.m_pszName);
                         });

TEST(ChecksumMatch, LineOfAPieceCountsThePiecesOfItsName) {
    const std::vector<ChecksumLine> lines = {Line("d.bin"), Line("e"), Line("d.bin")};
    const ChecksumMatch match(lines);
    EXPECT_EQ(match.LineOf("d.bin", 0), 0u);
    EXPECT_EQ(match.LineOf("d.bin", 1), 2u);
    EXPECT_EQ(match.LineOf("d.bin", 2), std::nullopt);
    EXPECT_EQ(match.LineOf("e", 0), 1u);
    EXPECT_EQ(match.LineOf("f", 0), std::nullopt);
    EXPECT_TRUE(match.NamesFolderFiles());
    const std::vector<ChecksumLine> outside = {Line("d001.VRN"), Line("../d.bin")};
    // One name that leads out of the folder is enough to make the answer false for the whole list.
    EXPECT_FALSE(ChecksumMatch(outside).NamesFolderFiles());
}

TEST(ChecksumMatch, FileInFolderIsAPlainName) {
    // A backslash, a leading dot and three dots are ordinary characters of a name here; only the
    // slash separates folders.
    for (const char* pszName : {"d.bin", "a b", "a\\b", ".hidden", "..."}) {
        EXPECT_TRUE(NamesFileInFolder(pszName)) << pszName;
    }
    // Built as std::string and not as char pointers, because the last name has a NUL inside and
    // would otherwise be seen as the valid name "a".
    for (const std::string& strName :
         {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("/a"),
          std::string("a\0b", 3)}) {
        EXPECT_FALSE(NamesFileInFolder(strName)) << strName;
    }
}

// A list of more pieces than a round cap would allow is read whole.
TEST(ChecksumListRead, ListLargerThanAMebibyteIsRead) {
    test::TempDir dir;
    std::vector<ChecksumLine> lines;
    // Each line holds 64 digits and a name of at least 9 characters, so 20000 lines come to at
    // least 1460000 bytes, above the 1048576 of a mebibyte.
    for (int i = 1; i <= 20000; ++i) {
        lines.push_back(Line("data" + std::to_string(i) + ".VRN"));
    }
    lines.push_back(Line("data.bin"));
    const std::string text = FormatChecksumList(lines);
    // Guards the premise of the test: with a shorter text a read cut off at one mebibyte would
    // pass unnoticed.
    ASSERT_GT(text.size(), std::size_t{1} << 20);
    test::WriteFileBytes(dir / "data.bin.sha256", text);
    std::vector<ChecksumLine> read;
    ASSERT_EQ(ReadChecksumList(dir / "data.bin.sha256", read), ListRead::Read);
    EXPECT_EQ(read.size(), lines.size());
    // The last line is the one that a read stopping early would lose.
    EXPECT_EQ(read.back().m_strName, "data.bin");
}

// One rule for whether a file given to a merge is a merge batch file.
struct BatchCase {
    const char* m_pszName;
    const char* m_pszPath;
    std::string m_text;
    // True only when the path and the text both qualify; each false case spoils one of the two.
    bool m_bBatch;
};

void PrintTo(const BatchCase& batchCase, std::ostream* os) {
    *os << batchCase.m_pszName;
}

class MergeBatchRecognition : public testing::TestWithParam<BatchCase> {};

TEST_P(MergeBatchRecognition, NeedsTheExtensionAndTheMarkerLine) {
    const bool bName = HasMergeBatchName(GetParam().m_pszPath);
    TextLineReader reader(GetParam().m_text);
    // The marker is read only if the name fits, so the text of a file with another extension does
    // not matter, even when it is marked.
    EXPECT_EQ(bName && ReadMergeBatchMarker(reader), GetParam().m_bBatch);
}

// The marker is the second line. The third is there for the test that goes on reading after it.
const std::string kMarked = "@echo off\r\nrem Morvella\r\nrem 2\r\n";

// The extension may be in either case, but the marker must match exactly and stand on line two.
// Line ends may be CR LF or LF. In "p.bat/Merge" the extension belongs to the folder, so the file
// has none.
INSTANTIATE_TEST_SUITE_P(
    Files, MergeBatchRecognition,
    testing::Values(BatchCase{"Bat", "p/Merge.bat", kMarked, true},
                    BatchCase{"UpperCaseBat", "p/MERGE.BAT", kMarked, true},
                    BatchCase{"LfLines", "Merge.bat", "@echo off\nrem Morvella\n", true},
                    BatchCase{"Txt", "p/Merge.txt", kMarked, false},
                    BatchCase{"NoExtension", "p/Merge", kMarked, false},
                    BatchCase{"BatInTheFolderName", "p.bat/Merge", kMarked, false},
                    BatchCase{"UnmarkedBat", "p/Merge.bat", "@echo off\r\nrem 2\r\n", false},
                    BatchCase{"MarkerInCapitals", "p/Merge.bat", "@echo off\r\nREM Morvella\r\n",
                              false},
                    BatchCase{"MarkerOnTheFirstLine", "p/Merge.bat", "rem Morvella\r\n", false}),
    [](const testing::TestParamInfo<BatchCase>& param) {
        return std::string(param.param.m_pszName);
    });

// Recognising the marker uses up exactly two lines, so the same reader can go straight on to the
// description that starts on line three.
TEST(MergeBatchRecognition, ReaderStandsAtLineThreeAfterTheMarker) {
    TextLineReader reader(kMarked);
    ASSERT_TRUE(ReadMergeBatchMarker(reader));
    std::string strLine;
    reader.ReadString(strLine);
    EXPECT_EQ(strLine, "rem 2");
}

}  // namespace
}  // namespace vrn
