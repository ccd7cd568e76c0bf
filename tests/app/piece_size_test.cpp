#include "app/piece_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vrn {
namespace {

struct SizeCase {
    std::string_view text;
    std::optional<std::int64_t> bytes;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class PieceSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PieceSizeTest, ReadsTheFormsOfTheField) {
    EXPECT_EQ(ParsePieceSize(GetParam().text), GetParam().bytes) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PieceSizeTest,
    ::testing::Values(
        SizeCase{"25M", 25 * 1048576LL}, SizeCase{"4095M", 4095 * 1048576LL},
        SizeCase{"1.5G", 1536 * 1048576LL}, SizeCase{"700000", 700000}, SizeCase{"1k", 1024},
        SizeCase{" 25MB ", 25 * 1048576LL},
        // "B" stands only after a unit, blanks or not.
        SizeCase{"25B", std::nullopt}, SizeCase{"25 B", std::nullopt}, SizeCase{"0", std::nullopt},
        SizeCase{"25X", std::nullopt}, SizeCase{"", std::nullopt},
        // Fractions, only with a unit and of at most nine digits (a byte of 1G).
        SizeCase{"1.5k", 1536}, SizeCase{"1.5 KB", 1536}, SizeCase{"0.5K", 512},
        SizeCase{"1.000000001G", 1073741825}, SizeCase{"1.999999999G", 2147483646},
        SizeCase{"1.5", std::nullopt}, SizeCase{"700000.0", std::nullopt},
        SizeCase{"1.0000000001G", std::nullopt}, SizeCase{"1.99999999999999999999G", std::nullopt},
        SizeCase{"0.0000000001G", std::nullopt}, SizeCase{"1.M", std::nullopt},
        SizeCase{".5M", std::nullopt}, SizeCase{"1.5.5M", std::nullopt},
        // A fraction of a byte is dropped, and no byte at all is no size.
        SizeCase{"1.0001K", 1024}, SizeCase{"0.0001K", std::nullopt},
        // Other text around or inside the number.
        SizeCase{"-1M", std::nullopt}, SizeCase{"+1M", std::nullopt},
        SizeCase{"1 5M", std::nullopt}, SizeCase{"1e3", std::nullopt},
        SizeCase{"25MM", std::nullopt}, SizeCase{"M", std::nullopt},
        SizeCase{"\t4095m\t", 4095 * 1048576LL},
        // The largest size the field takes, and beyond it.
        SizeCase{"1048576G", kLargestCustomSize}, SizeCase{"1048576.000000001G", std::nullopt},
        SizeCase{"1125899906842624", kLargestCustomSize},
        SizeCase{"1125899906842625", std::nullopt},
        SizeCase{"99999999999999999999999", std::nullopt}));

// The size list's texts of the custom entry: today's first, then the shorter forms.
TEST(CustomSizeEntryTextsTest, TodaysTextThenShorterForms) {
    struct Case {
        std::int64_t nBytes;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {0, {"ｻｲｽﾞ指定"}},
        {25 * 1024 * 1024, {"ｻｲｽﾞ指定 (25MB)", "ｻｲｽﾞ指定 (26214400B)"}},
        {700000, {"ｻｲｽﾞ指定 (700000ﾊﾞｲﾄ)", "ｻｲｽﾞ指定 (700000B)", "ｻｲｽﾞ指定 (約684KB)"}},
        {1000, {"ｻｲｽﾞ指定 (1000ﾊﾞｲﾄ)", "ｻｲｽﾞ指定 (1000B)"}},
        {1457664, {"ｻｲｽﾞ指定 (1457664ﾊﾞｲﾄ)", "ｻｲｽﾞ指定 (1457664B)", "ｻｲｽﾞ指定 (約1.4MB)"}},
        {kLargestHeaderPiece,
         {"ｻｲｽﾞ指定 (4294967295ﾊﾞｲﾄ)", "ｻｲｽﾞ指定 (4294967295B)", "ｻｲｽﾞ指定 (約4GB)"}},
        {kLargestCustomSize,
         {"ｻｲｽﾞ指定 (1048576GB)", "ｻｲｽﾞ指定 (1125899906842624B)", "ｻｲｽﾞ指定 (1PB)"}},
        {kLargestCustomSize - 1,
         {"ｻｲｽﾞ指定 (1125899906842623ﾊﾞｲﾄ)", "ｻｲｽﾞ指定 (1125899906842623B)", "ｻｲｽﾞ指定 (約1PB)"}},
        {999 * 1024 + 1023,  // 999.999KB: no count of four digits
         {"ｻｲｽﾞ指定 (1023999ﾊﾞｲﾄ)", "ｻｲｽﾞ指定 (1023999B)", "ｻｲｽﾞ指定 (約1MB)"}},
        {1023 * 1024 + 600, {"ｻｲｽﾞ指定 (1048152ﾊﾞｲﾄ)", "ｻｲｽﾞ指定 (1048152B)", "ｻｲｽﾞ指定 (約1MB)"}},
        {10 * 1024 * 1024 + 1,
         {"ｻｲｽﾞ指定 (10485761ﾊﾞｲﾄ)", "ｻｲｽﾞ指定 (10485761B)", "ｻｲｽﾞ指定 (約10MB)"}},
        {1536 * 1024 + 512,
         {"ｻｲｽﾞ指定 (1573376ﾊﾞｲﾄ)", "ｻｲｽﾞ指定 (1573376B)", "ｻｲｽﾞ指定 (約1.5MB)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nBytes);
        const std::vector<std::string> texts = CustomSizeEntryTexts(c.nBytes);
        EXPECT_EQ(texts, c.texts);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), CustomSizeEntryText(c.nBytes));
    }
}

// The one rule the settings and the split both refuse a size by: with headers, below 4 GiB.
TEST(CustomSizeRefusalTest, RefusesFourGigabytesOrMoreWithHeadersOnly) {
    constexpr std::string_view kTooLarge =
        "指定サイズが大きすぎます。\nヘッダ情報を付けて分割するときは、4GB未満のサイズを指定して"
        "下さい。";
    struct Case {
        std::int64_t nBytes;
        bool bHeader;
        bool bRefused;
    };
    for (const Case c :
         {Case{kLargestHeaderPiece, true, false}, Case{kLargestHeaderPiece + 1, true, true},
          Case{kLargestCustomSize, true, true}, Case{kLargestHeaderPiece + 1, false, false},
          Case{kLargestCustomSize, false, false}, Case{1, true, false}}) {
        SCOPED_TRACE(std::to_string(c.nBytes) + (c.bHeader ? " with headers" : " without"));
        const char* pszRefusal = CustomSizeRefusal(c.nBytes, c.bHeader);
        if (c.bRefused) {
            ASSERT_NE(pszRefusal, nullptr);
            EXPECT_EQ(std::string_view(pszRefusal), kTooLarge);
        } else {
            EXPECT_EQ(pszRefusal, nullptr);
        }
    }
}

}  // namespace
}  // namespace vrn
