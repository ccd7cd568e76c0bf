// The terminal's window services in the test's own process: which messages -q leaves out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "cli/answer_reader.h"
#include "cli/line_reader.h"
#include "cli/terminal_output.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_services.h"
#include "engine/question.h"
#include "support/temp_dir.h"

namespace vrn::cli {
namespace {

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

class QuietMode : public testing::TestWithParam<QuietCase> {};

TEST_P(QuietMode, LeavesOutInformationAlone) {
    const QuietCase& given = GetParam();
    test::TempDir dir;
    test::WriteFileBytes(dir / "input", "c\n");
    const int nIn = ::open((dir / "input").c_str(), O_RDONLY | O_CLOEXEC);
    const int nOut = ::open((dir / "err").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(nIn, 0);
    ASSERT_GE(nOut, 0);
    {
        LineReader lines(nIn);
        TerminalOutput output(nOut);
        AnswerReader answers(lines, output);
        TerminalProgress progress(output, !given.m_bQuiet);
        TerminalServices services(output, answers, progress, "", dir.Path(), given.m_bQuiet);
        const std::string strText = "ファイル " + dir / "f" + " についての知らせです。";
        EXPECT_EQ(services.Ask({given.m_kind, strText, "見出し", given.m_nStyle, dir / "f"}),
                  given.m_nAnswer);
        const std::string strShown = test::ReadFileBytes(dir / "err");
        if (given.m_bShown) {
            EXPECT_TRUE(strShown.starts_with("見出し: " + strText + "\n")) << strShown;
        } else {
            EXPECT_EQ(strShown, "");
        }
    }
    ::close(nIn);
    ::close(nOut);
}

INSTANTIATE_TEST_SUITE_P(Kinds, QuietMode, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<QuietCase>& param) {
                             return std::string(param.param.m_pszName);
                         });

}  // namespace
}  // namespace vrn::cli
