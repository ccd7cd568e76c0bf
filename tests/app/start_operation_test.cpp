/*
 * Checks how the start operation, 0 or 1, is settled in two steps: the command line is parsed
 * first, then ChooseStartOperation may change the result after asking a given function whether the
 * file is a piece. The function here goes by the name alone, so no file has to exist.
 */
#include "app/start_operation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrn {
namespace {

// The file named "piece" is taken for a piece, every other for a plain file.
bool IsPieceName(const std::string& strPath) {
    return strPath == "piece";
}

struct StartCase {
    const char* m_szName;
    std::vector<std::string> m_args;
    int m_nOperation;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.m_szName; }
};

class StartOperationTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartOperationTest, ChoosesTheOperationTheFileAsksFor) {
    const StartCase& c = GetParam();
    CSplitterCommandLineInfo info;
    ParseCommandLine(c.m_args, info);
    // Kept from before the choice, which may change the operation but not the file.
    const std::string strFile = info.m_strFile;
    ChooseStartOperation(info, IsPieceName);
    EXPECT_EQ(info.m_nOperation, c.m_nOperation);
    EXPECT_EQ(info.m_strFile, strFile);
}

// A piece turns the operation to 1 unless a switch has settled it: "-s" keeps 0 for a piece, "-m"
// keeps 1 for a plain file. "-3" settles nothing.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartOperationTest,
    ::testing::Values(StartCase{"Piece", {"piece"}, 1}, StartCase{"OtherFile", {"other"}, 0},
                      StartCase{"PieceWithSizeInSwitch", {"-3", "piece"}, 1},
                      StartCase{"NoFile", {}, 0}, StartCase{"NoFileMergeSwitch", {"/M"}, 1},
                      StartCase{"SplitSwitchKeepsItsMeaning", {"-s", "piece"}, 0},
                      StartCase{"MergeSwitchKeepsItsMeaning", {"-m", "other"}, 1}),
    [](const ::testing::TestParamInfo<StartCase>& testInfo) { return testInfo.param.m_szName; });

TEST(StartOperation, NoTestGivenTakesEveryFileForAPlainOne) {
    CSplitterCommandLineInfo info;
    const std::vector<std::string> args{"piece"};
    ParseCommandLine(args, info);
    ChooseStartOperation(info, nullptr);
    EXPECT_EQ(info.m_nOperation, 0);
}

}  // namespace
}  // namespace vrn
