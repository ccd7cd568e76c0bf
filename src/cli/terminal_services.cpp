#include "cli/terminal_services.h"

#include <cstring>

#include "cli/answer_reader.h"
#include "cli/interrupt_request.h"
#include "cli/terminal_output.h"
#include "pieces/path_parts.h"
#include "platform/file_status.h"
#include "platform/translation.h"

namespace vrn::cli {

TerminalServices::TerminalServices(TerminalOutput& output, AnswerReader& answers,
                                   ProgressWindow& progress, std::string strBatchName,
                                   std::string strStartDir, bool bQuiet)
    : m_output(output),
      m_answers(answers),
      m_progress(progress),
      m_strBatchName(std::move(strBatchName)),
      m_strStartDir(std::move(strStartDir)),
      m_bQuiet(bQuiet),
      m_nPressesAtStop(InterruptCount()) {}

int TerminalServices::Ask(const Question& question) {
    if (m_bQuiet && question.m_kind == QuestionKind::Information) {
        return IDOK;
    }
    // Quiet, a question the options answer is no more than a step of the job.
    if (!m_bQuiet || !m_answers.AnswersItself(question)) {
        std::string shown = question.m_strCaption + ": " + question.m_strText + "\n";
        // The desktop's box has no room for the system's reason; a script's log needs it.
        if (question.m_nErrno != 0) {
            if (!question.m_strPath.empty()) {
                shown += question.m_strPath + ": ";
            }
            shown += std::strerror(question.m_nErrno);
            shown += "\n";
        }
        m_output.Write(shown);
    }
    const int nAnswer = m_answers.Ask(question);
    if (question.m_kind == QuestionKind::Stop) {
        const unsigned nPresses = InterruptCount();
        m_bStoppedByInterrupt = nAnswer == IDYES && nPresses != m_nPressesAtStop;
        m_nPressesAtStop = nPresses;
    }
    m_output.RedrawStatus();
    return nAnswer;
}

std::optional<SaveFileChoice> TerminalServices::ChooseSaveFile(const SaveFileRequest& request) {
    const std::string strName = m_strBatchName.empty() ? request.m_strFileName : m_strBatchName;
    const std::string strPath = BatchFilePath(strName, request, m_strStartDir);
    FileStatus status;
    // A folder of that name is not replaced; creating the file then fails with its message.
    if (GetStatus(strPath, status) && (status.m_attribute & kAttrDirectory) == 0) {
        if (Ask({QuestionKind::Overwrite, strPath + Tr(" は既に存在します。\n上書きしますか？"),
                 Tr("確認"), MB_YESNO | MB_ICONQUESTION, strPath}) != IDYES) {
            return std::nullopt;
        }
    }
    return SaveFileChoice{strPath, ExtractPathPart(strPath, PART_FNAME | PART_EXT)};
}

std::string BatchFilePath(const std::string& strName, const SaveFileRequest& request,
                          const std::string& strStartDir) {
    std::string strFile = strName;
    if (ExtractPathPart(strFile, PART_EXT).empty() && !request.m_strDefaultExt.empty()) {
        strFile += "." + request.m_strDefaultExt;
    }
    if (strFile.starts_with('/')) {
        return strFile;
    }
    // The writer may make the folder current while it asks; an absolute path means the same
    // file either way.
    std::string strFolder = request.m_strFolder;
    if (!strFolder.starts_with('/') && !strStartDir.empty()) {
        strFolder = JoinPath(strStartDir, strFolder);
    }
    return JoinPath(strFolder, strFile);
}

}  // namespace vrn::cli
