// The checksum list's text: what sha256sum writes and reads.
#include "pieces/checksum_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vrn {
namespace {

// Table-driven cases feed texts to ParseChecksumList and compare the result with the expected
// lines, or with nullopt where one bad line refuses the whole text. Two further tests start from
// FormatChecksumList: one pins its exact output and parses it back, the other holds its longest
// line against the size limits.
const std::string kDigestA(64, 'a');
const std::string kDigestB = std::string(63, '0') + "f";

struct ParseCase {
    // Becomes the test's name suffix, which gtest requires to be unique and free of blanks and
    // punctuation.
    const char* m_pszName;
    std::string m_text;
    // nullopt: the text is no list.
    std::optional<std::vector<ChecksumLine>> m_lines;
};

std::vector<ParseCase> ParseCases() {
    const std::vector<ChecksumLine> two = {{kDigestA, "data001.VRN"}, {kDigestB, "data.bin"}};
    // A CR directly before the LF belongs to the line end, so CrAlone is left with an empty name
    // and is refused. A leading backslash turns on escapes in the name: the text a\\b.bin gives
    // a\b.bin, and in EscapedCrInName the written \r stays in the name while the real CR after b
    // is dropped.
    return {
        {"Lf", kDigestA + "  data001.VRN\n" + kDigestB + "  data.bin\n", two},
        {"CrLf", kDigestA + "  data001.VRN\r\n" + kDigestB + "  data.bin\r\n", two},
        {"CrLfOnOneLine", kDigestA + "  data001.VRN\r\n" + kDigestB + "  data.bin\n", two},
        {"BinaryMark", kDigestA + " *data001.VRN\n" + kDigestB + " *data.bin\n", two},
        {"UpperCaseDigest", std::string(64, 'A') + "  data001.VRN\n" + kDigestB + "  data.bin\n",
         two},
        {"EscapedBackslash", "\\" + kDigestA + "  a\\\\b.bin\n",
         std::vector<ChecksumLine>{{kDigestA, "a\\b.bin"}}},
        {"EscapedCrInName", "\\" + kDigestA + "  a\\rb\r\n",
         std::vector<ChecksumLine>{{kDigestA, "a\rb"}}},
        {"NameEndsInBlank", kDigestA + "  a \n", std::vector<ChecksumLine>{{kDigestA, "a "}}},
        {"Empty", "", std::nullopt},
        {"CutShort", kDigestA + "  data001.VRN", std::nullopt},
        {"CrWithoutLf", kDigestA + "  data001.VRN\r", std::nullopt},
        {"CrAlone", kDigestA + "  \r\n", std::nullopt},
        {"NotHex", std::string(63, 'a') + "g  data001.VRN\n", std::nullopt},
        {"ShortDigest", std::string(63, 'a') + "  data001.VRN\n", std::nullopt},
        {"OneBlank", kDigestA + " data001.VRN\n", std::nullopt},
        {"NoName", kDigestA + "  \n", std::nullopt},
        {"UnknownEscape", "\\" + kDigestA + "  a\\tb\n", std::nullopt},
        {"BlankLine", kDigestA + "  a\n\n", std::nullopt},
    };
}

class ChecksumListParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ChecksumListParse, ReadsWhatSha256sumReads) {
    const std::optional<std::vector<ChecksumLine>> lines = ParseChecksumList(GetParam().m_text);
    // Must stop here on a mismatch, because the code below dereferences both optionals.
    ASSERT_EQ(lines.has_value(), GetParam().m_lines.has_value());
    if (!lines) {
        return;
    }
    ASSERT_EQ(lines->size(), GetParam().m_lines->size());
    for (std::size_t i = 0; i < lines->size(); ++i) {
        EXPECT_EQ((*lines)[i].m_strDigest, (*GetParam().m_lines)[i].m_strDigest) << i;
        EXPECT_EQ((*lines)[i].m_strName, (*GetParam().m_lines)[i].m_strName) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ChecksumListParse, testing::ValuesIn(ParseCases()),
                         [](const testing::TestParamInfo<ParseCase>& param) {
                             return std::string(param.param.m_pszName);
                         });

// gtest finds this by argument-dependent lookup, so it must stay in ParseCase's namespace; without
// it, a failure prints the case as raw bytes.
void PrintTo(const ParseCase& parseCase, std::ostream* os) {
    *os << parseCase.m_pszName;
}

TEST(ChecksumListFormat, WritesLfLinesInOrderAndReadsThemBack) {
    // The names are unsorted and one digest occurs twice, so sorting or merging lines would show.
    const std::vector<ChecksumLine> lines = {
        {kDigestA, "data001.VRN"}, {kDigestB, "a\\b.bin"}, {kDigestA, "data.bin"}};
    const std::string text = FormatChecksumList(lines);
    // Only the middle line starts with a backslash, since only its name needs escaping.
    EXPECT_EQ(text, kDigestA + "  data001.VRN\n\\" + kDigestB + "  a\\\\b.bin\n" + kDigestA +
                        "  data.bin\n");
    const auto back = ParseChecksumList(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ((*back)[i].m_strName, lines[i].m_strName);
        EXPECT_EQ((*back)[i].m_strDigest, lines[i].m_strDigest);
    }
}

// The longest line the writer can write fits the line the list's size is reckoned from.
TEST(ChecksumListFormat, LongestLineFitsTheReckonedLine) {
    // Every backslash doubles, giving 1 + 64 + 2 + 510 + 1 = 578 bytes with mark, digest, blanks
    // and LF; a CR before the LF would make it 579.
    const std::string text = FormatChecksumList({{kDigestA, std::string(255, '\\')}});
    EXPECT_LE(static_cast<std::int64_t>(text.size()) + 1, kMaxChecksumLine);
    EXPECT_EQ(kMaxChecksumListSize, (kMaxPieceCount + 1) * kMaxChecksumLine);
}

}  // namespace
}  // namespace vrn
