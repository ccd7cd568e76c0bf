#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "engine/job.h"

namespace vrn::ui {

class CProgressDlg;

// Runs a job off the window's thread, so that the windows stay live for the whole job: they
// repaint, and Esc, Enter, the close box and ｷｬﾝｾﾙ reach the progress window at once. The job's
// questions and the save chooser cross to the window's thread, where they are shown, and the
// job waits for the answer; the progress goes to the window as queued updates; Cancel is a flag
// the job reads without waiting for the window.
class CJobRunner {
  public:
    using AskFunction = std::function<int(const Question&)>;
    using ChooseFunction =
        std::function<std::optional<SaveFileChoice>(const SaveFileRequest& request)>;

    // ask and choose run on the window's thread.
    CJobRunner(CProgressDlg& progress, AskFunction ask, ChooseFunction choose);
    ~CJobRunner();
    CJobRunner(const CJobRunner&) = delete;
    CJobRunner& operator=(const CJobRunner&) = delete;

    // On the window's thread: runs the job and returns its result once it has ended, handling the
    // window's events meanwhile. What escapes the job is thrown again here.
    JobResult Run(const JobRequest& request);
    bool IsRunning() const { return m_bRunning; }

  private:
    CProgressDlg& m_progress;
    AskFunction m_ask;
    ChooseFunction m_choose;
    QObject m_windowThread;  // lives on the window's thread: the target of every crossing
    bool m_bRunning = false;
};

}  // namespace vrn::ui
