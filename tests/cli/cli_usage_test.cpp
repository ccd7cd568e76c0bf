// The command line of vrn-cli: help, version and usage errors.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli_process.h"
#include "support/temp_dir.h"

namespace vrn::test {
namespace {

// Runs vrn-cli as a process through RunCli and compares its exit status, standard output and
// standard error. Requests for help or the version end with 0 and leave standard error empty; the
// same requests end with 1 when their output cannot be written. Wrong command lines end with 2,
// print two lines on standard error and must leave the working folder as it was. Apart from the
// version test, each group is one test body run over a list of argument vectors.
TEST(CliUsage, VersionIsTheProductVersion) {
    // The number is written out here and again in the expected output, so a new version needs both
    // changed along with the macro.
    EXPECT_STREQ(VRN_VERSION_TEXT, "1.4.1.7");
    const CliResult result = RunCli({"--version"});
    EXPECT_EQ(result.m_nExit, 0);
    EXPECT_EQ(result.m_strOut, "vrn-cli 1.4.1.7\n");
    EXPECT_EQ(result.m_strErr, "");
}

// The parameter is the argument list passed to RunCli.
class CliHelp : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliHelp, PrintsTheUsageOnStandardOutput) {
    const CliResult result = RunCli(GetParam());
    EXPECT_EQ(result.m_nExit, 0);
    // The help is searched for fragments rather than compared whole, so other parts of it can
    // change without touching this test.
    EXPECT_NE(result.m_strOut.find("使用方法:"), std::string::npos);
    // The adjacent literals join into one string without line breaks, so the split synopsis has to
    // appear on a single line with its options in this order.
    EXPECT_NE(result.m_strOut.find("vrn-cli split [--size N] [--bytes SIZE] [--naming N] "
                                   "[--no-header] "
                                   "[--batch | --batch-file NAME] [--checksum] "
                                   "[--recovery PERCENT] FILE FOLDER"),
              std::string::npos);
    EXPECT_NE(result.m_strOut.find("vrn-cli merge FILE FOLDER"), std::string::npos);
    EXPECT_NE(result.m_strOut.find("vrn-cli repair FILE"), std::string::npos);
    EXPECT_EQ(result.m_strErr, "");
}

// Help has to win over the check for missing arguments: "split" by itself is a usage error with
// status 2 further down, but "split --help" must end with 0.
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
    // On Linux, writes to /dev/full fail with ENOSPC, which stands in for a full disk.
    options.m_strOutPath = "/dev/full";
    const CliResult result = RunCli(GetParam(), {}, options);
    EXPECT_EQ(result.m_nExit, 1);
    // The reason is built with strerror in the test process, so it matches only while both
    // processes produce that text in the same language.
    EXPECT_EQ(result.m_strErr, std::string("vrn-cli: 標準出力への書き込みに失敗しました。(") +
                                   std::strerror(ENOSPC) + ")\n");
}

INSTANTIATE_TEST_SUITE_P(Flags, CliAnswerOnFullOutput,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"--version"},
                                         std::vector<std::string>{"-h"},
                                         std::vector<std::string>{"merge", "--help"}));

struct UsageErrorCase {
    std::vector<std::string> m_args;
    const char* m_szProblem;  // the first line, after "vrn-cli: "
    // The instantiation below gives no name function, so gtest numbers the cases and this text
    // tells which one failed. The brackets keep an empty argument visible: the row with an empty
    // batch file name prints [] at that place.
    friend void PrintTo(const UsageErrorCase& c, std::ostream* os) {
        for (const std::string& arg : c.m_args) {
            *os << "[" << arg << "]";
        }
    }
};

// The cases share this one body, so every message in the table is held to the same two-line form
// and the same status.
class CliUsageError : public testing::TestWithParam<UsageErrorCase> {};

// One line naming the problem in Japanese, one pointing to the help; no usage text and none of
// the option library's English.
TEST_P(CliUsageError, NamesTheProblemOnOneLineExitsWithTwoAndTouchesNothing) {
    TempDir dir;
    // The source exists and has content, so that a split of "f" is refused for its arguments and
    // not for a missing file.
    WriteFileBytes(dir / "f", PatternBytes(2000000));
    CliOptions options;
    // The relative names "f" and "." in the table resolve against this folder.
    options.m_strWorkDir = dir.Path();
    // Answers are waiting on the input, so a job started by mistake could go on past its questions
    // and leave files for the count below.
    const CliResult result = RunCli(GetParam().m_args, "y\ny\ny\n", options);
    EXPECT_EQ(result.m_nExit, 2);
    // Equality over all of standard error proves that nothing stands before, between or after the
    // two lines.
    EXPECT_EQ(result.m_strErr, std::string("vrn-cli: ") + GetParam().m_szProblem +
                                   "\n詳しくは vrn-cli --help を参照してください。\n");
    EXPECT_EQ(result.m_strOut, "");
    // No job ran: the folder holds the source alone.
    std::size_t nEntries = 0;
    // The iterator skips "." and "..", does not descend, and counts folders as well as files. The
    // entry itself is not needed.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++nEntries;
    }
    EXPECT_EQ(nEntries, 1u);
}

using Args = std::vector<std::string>;

