// The command line of vrn-cli read in the test's own process: each line gives a request, or the
// text and status it ends with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_options.h"
#include "support/temp_dir.h"

namespace vrn::cli {
namespace {

// Runs ReadCommandLine on a line without its program name, which is put in front here. The table
// rows below therefore start at the first real argument, and an empty row means vrn-cli typed
// alone.
std::variant<CommandRequest, CommandAnswer> Read(std::vector<std::string> args) {
    // The insert has to come before any pointer is taken: it moves the strings and may reallocate
    // the vector, so earlier c_str() results would dangle.
    args.insert(args.begin(), "vrn-cli");
    std::vector<const char*> argv;
    // By reference, since a pointer into a loop copy would be dead after its pass.
    for (const std::string& strArg : args) {
        argv.push_back(strArg.c_str());
    }
    // argv ends in a null pointer as it does for main. The count passed is args.size(), which
    // leaves the null out: {"split", "f", "d"} gives 4 with 5 entries in argv.
    argv.push_back(nullptr);
    return ReadCommandLine(static_cast<int>(args.size()), argv.data());
}

// The whole text of a usage error: the problem behind the program's name, then the line pointing
// to --help. The rows of kAnswers give only the problem, so a change to the frame is made here
// once.
std::string Usage(const std::string& strProblem) {
    return "vrn-cli: " + strProblem + "\n詳しくは vrn-cli --help を参照してください。\n";
}

// A request as the command line should give it, from the defaults.
struct Expected {
    // 0 is split and 1 is merge; verify has the constant kOperationVerify.
    int m_nOperation = 0;
    // The number given to --size, 0 to 5. 5 stands for a size of the user's own and goes with
    // m_nCustomSize.
    int m_nSize = 0;
    std::string m_strFile = "f";
    std::string m_strFolder = "d";
    int m_bHeader = 1;
    int m_nNaming = 0;
    int m_bMakeBatch = 0;
    int m_bChecksum = 0;
    // In bytes, and 0 as long as --bytes is not given.
    std::int64_t m_nCustomSize = 0;
    std::string m_strBatchName;
    bool m_bQuiet = false;
    // Ask holds when neither --yes nor --no-clobber is on the line.
    OverwriteAnswer m_overwrite = OverwriteAnswer::Ask;
};

struct RequestCase {
    std::vector<std::string> m_args;
    Expected m_expected;
};

// googletest finds this by argument-dependent lookup and shows the command line for a failing row
// instead of the raw bytes of the struct.
void PrintTo(const RequestCase& given, std::ostream* os) {
    for (const std::string& strArg : given.m_args) {
        *os << strArg << ' ';
    }
}

// Starts from the defaults and applies one change, so a row names only the fields that differ from
// a plain split of f into d. A plain function pointer is enough because the lambdas capture
// nothing.
Expected With(void (*change)(Expected&)) {
    Expected expected;
    change(expected);
    return expected;
}

const RequestCase kRequests[] = {
    {{"split", "f", "d"}, {}},
    {{"merge", "f", "d"}, With([](Expected& e) { e.m_nOperation = 1; })},
    {{"verify", "f"}, With([](Expected& e) {
         e.m_nOperation = kOperationVerify;
         // verify takes a FILE alone, so the default "d" must go.
         e.m_strFolder.clear();
         e.m_bMakeBatch = 1;  // verify reads no options: they stay as AppOptions starts them
     })},
    {{"split", "--size", "3", "f", "d"}, With([](Expected& e) { e.m_nSize = 3; })},
    // The last of a repeated option counts.
    {{"split", "--size", "1", "--size", "4", "f", "d"}, With([](Expected& e) { e.m_nSize = 4; })},
    {{"split", "--bytes", "25M", "f", "d"}, With([](Expected& e) {
         // --bytes alone also selects size 5; the user need not give --size.
         e.m_nSize = 5;
         // M counts in units of 1024 * 1024: 25 << 20 is 26214400 bytes.
         e.m_nCustomSize = 25 << 20;
     })},
    {{"split", "--size", "5", "--bytes", "700000", "f", "d"}, With([](Expected& e) {
         // Naming size 5 outright beside --bytes is accepted. Any other --size with --bytes is an
         // error, as kAnswers shows for 2.
         e.m_nSize = 5;
         e.m_nCustomSize = 700000;
     })},
    {{"split", "--naming", "2", "f", "d"}, With([](Expected& e) { e.m_nNaming = 2; })},
    {{"split", "--no-header", "--batch", "f", "d"}, With([](Expected& e) {
         // --batch is refused without --no-header, so the two are tested together.
         e.m_bHeader = 0;
         e.m_bMakeBatch = 1;
     })},
    {{"split", "--no-header", "--batch-file", "join", "f", "d"}, With([](Expected& e) {
         e.m_bHeader = 0;
         e.m_bMakeBatch = 1;
         // The name stays as typed; no extension is added at this stage.
         e.m_strBatchName = "join";
     })},
    {{"split", "--checksum", "f", "d"}, With([](Expected& e) { e.m_bChecksum = 1; })},
    // The common flags before or after the subcommand.
    {{"-q", "-y", "split", "f", "d"}, With([](Expected& e) {
         e.m_bQuiet = true;
         e.m_overwrite = OverwriteAnswer::Yes;
     })},
    {{"merge", "f", "d", "--quiet", "--no-clobber"}, With([](Expected& e) {
         // Flags also count after the positional arguments, here in their long forms.
         e.m_nOperation = 1;
         e.m_bQuiet = true;
         e.m_overwrite = OverwriteAnswer::No;
     })},
    {{"split", "--", "-f", "d"}, With([](Expected& e) { e.m_strFile = "-f"; })},
};

class CommandLineRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(CommandLineRequest, GivesTheRequest) {
    const auto read = Read(GetParam().m_args);
    // Stops the test before the std::get below would throw on the wrong alternative. The streamed
    // text is evaluated only on failure, when the variant holds the answer, and so shows which
    // error came instead of a request.
    ASSERT_TRUE(std::holds_alternative<CommandRequest>(read))
        << std::get<CommandAnswer>(read).m_strText;
    const CommandRequest& request = std::get<CommandRequest>(read);
    const Expected& expected = GetParam().m_expected;
    // Compared field by field, so a failure names the field. The header, naming, batch, checksum
    // and custom size values sit in the nested m_options, the rest in the request itself.
    EXPECT_EQ(request.m_nOperation, expected.m_nOperation);
    EXPECT_EQ(request.m_nSize, expected.m_nSize);
    EXPECT_EQ(request.m_strFile, expected.m_strFile);
    EXPECT_EQ(request.m_strFolder, expected.m_strFolder);
    EXPECT_EQ(request.m_options.m_bHeader, expected.m_bHeader);
    EXPECT_EQ(request.m_options.m_nNaming, expected.m_nNaming);
    EXPECT_EQ(request.m_options.m_bMakeBatch, expected.m_bMakeBatch);
    EXPECT_EQ(request.m_options.m_bChecksum, expected.m_bChecksum);
    EXPECT_EQ(request.m_options.m_nCustomSize, expected.m_nCustomSize);
    EXPECT_EQ(request.m_strBatchName, expected.m_strBatchName);
    EXPECT_EQ(request.m_bQuiet, expected.m_bQuiet);
    EXPECT_EQ(request.m_overwrite, expected.m_overwrite);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineRequest, testing::ValuesIn(kRequests));

struct AnswerCase {
    std::vector<std::string> m_args;
    std::string m_strText;
    // 0 for help and version, 2 for a usage error.
    int m_nStatus;
    // True when the text was asked for and belongs on standard output, false for errors.
    bool m_bStandardOutput;
};

void PrintTo(const AnswerCase& given, std::ostream* os) {
    for (const std::string& strArg : given.m_args) {
        *os << strArg << ' ';
    }
}

// Each error row breaks one rule and keeps the rest of its line valid where it can, so the
// expected text can only come from that rule. For example, the --batch with --batch-file row
// carries --no-header, as its absence would be an error of its own.
const AnswerCase kAnswers[] = {
    {{"--help"}, UsageText(), 0, true},
    {{"split", "-h"}, UsageText(), 0, true},
    {{"verify", "--help"}, UsageText(), 0, true},
    {{"--version"}, "vrn-cli " VRN_VERSION_TEXT "\n", 0, true},
    {{}, Usage("split、merge か verify を指定してください。"), 2, false},
    {{"join", "f", "d"}, Usage("不明なｻﾌﾞｺﾏﾝﾄﾞです: join"), 2, false},
    {{"split", "--fast", "f", "d"}, Usage("不明なｵﾌﾟｼｮﾝです: --fast"), 2, false},
    {{"split", "f", "d", "e"}, Usage("余分な引数です: e"), 2, false},
    {{"split", "f", "d", "merge", "g", "h"},
     Usage("split と merge は同時に指定できません。"),
     2,
     false},
    {{"verify", "f", "split", "g", "h"},
     Usage("verify は split や merge と同時に指定できません。"),
     2,
     false},
    {{"split"}, Usage("FILE と FOLDER を指定してください。"), 2, false},
    {{"merge", "f"}, Usage("FOLDER を指定してください。"), 2, false},
    {{"verify"}, Usage("FILE を指定してください。"), 2, false},
    {{"-y", "-n", "split", "f", "d"},
     Usage("--yes と --no-clobber は同時に指定できません。"),
     2,
     false},
    {{"split", "--no-header", "--batch", "--batch-file", "j", "f", "d"},
     Usage("--batch と --batch-file は同時に指定できません。"),
     2,
     false},
    {{"split", "--size", "6", "f", "d"},
     Usage("--size には 0 から 5 の数を指定してください。"),
     2,
     false},
    {{"split", "--size", "+1", "f", "d"},
     Usage("--size には 0 から 5 の数を指定してください。"),
     2,
     false},
    {{"split", "f", "d", "--size"},
     Usage("--size には 0 から 5 の数を指定してください。"),
     2,
     false},
    {{"split", "--naming", "4", "f", "d"},
     Usage("--naming には 0 から 3 の数を指定してください。"),
     2,
     false},
    {{"split", "f", "d", "--batch-file"},
     Usage("--batch-file にﾌｧｲﾙ名を指定してください。"),
     2,
     false},
    {{"split", "--no-header", "--batch-file", "", "f", "d"},
     Usage("--batch-file にﾌｧｲﾙ名を指定してください。"),
     2,
     false},
    {{"split", "--bytes", "lots", "f", "d"},
     Usage("--bytes には 25M, 1.5G, 700000 のようなｻｲｽﾞを指定してください。"),
     2,
     false},
    {{"split", "--size", "2", "--bytes", "25M", "f", "d"},
     Usage("--bytes は --size 5 (ｻｲｽﾞ指定) のｻｲｽﾞです。--size 2 とは同時に指定できません。"),
     2,
     false},
    {{"split", "--size", "5", "f", "d"},
     Usage("--size 5 (ｻｲｽﾞ指定) には --bytes でｻｲｽﾞを指定してください。"),
     2,
     false},
    {{"split", "--batch", "f", "d"},
     Usage("--batch は --no-header を付けた分割でのみ指定できます。"),
     2,
     false},
    {{"split", "--no-header", "--naming", "3", "--batch-file", "j", "f", "d"},
     Usage("--batch-file は --naming 3 (変更なし) とは同時に指定できません。"),
     2,
     false},
};

class CommandLineAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(CommandLineAnswer, EndsWithItsTextAndStatus) {
    const auto read = Read(GetParam().m_args);
    // Checked first, as std::get throws if the line was taken for a request.
    ASSERT_TRUE(std::holds_alternative<CommandAnswer>(read));
    const CommandAnswer& answer = std::get<CommandAnswer>(read);
    EXPECT_EQ(answer.m_strText, GetParam().m_strText);
    EXPECT_EQ(answer.m_nStatus, GetParam().m_nStatus);
    EXPECT_EQ(answer.m_bStandardOutput, GetParam().m_bStandardOutput);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineAnswer, testing::ValuesIn(kAnswers));

// ParseCommandLine writes the answer where it belongs and gives its status.
TEST(CommandLineWritten, UsageErrorGoesToStandardErrorWithStatusTwo) {
    test::TempDir dir;
    // Standard error goes to a real file for the length of one call, so the test can read back
    // exactly what was written.
    const int nFile = ::open((dir / "err").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(nFile, 0);
    // Kept so that the test process gets its own standard error back afterwards.
    const int nSaved = ::dup(STDERR_FILENO);
    ::dup2(nFile, STDERR_FILENO);
    // The null is not counted in the 2 passed below.
    const char* const argv[] = {"vrn-cli", "split", nullptr};
    // No assertion stands between the two redirections: a failed ASSERT returns at once and would
    // leave standard error pointing at the file for the tests that follow.
    const auto parsed = ParseCommandLine(2, argv);
    ::dup2(nSaved, STDERR_FILENO);
    ::close(nSaved);
    ::close(nFile);
    ASSERT_TRUE(std::holds_alternative<ExitNow>(parsed));
    EXPECT_EQ(std::get<ExitNow>(parsed).m_nStatus, kExitUsage);
    // Compares the entire file, so extra output would fail too. The text is the one kAnswers
    // expects for a lone "split".
    EXPECT_EQ(test::ReadFileBytes(dir / "err"), Usage("FILE と FOLDER を指定してください。"));
}

}  // namespace
}  // namespace vrn::cli
