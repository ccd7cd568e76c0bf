// The terminal's window services in the test's own process: which messages -q leaves out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/answer_reader.h"
#include "cli/line_reader.h"
#include "cli/terminal_output.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_services.h"
#include "engine/question.h"
#include "support/temp_dir.h"

namespace vrn::cli {
namespace {

// Table-driven tests put questions to a TerminalServices built over real descriptors, then compare
// the returned button and the bytes written. Lines flow from LineReader into AnswerReader, which
// shares one TerminalOutput with the progress and the services. These objects live in an inner
// block, so they are destroyed before the descriptors under them are closed. The last test uses
// TerminalOutput alone, on a pseudo-terminal, to compare the control characters of its status
// line.
struct QuietCase {
    const char* m_pszName;
    QuestionKind m_kind;
    unsigned m_nStyle;
    bool m_bQuiet;
    int m_nAnswer;  // with "c" and then the end of the input
    bool m_bShown;
};

void PrintTo(const QuietCase& given, std::ostream* os) {
    *os << given.m_pszName;
}

// The quiet and plain Information rows differ in the flag alone, so together they pin what quiet
// changes. The other rows are all quiet and must still be shown. The input is the same for each:
// "c" ends a question with a cancel button as IDCANCEL, while Overwrite, which has only yes and
// no, must come out as IDNO.
const QuietCase kCases[] = {
    {"InformationQuiet", QuestionKind::Information, MB_OK | MB_ICONINFORMATION, true, IDOK, false},
    {"Information", QuestionKind::Information, MB_OK | MB_ICONINFORMATION, false, IDOK, true},
    {"ErrorQuiet", QuestionKind::Error, MB_OK | MB_ICONHAND, true, IDOK, true},
    {"NextMediumQuiet", QuestionKind::NextMedium, MB_OKCANCEL | MB_ICONINFORMATION, true, IDCANCEL,
     true},
    {"RetryAfterErrorQuiet", QuestionKind::RetryAfterError, MB_RETRYCANCEL | MB_ICONHAND, true,
     IDCANCEL, true},
    {"OverwriteQuiet", QuestionKind::Overwrite, MB_YESNO | MB_ICONQUESTION, true, IDNO, true},
};

// A terminal for one test: its input read from a file that holds the given lines, what it shows
// written to a file of the test's folder.
struct FileTerminal {
    // The input file is written before it is opened, because O_RDONLY does not create it. A failed
    // open leaves -1 here, and the tests assert on both descriptors, since a fatal gtest assertion
    // cannot be used in a constructor.
    explicit FileTerminal(const std::string& strInput) {
        test::WriteFileBytes(dir / "input", strInput);
        nIn = ::open((dir / "input").c_str(), O_RDONLY | O_CLOEXEC);
        nOut = ::open((dir / "err").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    // Members are destroyed after this body, so both files are closed before dir goes.
    ~FileTerminal() {
        ::close(nIn);
        ::close(nOut);
    }
    // A copy would close the same two descriptors a second time.
    FileTerminal(const FileTerminal&) = delete;
    FileTerminal& operator=(const FileTerminal&) = delete;
    // Reads by path and not through nOut, so the write position of nOut stays where it is.
    std::string Shown() const { return test::ReadFileBytes(dir / "err"); }

    test::TempDir dir;
    int nIn = -1;
    int nOut = -1;
};

class QuietMode : public testing::TestWithParam<QuietCase> {};

TEST_P(QuietMode, LeavesOutInformationAlone) {
    const QuietCase& given = GetParam();
    FileTerminal terminal("c\n");
    const test::TempDir& dir = terminal.dir;
    ASSERT_GE(terminal.nIn, 0);
    ASSERT_GE(terminal.nOut, 0);
    {
        LineReader lines(terminal.nIn);
        TerminalOutput output(terminal.nOut);
        AnswerReader answers(lines, output);
        // Quiet goes in with opposite senses: negated for the progress, as it is for the services.
        TerminalProgress progress(output, !given.m_bQuiet);
        TerminalServices services(output, answers, progress, "", dir.Path(), given.m_bQuiet);
        const std::string strText = "ファイル " + dir / "f" + " についての知らせです。";
        // The sixth field of the question, the errno that the ErrorReason cases fill in, is left
        // to its default here.
        EXPECT_EQ(services.Ask({given.m_kind, strText, "見出し", given.m_nStyle, dir / "f"}),
                  given.m_nAnswer);
        const std::string strShown = terminal.Shown();
        if (given.m_bShown) {
            // Only the start is compared, because a prompt and its answer may follow the text.
            EXPECT_TRUE(strShown.starts_with("見出し: " + strText + "\n")) << strShown;
        } else {
            EXPECT_EQ(strShown, "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, QuietMode, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<QuietCase>& param) {
                             // gtest needs a unique name of letters, digits and underscores for
                             // each case, so the table names must keep to that.
                             return std::string(param.param.m_pszName);
                         });

// An error the system gave a reason for shows the file and the reason after the text.
struct ReasonCase {
    const char* m_pszName;
    const char* m_pszPath;  // relative to the test's folder; null for none
    // 0 stands for no reason.
    int m_nErrno;
    const char* m_pszShown;  // after "ｴﾗｰ: 読めません。\n", {dir} for the folder
};

void PrintTo(const ReasonCase& given, std::ostream* os) {
    *os << given.m_pszName;
}

// The four rows are the combinations of path and reason. A path without a reason adds nothing: "f"
// with 0 must show the text line alone, while "f" with ENOENT adds a line with both.
const ReasonCase kReasonCases[] = {
    {"PathAndReason", "f", ENOENT, "{dir}/f: No such file or directory\n"},
    {"ReasonAlone", nullptr, ENOSPC, "No space left on device\n"},
    {"PathAlone", "f", 0, ""},
    {"Neither", nullptr, 0, ""},
};

class ErrorReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(ErrorReason, FollowsTheText) {
    const ReasonCase& given = GetParam();
    test::TempDir dir;
    const int nOut = ::open((dir / "err").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(nOut, 0);
    {
        // A read from descriptor -1 can only fail, so an error with a single OK button has to
        // return IDOK without any usable input.
        LineReader lines(-1);
        TerminalOutput output(nOut);
        AnswerReader answers(lines, output);
        TerminalProgress progress(output);
        TerminalServices services(output, answers, progress, "", dir.Path());
        // The null path of a row is turned into an empty string here and never reaches the path
        // operator of dir.
        const Question question{QuestionKind::Error,
                                "読めません。",
                                "ｴﾗｰ",
                                MB_OK | MB_ICONHAND,
                                given.m_pszPath != nullptr ? dir / given.m_pszPath : "",
                                given.m_nErrno};
        EXPECT_EQ(services.Ask(question), IDOK);
        std::string expected = given.m_pszShown;
        // The folder's path is known only at run time, so the table holds a mark of 5 characters
        // in its place. Rows without the mark are compared as they stand.
        if (const auto nAt = expected.find("{dir}"); nAt != std::string::npos) {
            expected.replace(nAt, 5, dir.Path());
        }
        // The whole output is compared, so an extra line in the PathAlone or Neither case would
        // fail.
        EXPECT_EQ(test::ReadFileBytes(dir / "err"), "ｴﾗｰ: 読めません。\n" + expected);
    }
    ::close(nOut);
}

INSTANTIATE_TEST_SUITE_P(Errors, ErrorReason, testing::ValuesIn(kReasonCases),
                         [](const testing::TestParamInfo<ReasonCase>& param) {
                             return std::string(param.param.m_pszName);
                         });

// Quiet, the questions that -y and -n answer are steps of the job: neither they nor their
// answers are shown. Others are asked as ever.
struct AnsweredCase {
    const char* m_pszName;
    OverwriteAnswer m_overwrite;
    bool m_bQuiet;
    // The length also sets how many questions are asked: one after a yes, two after a no.
    std::vector<int> m_answers;  // to the overwrite question and the stop question after it
    std::string m_strShown;
};

void PrintTo(const AnsweredCase& given, std::ostream* os) {
    *os << given.m_pszName;
}

// These two strings must stay above kAnsweredCases. Its rows join them during dynamic
// initialization, which follows the order of definition within a source file.
const std::string kOverwriteBox = "確認: 上書きしますか？\n";
const std::string kStopBox = "確認: 中断してよろしいですか？\n";

// In the plain rows the answer is followed by the option that gave it, and in the quiet rows for
// Yes and No the output is empty. AskQuiet shows that the defaults differ: at the end of the input
// the overwrite question gives no and the stop question gives yes.
const AnsweredCase kAnsweredCases[] = {
    {"YesQuiet", OverwriteAnswer::Yes, true, {IDYES}, ""},
    {"Yes", OverwriteAnswer::Yes, false, {IDYES}, kOverwriteBox + "はい (--yes)\n"},
    {"NoQuiet", OverwriteAnswer::No, true, {IDNO, IDYES}, ""},
    {"No",
     OverwriteAnswer::No,
     false,
     {IDNO, IDYES},
     kOverwriteBox + "いいえ (--no-clobber)\n" + kStopBox + "はい (--no-clobber)\n"},
    // The end of the input answers: the questions are shown.
    {"AskQuiet",
     OverwriteAnswer::Ask,
     true,
     {IDNO, IDYES},
     kOverwriteBox + "y = はい / n = いいえ (Enter: いいえ) > いいえ (入力の終わり)\n" + kStopBox +
         "y = はい / n = いいえ (Enter: はい) > はい (入力の終わり)\n"},
};

class AnsweredByOptions : public testing::TestWithParam<AnsweredCase> {};

TEST_P(AnsweredByOptions, AreLeftOutWhenQuiet) {
    const AnsweredCase& given = GetParam();
    FileTerminal terminal("");
    const test::TempDir& dir = terminal.dir;
    ASSERT_GE(terminal.nIn, 0);
    ASSERT_GE(terminal.nOut, 0);
    {
        LineReader lines(terminal.nIn);
        TerminalOutput output(terminal.nOut);
        // Here the answer reader needs the quiet flag as well, since it is handed the overwrite
        // option whose answers are to be left out.
        AnswerReader answers(lines, output, given.m_overwrite, given.m_bQuiet);
        TerminalProgress progress(output, !given.m_bQuiet);
        TerminalServices services(output, answers, progress, "", dir.Path(), given.m_bQuiet);
        // The order matters: the loop below takes the questions from the front, so a row with one
        // answer asks about overwriting alone.
        const Question questions[] = {
            {QuestionKind::Overwrite, "上書きしますか？", "確認", MB_YESNO | MB_ICONQUESTION,
             dir / "f", 0},
            {QuestionKind::Stop, "中断してよろしいですか？", "確認", MB_YESNO | MB_ICONQUESTION, "",
             0},
        };
        std::vector<int> got;
        // A row may hold at most two answers, as there are two questions to index.
        for (std::size_t i = 0; i < given.m_answers.size(); ++i) {
            got.push_back(services.Ask(questions[i]));
        }
        EXPECT_EQ(got, given.m_answers);
        EXPECT_EQ(terminal.Shown(), given.m_strShown);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, AnsweredByOptions, testing::ValuesIn(kAnsweredCases),
                         [](const testing::TestParamInfo<AnsweredCase>& param) {
                             return std::string(param.param.m_pszName);
                         });

// The status line on a terminal: redrawn with escape sequences, or on a dumb terminal only
// overwritten, with blanks over the rest of a longer line.
TEST(TerminalStatusLine, UsesNoEscapeSequencesOnADumbTerminal) {
    struct Case {
        const char* m_pszTerm;
        std::string m_strShown;
    };
    // On the dumb terminal "done" (4 characters) over "copying 10%" (11) is padded with 7 blanks,
    // and then 4 blanks clear "done" before the final line. With TERM unset the output is expected
    // to be the same as for xterm.
    const Case cases[] = {
        {"xterm", "\rcopying 10%\x1b[K\rdone\x1b[K\r\x1b[Kfinished\n"},
        {nullptr, "\rcopying 10%\x1b[K\rdone\x1b[K\r\x1b[Kfinished\n"},
        {"dumb", "\rcopying 10%\rdone       \r    \rfinished\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszTerm != nullptr ? c.m_pszTerm : "(unset)");
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process. The other side can be opened only after grantpt and unlockpt.
        const int nMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(nMaster, 0);
        ASSERT_EQ(::grantpt(nMaster), 0);
        ASSERT_EQ(::unlockpt(nMaster), 0);
        const int nSlave = ::open(::ptsname(nMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(nSlave, 0);
        termios mode{};
        ::tcgetattr(nSlave, &mode);
        // With output processing on, the terminal could turn LF into CR LF and the bytes read
        // would differ from those written.
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(nSlave, TCSANOW, &mode);
        {
            TerminalOutput output(nSlave, c.m_pszTerm);
            output.SetStatus("copying 10%");
            output.SetStatus("done");
            output.Write("finished\n");
        }
        // A terminal hands over what was written in as many reads as it likes: read up to the
        // last line's end.
        std::string shown;
        // nSlave stays open until all is read, because on Linux reading the master side can fail
        // with EIO once the other side has been closed.
        while (!shown.ends_with("finished\n")) {
            pollfd ready{nMaster, POLLIN, 0};
            // A wait of at most 5 seconds makes missing output a failure that shows what came so
            // far, not a hang.
            ASSERT_EQ(::poll(&ready, 1, 5000), 1) << shown;
            char chunk[256];
            const ssize_t nRead = ::read(nMaster, chunk, sizeof chunk);
            ASSERT_GT(nRead, 0);
            // The chunk has no terminating null, so the count from read sets the length.
            shown.append(chunk, static_cast<std::size_t>(nRead));
        }
        EXPECT_EQ(shown, c.m_strShown);
        ::close(nSlave);
        ::close(nMaster);
    }
}

}  // namespace
}  // namespace vrn::cli
