#include "app/piece_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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

}  // namespace
}  // namespace vrn
