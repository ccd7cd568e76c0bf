// Answering a question on the terminal, in the test's own process: the lines come from a pipe,
// the transcript goes to a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/answer_reader.h"
#include "cli/line_reader.h"
#include "cli/terminal_output.h"
#include "engine/question.h"
#include "support/temp_dir.h"

namespace vrn::cli {
namespace {

// Standard input as a pipe that holds the given bytes and then ends; the transcript in a file.
class Terminal {
  public:
    explicit Terminal(const std::string& strInput) {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // The whole input is written before anyone reads, so it has to fit the pipe's buffer; a
        // longer text would block here. Once the write end is closed, the reader gets these bytes
        // and then the end of input instead of waiting for more.
        EXPECT_EQ(::write(fds[1], strInput.data(), strInput.size()),
                  static_cast<ssize_t>(strInput.size()));
        ::close(fds[1]);
        m_nIn = fds[0];
        m_nOut = ::open((m_dir / "transcript").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(m_nOut, 0);
    }
    ~Terminal() {
        ::close(m_nIn);
        ::close(m_nOut);
    }
    // A copy would close the same two descriptors a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Reads through the path, not through m_nOut, so the position at which the output goes on
    // writing is not moved.
    std::string Transcript() const { return test::ReadFileBytes(m_dir / "transcript"); }

    // Made before the constructor's body opens the transcript in it, and removed only after the
    // destructor's body has closed the descriptors.
    test::TempDir m_dir;
    int m_nIn = -1;
    int m_nOut = -1;
};

// The texts and the path are the same for all cases, since the answer and the prompt depend on
// kind and style alone.
Question Of(QuestionKind kind, unsigned nStyle) {
    return Question{kind, "text", "caption", nStyle, "/some/file"};
}

constexpr unsigned kYesNo = MB_YESNO | MB_ICONQUESTION;
constexpr unsigned kOkCancel = MB_OKCANCEL | MB_ICONINFORMATION;
constexpr unsigned kRetryCancel = MB_RETRYCANCEL | MB_ICONHAND;
// Overwriting and stopping share the style kYesNo but differ in what Enter means: no for the
// first, yes for the second. The default therefore has to come from the kind of question, not from
// its buttons.
constexpr const char* kOverwritePrompt = "y = はい / n = いいえ (Enter: いいえ) > ";
constexpr const char* kStopPrompt = "y = はい / n = いいえ (Enter: はい) > ";
constexpr const char* kMediumPrompt = "o = OK / c = キャンセル (Enter: OK) > ";
constexpr const char* kRetryPrompt = "r = 再試行 / c = キャンセル (Enter: 再試行) > ";

struct AnswerCase {
    const char* m_pszName;
    QuestionKind m_kind;
    unsigned m_nStyle;
    OverwriteAnswer m_overwrite;
    std::string m_strInput;
    int m_nAnswer;
    // The exact bytes expected on the output, with the answer and its line end: the input is a
    // pipe, so no terminal echoes what was typed and the reader has to write it.
    std::string m_strTranscript;
};

void PrintTo(const AnswerCase& given, std::ostream* os) {
    *os << given.m_pszName;
}

// Enter and the end of input are separate cases: for the next medium Enter means OK, but the end
// of input cancels, since nobody is left to supply one. The overwrite setting answers only
// overwrite questions, so "n" still counts for a stop question under --yes. Blanks and a carriage
// return around an answer are dropped, letter case does not matter, and a whole word such as "yes"
// is refused and asked again.
const AnswerCase kCases[] = {
    {"OverwriteYes", QuestionKind::Overwrite, kYesNo, OverwriteAnswer::Ask, "y\n", IDYES,
     std::string(kOverwritePrompt) + "y\n"},
    {"OverwriteNoInCapitals", QuestionKind::Overwrite, kYesNo, OverwriteAnswer::Ask, "N\n", IDNO,
     std::string(kOverwritePrompt) + "N\n"},
    {"OverwriteEmptyLineIsNo", QuestionKind::Overwrite, kYesNo, OverwriteAnswer::Ask, "\n", IDNO,
     std::string(kOverwritePrompt) + "\n"},
    {"OverwriteEndOfInputIsNo", QuestionKind::Overwrite, kYesNo, OverwriteAnswer::Ask, "", IDNO,
     std::string(kOverwritePrompt) + "いいえ (入力の終わり)\n"},
    {"OverwriteWithYes", QuestionKind::Overwrite, kYesNo, OverwriteAnswer::Yes, "n\n", IDYES,
     "はい (--yes)\n"},
    {"OverwriteWithNoClobber", QuestionKind::Overwrite, kYesNo, OverwriteAnswer::No, "y\n", IDNO,
     "いいえ (--no-clobber)\n"},
    {"StopEmptyLineIsYes", QuestionKind::Stop, kYesNo, OverwriteAnswer::Ask, "\n", IDYES,
     std::string(kStopPrompt) + "\n"},
    {"StopIsAskedDespiteYes", QuestionKind::Stop, kYesNo, OverwriteAnswer::Yes, "n\n", IDNO,
     std::string(kStopPrompt) + "n\n"},
    {"StopEndOfInputIsYes", QuestionKind::Stop, kYesNo, OverwriteAnswer::Ask, "", IDYES,
     std::string(kStopPrompt) + "はい (入力の終わり)\n"},
    {"NextMediumCancel", QuestionKind::NextMedium, kOkCancel, OverwriteAnswer::Ask, "c\n", IDCANCEL,
     std::string(kMediumPrompt) + "c\n"},
    {"NextMediumEmptyLineIsOk", QuestionKind::NextMedium, kOkCancel, OverwriteAnswer::Ask, " \r\n",
     IDOK, std::string(kMediumPrompt) + "\n"},
    {"NextMediumEndOfInputIsCancel", QuestionKind::NextMedium, kOkCancel, OverwriteAnswer::Ask, "",
     IDCANCEL, std::string(kMediumPrompt) + "キャンセル (入力の終わり)\n"},
    {"RetryAfterErrorRetry", QuestionKind::RetryAfterError, kRetryCancel, OverwriteAnswer::Ask,
     "r\n", IDRETRY, std::string(kRetryPrompt) + "r\n"},
    {"DamagedPieceEndOfInputIsCancel", QuestionKind::DamagedPiece, kRetryCancel,
     OverwriteAnswer::No, "", IDCANCEL, std::string(kRetryPrompt) + "キャンセル (入力の終わり)\n"},
    {"WrongAnswerIsAskedAgain", QuestionKind::Overwrite, kYesNo, OverwriteAnswer::Ask,
     "x\nyes\ny\n", IDYES,
     std::string(kOverwritePrompt) + "x\ny か n を入力してください。\n" + kOverwritePrompt +
         "yes\ny か n を入力してください。\n" + kOverwritePrompt + "y\n"},
    {"InformationNeedsNoAnswer", QuestionKind::Information, MB_OK | MB_ICONINFORMATION,
     OverwriteAnswer::Ask, "n\n", IDOK, ""},
    {"ErrorNeedsNoAnswer", QuestionKind::Error, MB_OK | MB_ICONHAND, OverwriteAnswer::Ask, "", IDOK,
     ""},
};

class AnswerReaderCase : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerReaderCase, AnswersByKindAndStyle) {
    const AnswerCase& given = GetParam();
    Terminal terminal(given.m_strInput);
    LineReader lines(terminal.m_nIn);
    TerminalOutput output(terminal.m_nOut);
    AnswerReader answers(lines, output, given.m_overwrite);
    // For a wrong answer this one call goes round several times: "x", "yes" and "y" use three
    // lines and print the prompt three times before IDYES comes back.
    EXPECT_EQ(answers.Ask(Of(given.m_kind, given.m_nStyle)), given.m_nAnswer);
    EXPECT_EQ(terminal.Transcript(), given.m_strTranscript);
}

INSTANTIATE_TEST_SUITE_P(Questions, AnswerReaderCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AnswerCase>& param) {
                             return std::string(param.param.m_pszName);
                         });

// -n refuses to replace the file; the stop question right after it is answered はい, so the job
// ends instead of asking about the same file again. Only that one stop question.
TEST(AnswerReaderNoClobber, StopAfterARefusalEndsTheJob) {
    // One line for three questions: the first two are answered by the setting and must not read
    // it, or the last would meet the end of input and give IDYES.
    Terminal terminal("n\n");
    LineReader lines(terminal.m_nIn);
    TerminalOutput output(terminal.m_nOut);
    AnswerReader answers(lines, output, OverwriteAnswer::No);
    EXPECT_EQ(answers.Ask(Of(QuestionKind::Overwrite, kYesNo)), IDNO);
    EXPECT_EQ(answers.Ask(Of(QuestionKind::Stop, kYesNo)), IDYES);
    // The refusal has been used up by the stop question before, so this one goes to the terminal
    // and takes the "n".
    EXPECT_EQ(answers.Ask(Of(QuestionKind::Stop, kYesNo)), IDNO);
    EXPECT_EQ(terminal.Transcript(),
              std::string("いいえ (--no-clobber)\nはい (--no-clobber)\n") + kStopPrompt + "n\n");
}

// Each question reads its own line and no more, in order.
TEST(AnswerReaderLines, EveryQuestionTakesTheNextLine) {
    // Three lines for four questions: "c", an empty one and "y". Reading ahead and dropping the
    // rest would make a later question miss its line.
    Terminal terminal("c\n\ny\n");
    LineReader lines(terminal.m_nIn);
    TerminalOutput output(terminal.m_nOut);
    AnswerReader answers(lines, output);
    EXPECT_EQ(answers.Ask(Of(QuestionKind::NextMedium, kOkCancel)), IDCANCEL);
    // The empty line counts as an answer of its own, here the default no; skipping it would hand
    // this question the "y" meant for the next.
    EXPECT_EQ(answers.Ask(Of(QuestionKind::Overwrite, kYesNo)), IDNO);
    EXPECT_EQ(answers.Ask(Of(QuestionKind::Stop, kYesNo)), IDYES);
    EXPECT_EQ(answers.Ask(Of(QuestionKind::Stop, kYesNo)), IDYES);  // the input has ended
    EXPECT_TRUE(lines.AtEnd());
}

}  // namespace
}  // namespace vrn::cli
