// The progress line of vrn-cli on a terminal through a large job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "cli_files.h"
#include "cli_process.h"

namespace vrn::test {
namespace {

// Every chunk of this job is a third of a percent point of the file, yet the percentage shown
// follows the whole job up to 100%.
TEST(CliProgress, PercentageOfALargeJobInSmallPiecesGoesUpToTheEnd) {
    TempDir dir;
    MakeDir(dir / "pieces");
    const std::string source = dir / "big.bin";
    WriteFileBytes(source, "");
    ASSERT_EQ(::truncate(source.c_str(), 40 * 1024 * 1024), 0);
    CliOptions terminal;
    terminal.m_bTerminal = true;
    CliProcess process({"split", "--size", "3", "--no-header", source, dir / "pieces"}, terminal);
    const CliResult result = process.Finish();
    ASSERT_EQ(result.m_nExit, 0) << result.m_strErr;

    std::vector<int> percents;
    const std::regex shown("ﾊﾞｲﾄ  ([0-9]+)%");
    for (auto it = std::sregex_iterator(result.m_strErr.begin(), result.m_strErr.end(), shown);
         it != std::sregex_iterator(); ++it) {
        percents.push_back(std::stoi((*it)[1].str()));
    }
    ASSERT_FALSE(percents.empty()) << result.m_strErr;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    // One point after another, not a jump at the end.
    EXPECT_GE(std::count_if(percents.begin(), percents.end(), [](int n) { return n > 0; }), 50);
}

}  // namespace
}  // namespace vrn::test
