#pragma once

#include <optional>
#include <string>

#include "engine/job.h"

namespace vrn::cli {

class AnswerReader;
class TerminalOutput;

// The main window's services on a terminal: every message box goes to standard error as
// "caption: text", a question then reads its answer; the batch file's save chooser takes the
// name from the command line instead of asking.
class TerminalServices : public JobServices {
  public:
    // strBatchName: the batch file's name from the command line, empty for the name offered.
    // strStartDir: the folder relative destination folders were typed in. bQuiet: 情報
    // messages with OK alone are not shown (questions and errors are).
    TerminalServices(TerminalOutput& output, AnswerReader& answers, ProgressWindow& progress,
                     std::string strBatchName, std::string strStartDir, bool bQuiet = false);

    int Ask(const Question& question) override;
    std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request) override;
    ProgressWindow& Progress() override { return m_progress; }

  private:
    TerminalOutput& m_output;
    AnswerReader& m_answers;
    ProgressWindow& m_progress;
    std::string m_strBatchName;
    std::string m_strStartDir;
    bool m_bQuiet;
};

// Where the batch file goes: the name with the default extension added when it has none, in
// the request's folder unless absolute; relative folders are taken in strStartDir.
std::string BatchFilePath(const std::string& strName, const SaveFileRequest& request,
                          const std::string& strStartDir);

}  // namespace vrn::cli
