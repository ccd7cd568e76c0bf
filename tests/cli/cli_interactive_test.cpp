// vrn-cli driven question by question, on a terminal, and with Ctrl+C.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "cli_files.h"
#include "cli_process.h"

namespace vrn::test {
namespace {

// Three pieces with headers of dir/src/data.bin in dir/pieces.
void SplitThree(const TempDir& dir) {
    MakeDir(dir / "src");
    MakeDir(dir / "pieces");
    MakeDir(dir / "out");
    MakeSource(dir / "src/data.bin", 1600000);
    const CliResult split = RunCli({"split", "--size", "3", dir / "src/data.bin", dir / "pieces"});
    ASSERT_EQ(split.m_nExit, 0) << split.m_strErr;
}

TEST(CliDriver, AnswersOneQuestionAtATimeThroughPipes) {
    TempDir dir;
    SplitThree(dir);
    const std::string piece1 = dir / "pieces/data001.VRN";
    const std::string piece2 = dir / "pieces/data002.VRN";
    CliProcess process({"split", "--size", "3", dir / "src/data.bin", dir / "pieces"});

    // Each question waits for its answer: nothing more arrives until the driver writes one.
    const std::vector<std::pair<std::string, std::string>> script{
        {OverwritePiece(piece1), "n"},
        {kStopQuestion, "n"},
        {OverwritePiece(piece1), "y"},
        {OverwritePiece(piece2), "y"},
        {OverwritePiece(dir / "pieces/data003.VRN"), "y"},
    };
    std::string echo;  // the answer before, repeated after its prompt
    for (const auto& [question, answer] : script) {
        const std::string& prompt = question == kStopQuestion ? kYesNoPrompt : kOverwritePrompt;
        EXPECT_EQ(process.ReadErrUntil(prompt), echo + question + prompt);
        EXPECT_EQ(process.ErrSoFar(0.2), "") << "before the answer to " << question;
        process.Send(answer + "\n");
        echo = answer + "\n";
    }
    EXPECT_EQ(process.ReadErrUntil(kSplitDone), echo + kSplitDone);
    const CliResult result = process.Finish();
    EXPECT_EQ(result.m_nExit, 0);
}

TEST(CliTerminal, ShowsTheStatusLineInPlaceOnlyOnATerminal) {
    TempDir dir;
    MakeDir(dir / "pieces");
    MakeSource(dir / "data.bin", 1600000);
    CliOptions terminal;
    terminal.m_bTerminal = true;
    const CliResult result =
        RunCli({"split", "--size", "3", dir / "data.bin", dir / "pieces"}, {}, terminal);
    EXPECT_EQ(result.m_nExit, 0);
    const std::string& err = result.m_strErr;
    EXPECT_NE(err.find("\r分割中！ (1/3)  残り1600000ﾊﾞｲﾄ  0%\x1b[K"), std::string::npos);
    EXPECT_NE(err.find("\r分割中！ (3/3)  残り"), std::string::npos);
    // Each piece adds its share; the last lines stand near 100%.
    EXPECT_NE(err.find("%\x1b[K"), std::string::npos);
    // The line is taken away before the completion box.
    EXPECT_TRUE(EndsWith(err, "\r\x1b[K" + kSplitDone)) << err;
}

TEST(CliTerminal, AQuestionTakesTheStatusLineAwayAndBringsItBack) {
    TempDir dir;
    SplitThree(dir);
    const std::string piece2 = dir / "pieces/data002.VRN";
    CliOptions terminal;
    terminal.m_bTerminal = true;
    CliProcess process({"split", "--size", "3", dir / "src/data.bin", dir / "pieces"}, terminal);
    std::string shown = process.ReadErrUntil(kOverwritePrompt);
    EXPECT_TRUE(
        EndsWith(shown, "\r\x1b[K" + OverwritePiece(dir / "pieces/data001.VRN") + kOverwritePrompt))
        << shown;
    process.Send("y\n");
    shown = process.ReadErrUntil(kOverwritePrompt);
    EXPECT_EQ(shown.rfind("y\n\r分割中！ (1/3)", 0), 0u) << shown;
    EXPECT_TRUE(EndsWith(shown, OverwritePiece(piece2) + kOverwritePrompt));
    process.Send("y\ny\n");
    const CliResult result = process.Finish();
    EXPECT_EQ(result.m_nExit, 0);
}

// A terminal of TERM=dumb knows no escape sequences: the status line is only overwritten, a
// shorter line covering the rest of a longer one with blanks.
TEST(CliTerminal, ADumbTerminalGetsNoEscapeSequences) {
    TempDir dir;
    MakeDir(dir / "pieces");
    MakeSource(dir / "data.bin", 1600000);
    CliOptions terminal;
    terminal.m_bTerminal = true;
    terminal.m_strTerm = "dumb";
    const CliResult result =
        RunCli({"split", "--size", "3", dir / "data.bin", dir / "pieces"}, {}, terminal);
    EXPECT_EQ(result.m_nExit, 0);
    const std::string& err = result.m_strErr;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_NE(err.find("\r分割中！ (1/3)  残り1600000ﾊﾞｲﾄ  0%"), std::string::npos) << err;
    // The line is blanked out before the completion box.
    const std::size_t nDone = err.rfind(kSplitDone);
    ASSERT_NE(nDone, std::string::npos);
    const std::size_t nBlank = err.rfind('\r', nDone - 2);
    ASSERT_NE(nBlank, std::string::npos);
    EXPECT_GT(nDone - nBlank - 2, 0u);
    EXPECT_EQ(err.substr(nBlank + 1, nDone - nBlank - 2).find_first_not_of(' '), std::string::npos)
        << err;
    EXPECT_EQ(err[nDone - 1], '\r');
}

// What was typed on the terminal before a question was shown does not answer it; a pipe keeps
// answers written ahead (the other tests give all their answers at once).
TEST(CliTerminal, KeysTypedBeforeAQuestionDoNotAnswerIt) {
    TempDir dir;
    SplitThree(dir);
    const std::string piece1 = dir / "pieces/data001.VRN";
    WriteFileBytes(piece1, "old piece");
    CliOptions typed;
    typed.m_bTerminalInput = true;
    typed.m_strTypedAhead = "\ny\n";
    CliProcess process({"split", "--size", "3", dir / "src/data.bin", dir / "pieces"}, typed);
    EXPECT_EQ(process.ReadErrUntil(kOverwritePrompt), OverwritePiece(piece1) + kOverwritePrompt);
    EXPECT_EQ(process.ErrSoFar(0.3), "");
    process.Send("n\n");
    EXPECT_EQ(process.ReadErrUntil(kYesNoPrompt), "n\n" + kStopQuestion + kYesNoPrompt);
    process.Send("y\n");
    const CliResult result = process.Finish();
    EXPECT_EQ(result.m_nExit, 1) << result.m_strErr;
    EXPECT_EQ(ReadFileBytes(piece1), "old piece");
}

// A name can carry control characters (a piece header is outside input): a terminal is not
// driven by them, a pipe gets the text as it is.
TEST(CliTerminal, ControlCharactersInNamesShowAsQuestionMarks) {
    TempDir dir;
    MakeDir(dir / "pieces");
    const std::string name =
        "a\x1b]0;title\x07\r\xc2\x9b"
        "2Jb.bin";
    MakeSource(dir / name, 1600000);
    // Without headers: a header cannot hold the C1 control.
    const std::vector<std::string> args{"split",       "--size",   "3",
                                        "--no-header", dir / name, dir / "pieces"};
    ASSERT_EQ(RunCli(args).m_nExit, 0);
    const std::string piece1 = dir /
                               "pieces/a\x1b]0;title\x07\r\xc2\x9b"
                               "2Jb001.VRN";

    CliOptions terminal;
    terminal.m_bTerminal = true;
    const CliResult shown = RunCli(args, "n\ny\n", terminal);
    EXPECT_EQ(shown.m_nExit, 1);
    EXPECT_NE(shown.m_strErr.find(dir / "pieces/a?]0;title???2Jb001.VRN\nが存在します。"),
              std::string::npos)
        << shown.m_strErr;
    EXPECT_EQ(shown.m_strErr.find("\x1b]"), std::string::npos);
    EXPECT_EQ(shown.m_strErr.find('\a'), std::string::npos);
    EXPECT_EQ(shown.m_strErr.find("\xc2\x9b"), std::string::npos);

    const CliResult piped = RunCli(args, "n\ny\n");
    EXPECT_EQ(piped.m_strErr.rfind(OverwritePiece(piece1), 0), 0u) << piped.m_strErr;
}

// Sends Ctrl+C while the job is between two steps: the program is held still, the signal is
// queued, and it runs on.
void InterruptWhileRunning(pid_t pid) {
    ::kill(pid, SIGSTOP);
    ::kill(pid, SIGINT);
    ::kill(pid, SIGCONT);
}

struct InterruptCase {
    const char* m_szName;
    const char* m_szAnswer;  // null: the input ends instead
    int m_nExit;
    friend void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.m_szName; }
};

class CliInterrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(CliInterrupt, CtrlCDuringAJobAsksWhetherToStop) {
    TempDir dir;
    MakeDir(dir / "pieces");
    // Enough pieces that the job is still running when the first status line is seen.
    const std::string source = dir / "big.bin";
    MakeSource(source, 1);
    ASSERT_EQ(::truncate(source.c_str(), 96 * 1024 * 1024), 0);
    CliOptions terminal;
    terminal.m_bTerminal = true;
    CliProcess process({"split", "--size", "4", "--no-header", source, dir / "pieces"}, terminal);
    process.ReadErrUntil("\r分割中！ (1/");
    InterruptWhileRunning(process.Pid());
    const std::string shown = process.ReadErrUntil(kYesNoPrompt);
    EXPECT_TRUE(EndsWith(shown, kStopQuestion + kYesNoPrompt)) << shown;
    if (GetParam().m_szAnswer != nullptr) {
        process.Send(std::string(GetParam().m_szAnswer) + "\n");
    } else {
        process.CloseInput();
    }
    const CliResult result = process.Finish();
    EXPECT_EQ(result.m_nExit, GetParam().m_nExit) << result.m_strErr;
    EXPECT_EQ(Exists(dir / "pieces/big032.VRN"), GetParam().m_nExit == 0);
    EXPECT_EQ(CountOf(result.m_strErr, kStopQuestion), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, CliInterrupt,
                         testing::Values(InterruptCase{"Stop", "y", 130},
                                         InterruptCase{"StopAtTheEndOfInput", nullptr, 130},
                                         InterruptCase{"GoOn", "n", 0}),
                         [](const testing::TestParamInfo<InterruptCase>& testInfo) {
                             return testInfo.param.m_szName;
                         });

TEST(CliInterrupt, CtrlCAtAQuestionDuringAJobTakesTheAnswerThatStops) {
    TempDir dir;
    SplitThree(dir);
    CliProcess process({"split", "--size", "3", dir / "src/data.bin", dir / "pieces"});
    process.ReadErrUntil(kOverwritePrompt);
    ::kill(process.Pid(), SIGINT);
    EXPECT_EQ(process.ReadErrUntil(kYesNoPrompt),
              "いいえ (Ctrl+C)\n" + kStopQuestion + kYesNoPrompt);
    // The press answered the question; it does not stop the job once more later.
    process.Send("n\ny\ny\ny\n");
    const CliResult result = process.Finish();
    EXPECT_EQ(result.m_nExit, 0) << result.m_strErr;
    EXPECT_EQ(CountOf(result.m_strErr, kStopQuestion), 1u);
}

// A stop that Ctrl+C asked for ends as an interrupted program, so that a shell loop over files
// stops too; a stop the user chose without it is a plain stop.
struct StopCase {
    const char* m_szName;
    bool m_bInterrupt;  // Ctrl+C at the first question, else "n" to it
    int m_nExit;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.m_szName; }
};

class CliStopAtAQuestion : public testing::TestWithParam<StopCase> {};

TEST_P(CliStopAtAQuestion, ExitsAsTheStopWasAskedFor) {
    TempDir dir;
    SplitThree(dir);
    CliProcess process({"split", "--size", "3", dir / "src/data.bin", dir / "pieces"});
    process.ReadErrUntil(kOverwritePrompt);
    if (GetParam().m_bInterrupt) {
        ::kill(process.Pid(), SIGINT);
    } else {
        process.Send("n\n");
    }
    process.ReadErrUntil(kYesNoPrompt);
    process.Send("y\n");
    const CliResult result = process.Finish();
    EXPECT_EQ(result.m_nExit, GetParam().m_nExit) << result.m_strErr;
}

INSTANTIATE_TEST_SUITE_P(Ways, CliStopAtAQuestion,
                         testing::Values(StopCase{"CtrlC", true, 130}, StopCase{"No", false, 1}),
                         [](const testing::TestParamInfo<StopCase>& testInfo) {
                             return testInfo.param.m_szName;
                         });

TEST(CliInterrupt, CtrlCOutsideAJobEndsTheProgram) {
    TempDir dir;
    SplitThree(dir);
    WriteFileBytes(dir / "out/data.bin", "keep me");
    // The merge asks about the existing file before its progress window opens.
    CliProcess process({"merge", dir / "pieces/data001.VRN", dir / "out"});
    process.ReadErrUntil(kOverwritePrompt);
    ::kill(process.Pid(), SIGINT);
    const CliResult result = process.Finish(20);
    EXPECT_EQ(result.m_nSignal, SIGINT);
    EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), "keep me");
}

}  // namespace
}  // namespace vrn::test
