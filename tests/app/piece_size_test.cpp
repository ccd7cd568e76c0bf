#include "app/piece_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrn {
namespace {

struct SizeCase {
    std::string_view text;
    std::optional<std::int64_t> bytes;
};

class PieceSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PieceSizeTest, ReadsTheFormsOfTheField) {
    EXPECT_EQ(ParsePieceSize(GetParam().text), GetParam().bytes) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PieceSizeTest,
    ::testing::Values(SizeCase{"25M", 25 * 1048576LL}, SizeCase{"4095M", 4095 * 1048576LL},
                      SizeCase{"1.5G", 1536 * 1048576LL}, SizeCase{"700000", 700000},
                      SizeCase{"1k", 1024}, SizeCase{" 25MB ", 25 * 1048576LL},
                      // "B" stands only after a unit, blanks or not.
                      SizeCase{"25B", std::nullopt}, SizeCase{"25 B", std::nullopt},
                      SizeCase{"0", std::nullopt}, SizeCase{"25X", std::nullopt},
                      SizeCase{"", std::nullopt}));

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
