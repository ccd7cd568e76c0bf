// The command line of vrn-cli: help, version and usage errors.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli_process.h"
#include "support/temp_dir.h"

namespace vrn::test {
namespace {

TEST(CliUsage, VersionIsTheProductVersion) {
    EXPECT_STREQ(VRN_VERSION_TEXT, "1.4.1.7");
    const CliResult result = RunCli({"--version"});
    EXPECT_EQ(result.m_nExit, 0);
    EXPECT_EQ(result.m_strOut, "vrn-cli 1.4.1.7\n");
    EXPECT_EQ(result.m_strErr, "");
}

class CliHelp : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliHelp, PrintsTheUsageOnStandardOutput) {
    const CliResult result = RunCli(GetParam());
    EXPECT_EQ(result.m_nExit, 0);
    EXPECT_NE(result.m_strOut.find("使用方法:"), std::string::npos);
    EXPECT_NE(result.m_strOut.find("vrn-cli split [--size N] [--naming N] [--no-header] "
                                   "[--batch | --batch-file NAME] FILE FOLDER"),
              std::string::npos);
    EXPECT_NE(result.m_strOut.find("vrn-cli merge FILE FOLDER"), std::string::npos);
    EXPECT_EQ(result.m_strErr, "");
}

INSTANTIATE_TEST_SUITE_P(Flags, CliHelp,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"-h"},
                                         std::vector<std::string>{"split", "--help"},
                                         std::vector<std::string>{"merge", "-h"}));

// What the user asked to see must arrive: a standard output that takes nothing (a full medium)
// is an error on standard error with status 1, as with the usual tools.
class CliAnswerOnFullOutput : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliAnswerOnFullOutput, ExitsWithOneAndSaysSoOnStandardError) {
    CliOptions options;
    options.m_strOutPath = "/dev/full";
    const CliResult result = RunCli(GetParam(), {}, options);
    EXPECT_EQ(result.m_nExit, 1);
    EXPECT_EQ(result.m_strErr, std::string("vrn-cli: 標準出力への書き込みに失敗しました。(") +
                                   std::strerror(ENOSPC) + ")\n");
}

INSTANTIATE_TEST_SUITE_P(Flags, CliAnswerOnFullOutput,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"--version"},
                                         std::vector<std::string>{"-h"},
                                         std::vector<std::string>{"merge", "--help"}));

class CliUsageError : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliUsageError, ExitsWithTwoAndTouchesNothing) {
    TempDir dir;
    WriteFileBytes(dir / "f", PatternBytes(2000000));
    CliOptions options;
    options.m_strWorkDir = dir.Path();
    const CliResult result = RunCli(GetParam(), "y\ny\ny\n", options);
    EXPECT_EQ(result.m_nExit, 2);
    EXPECT_EQ(result.m_strErr.rfind("vrn-cli: ", 0), 0u) << result.m_strErr;
    EXPECT_NE(result.m_strErr.find("使用方法:"), std::string::npos);
    EXPECT_EQ(result.m_strOut, "");
    // No job ran: the folder holds the source alone.
    std::size_t nEntries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++nEntries;
    }
    EXPECT_EQ(nEntries, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsageError,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"join", "f", "."},
                    std::vector<std::string>{"split"}, std::vector<std::string>{"split", "f"},
                    std::vector<std::string>{"split", "f", ".", "extra"},
                    std::vector<std::string>{"split", "--size", "5", "f", "."},
                    std::vector<std::string>{"split", "--size", "-1", "f", "."},
                    std::vector<std::string>{"split", "--size", "x", "f", "."},
                    std::vector<std::string>{"split", "--size", "9", "f", "."},
                    std::vector<std::string>{"split", "--naming", "4", "f", "."},
                    std::vector<std::string>{"split", "--naming", "x", "f", "."},
                    std::vector<std::string>{"split", "--colour", "f", "."},
                    std::vector<std::string>{"split", "--no-header", "--batch", "--batch-file", "j",
                                             "f", "."},
                    std::vector<std::string>{"split", "--no-header", "--batch-file", "", "f", "."},
                    std::vector<std::string>{"merge", "f"},
                    std::vector<std::string>{"merge", "--size", "1", "f", "."},
                    std::vector<std::string>{"merge", "--batch", "f", "."}));

}  // namespace
}  // namespace vrn::test
