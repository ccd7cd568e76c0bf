#pragma once

#include <optional>
#include <string>

#include "engine/job.h"

namespace vrn::cli {

class AnswerReader;
class TerminalOutput;

// The main window's services on a terminal: every message box goes to standard error as
// "caption: text" (and "path: reason" where the system gave one), a question then reads its
// answer; the batch file's save chooser takes the name from the command line instead of asking.
class TerminalServices : public JobServices {
  public:
    // strBatchName: the batch file's name from the command line, empty for the name offered.
    // strStartDir: the folder relative destination folders were typed in. bQuiet: 情報
    // messages with OK alone are not shown, nor the questions -y and -n answer (other
    // questions and errors are).
    TerminalServices(TerminalOutput& output, AnswerReader& answers, ProgressWindow& progress,
                     std::string strBatchName, std::string strStartDir, bool bQuiet = false);

    int Ask(const Question& question) override;
    std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request) override;
    ProgressWindow& Progress() override { return m_progress; }
    // TRUE when the last stop question was answered はい after Ctrl+C (the press that asked it,
    // or one at a question before it): the job ended as an interrupted program.
    bool StoppedByInterrupt() const { return m_bStoppedByInterrupt; }

  private:
    TerminalOutput& m_output;
    AnswerReader& m_answers;
    ProgressWindow& m_progress;
    std::string m_strBatchName;
    std::string m_strStartDir;
    bool m_bQuiet;
    // Ctrl+C presses counted when the last stop question was answered.
    unsigned m_nPressesAtStop;
    bool m_bStoppedByInterrupt = false;
};

// Where the batch file goes: the name with the default extension added when it has none, in
// the request's folder unless absolute; relative folders are taken in strStartDir.
std::string BatchFilePath(const std::string& strName, const SaveFileRequest& request,
                          const std::string& strStartDir);

}  // namespace vrn::cli
