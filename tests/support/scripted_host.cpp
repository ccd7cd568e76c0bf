/*
 * Stands in for the windows the engines talk to, so that a test can script the user and read back
 * what was shown. A test queues answers, then starts an operation through the driver; the job
 * calls back into the host, which records each box and takes the next answer. Each start replaces
 * the driver's job, while the host's records and unused answers carry over.
 */
#include "support/scripted_host.h"

#include <gtest/gtest.h>

namespace vrn::test {

bool ScriptedProgress::OpenProgress() {
    m_bOpen = true;
    m_bOwnerEnabled = false;
    ++m_nOpenCount;
    return true;
}

int ScriptedProgress::SetPos(int nPos) {
    const int nOld = m_nPos;
    m_nPos = nPos;
    m_positions.push_back(m_nPos);
    return nOld;
}

int ScriptedProgress::OffsetPos(int nDelta) {
    const int nOld = m_nPos;
    m_nPos += nDelta;
    m_positions.push_back(m_nPos);
    return nOld;
}

void ScriptedProgress::SetStatusText(const std::string& strText) {
    m_statusLines.push_back(strText);
}

// The hook runs before the flag is read, so a PressCancel made inside it counts for this same
// call. Reading clears the flag: one press cancels once.
bool ScriptedProgress::TakeCancelRequest() {
    ++m_nTakeCount;
    if (m_onTakeCancel) {
        m_onTakeCancel(m_nTakeCount);
    }
    const bool bCancel = m_bCancel;
    m_bCancel = false;
    return bCancel;
}

bool ScriptedProgress::DestroyWindow() {
    const bool bWasOpen = m_bOpen;
    m_bOpen = false;
    m_bOwnerEnabled = true;
    return bWasOpen;
}

int ScriptedHost::Ask(const Question& question) {
    RecordedBox box{question.m_strText, question.m_strCaption, question.m_nStyle, 0,
                    question.m_kind,    question.m_strPath,    question.m_nErrno};
    m_progressOpenAtBox.push_back(m_progress.IsOpen());
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected message box: " << question.m_strCaption << ": "
                      << question.m_strText;
        box.m_nAnswer = StopAnswer(question);
        // ADD_FAILURE doesn't end the test, so an engine that keeps asking is broken off here by
        // an exception.
        if (m_boxes.size() > 1000) {
            throw std::runtime_error("message box loop");
        }
    } else {
        // Taken off the queue before the action runs, so the action may itself queue further
        // answers.
        auto [nAnswer, action] = std::move(m_answers.front());
        m_answers.pop_front();
        if (action) {
            action();
        }
        box.m_nAnswer = nAnswer;
    }
    m_boxes.push_back(box);
    return box.m_nAnswer;
}

std::optional<SaveFileChoice> ScriptedHost::ChooseSaveFile(const SaveFileRequest& request) {
    m_saveRequests.push_back(request);
    return m_saveChoice;
}

void ScriptedHost::Answer(int nAnswer, std::function<void()> action) {
    m_answers.emplace_back(nAnswer, std::move(action));
}

std::vector<std::string> ScriptedHost::Texts() const {
    std::vector<std::string> texts;
    for (const RecordedBox& box : m_boxes) {
        texts.push_back(box.m_strText);
    }
    return texts;
}

JobRequest EngineDriver::Request() const {
    return JobFromMembers(m_nOperation, m_nSize, m_strFile, m_strFolder, m_options);
}

CEngineHost& EngineDriver::Fresh() {
    m_job.reset();
    m_job.emplace(m_services, Request());
    // The route is kept in the driver because a new job doesn't know the one set on its
    // predecessor.
    m_job->SetChunkRoute(m_chunkRoute);
    return *m_job;
}

std::vector<std::string> ScriptedJob::Texts() const {
    return host.Texts();
}

}  // namespace vrn::test