// Several rows fix which check speaks first. "--naming 3 --batch" is told that --no-header is
// needed, and only once that is given does the clash with --naming 3 show. In "--size -1" the -1
// is taken as the value, so the range message appears and not the one for unknown options. An
// option at the end without its value gets the same message as a bad value. The "-y split -n" row
// finds the clash across the subcommand, and split's own options are unknown to merge.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsageError,
    testing::Values(
        UsageErrorCase{Args{}, "split、merge か verify を指定してください。"},
        UsageErrorCase{Args{"-q"}, "split、merge か verify を指定してください。"},
        UsageErrorCase{Args{"join", "f", "."}, "不明なｻﾌﾞｺﾏﾝﾄﾞです: join"},
        UsageErrorCase{Args{"split"}, "FILE と FOLDER を指定してください。"},
        UsageErrorCase{Args{"split", "f"}, "FOLDER を指定してください。"},
        UsageErrorCase{Args{"split", "f", ".", "extra"}, "余分な引数です: extra"},
        UsageErrorCase{Args{"split", "--size", "5", "f", "."},
                       "--size 5 (ｻｲｽﾞ指定) には --bytes でｻｲｽﾞを指定してください。"},
        UsageErrorCase{Args{"split", "--size", "6", "f", "."},
                       "--size には 0 から 5 の数を指定してください。"},
        UsageErrorCase{Args{"split", "--bytes", "25X", "f", "."},
                       "--bytes には 25M, 1.5G, 700000 のようなｻｲｽﾞを指定してください。"},
        UsageErrorCase{Args{"split", "--bytes", "0", "f", "."},
                       "--bytes には 25M, 1.5G, 700000 のようなｻｲｽﾞを指定してください。"},
        UsageErrorCase{Args{"split", "f", ".", "--bytes"},
                       "--bytes には 25M, 1.5G, 700000 のようなｻｲｽﾞを指定してください。"},
        UsageErrorCase{Args{"split", "--size", "3", "--bytes", "25M", "f", "."},
                       "--bytes は --size 5 (ｻｲｽﾞ指定) のｻｲｽﾞです。--size 3 とは同時に指定できま"
                       "せん。"},
        UsageErrorCase{Args{"split", "--size", "-1", "f", "."},
                       "--size には 0 から 5 の数を指定してください。"},
        UsageErrorCase{Args{"split", "--size", "x", "f", "."},
                       "--size には 0 から 5 の数を指定してください。"},
        UsageErrorCase{Args{"split", "--size", "9", "f", "."},
                       "--size には 0 から 5 の数を指定してください。"},
        UsageErrorCase{Args{"split", "f", ".", "--size"},
                       "--size には 0 から 5 の数を指定してください。"},
        UsageErrorCase{Args{"split", "--naming", "4", "f", "."},
                       "--naming には 0 から 3 の数を指定してください。"},
        UsageErrorCase{Args{"split", "--naming", "x", "f", "."},
                       "--naming には 0 から 3 の数を指定してください。"},
        UsageErrorCase{Args{"split", "--colour", "f", "."}, "不明なｵﾌﾟｼｮﾝです: --colour"},
        UsageErrorCase{Args{"split", "-x", "f", "."}, "不明なｵﾌﾟｼｮﾝです: -x"},
        UsageErrorCase{Args{"split", "--no-header", "--batch", "--batch-file", "j", "f", "."},
                       "--batch と --batch-file は同時に指定できません。"},
        // A merge batch file joins plain pieces under names of their own alone.
        UsageErrorCase{Args{"split", "--batch", "f", "."},
                       "--batch は --no-header を付けた分割でのみ指定できます。"},
        UsageErrorCase{Args{"split", "--batch-file", "j", "f", "."},
                       "--batch-file は --no-header を付けた分割でのみ指定できます。"},
        UsageErrorCase{Args{"split", "--naming", "3", "--batch", "f", "."},
                       "--batch は --no-header を付けた分割でのみ指定できます。"},
        UsageErrorCase{Args{"split", "--no-header", "--naming", "3", "--batch", "f", "."},
                       "--batch は --naming 3 (変更なし) とは同時に指定できません。"},
        UsageErrorCase{Args{"split", "--naming", "3", "--no-header", "--batch-file", "j", "f", "."},
                       "--batch-file は --naming 3 (変更なし) とは同時に指定できません。"},
        UsageErrorCase{Args{"split", "--no-header", "--batch-file", "", "f", "."},
                       "--batch-file にﾌｧｲﾙ名を指定してください。"},
        UsageErrorCase{Args{"split", "f", ".", "--batch-file"},
                       "--batch-file にﾌｧｲﾙ名を指定してください。"},
        UsageErrorCase{Args{"-y", "split", "-n", "f", "."},
                       "--yes と --no-clobber は同時に指定できません。"},
        UsageErrorCase{Args{"merge", "f"}, "FOLDER を指定してください。"},
        UsageErrorCase{Args{"merge", "--size", "1", "f", "."}, "不明なｵﾌﾟｼｮﾝです: --size"},
        UsageErrorCase{Args{"merge", "--batch", "f", "."}, "不明なｵﾌﾟｼｮﾝです: --batch"}));

}  // namespace
}  // namespace vrn::test
