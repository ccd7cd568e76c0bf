#include "ui/job_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <utility>

#include "ui/progress_dlg.h"

namespace vrn::ui {

namespace {

// The job's services on its own thread: every call crosses to the window's thread.
class CrossingServices : public JobServices, private ProgressWindow {
  public:
    CrossingServices(QObject& windowThread, CProgressDlg& progress,
                     const CJobRunner::AskFunction& ask, const CJobRunner::ChooseFunction& choose)
        : m_windowThread(windowThread), m_progress(progress), m_ask(ask), m_choose(choose) {}

    int Ask(const Question& question) override {
        int nAnswer = IDCANCEL;
        Wait([&] { nAnswer = m_ask(question); });
        return nAnswer;
    }
    std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request) override {
        std::optional<SaveFileChoice> choice;
        Wait([&] { choice = m_choose(request); });
        return choice;
    }
    ProgressWindow& Progress() override { return *this; }

  private:
    // The progress window's operations. The bar's position is known here too, so that the job
    // never waits for the window to learn it.
    bool OpenProgress() override {
        bool bOpen = false;
        Wait([&] { bOpen = m_progress.OpenProgress(); });
        m_nPos = 0;
        return bOpen;
    }
    int SetPos(int nPos) override {
        Post([this, nPos] { m_progress.SetPos(nPos); });
        return std::exchange(m_nPos, std::clamp(nPos, 0, 100));
    }
    int OffsetPos(int nDelta) override {
        Post([this, nDelta] { m_progress.OffsetPos(nDelta); });
        const long long nPos = static_cast<long long>(m_nPos) + nDelta;
        return std::exchange(m_nPos, static_cast<int>(std::clamp<long long>(nPos, 0, 100)));
    }
    void SetStatusText(const std::string& strText) override {
        Post([this, strText] { m_progress.SetStatusText(strText); });
    }
    bool TakeCancelRequest() override { return m_progress.TakeCancelFlag(); }
    bool DestroyWindow() override {
        bool bWasOpen = false;
        Wait([&] { bWasOpen = m_progress.DestroyWindow(); });
        return bWasOpen;
    }

    // Runs the function on the window's thread and waits for it; what it throws is thrown again
    // here, on the job's thread, since nothing may leave Qt's event handling.
    template <typename Function>
    void Wait(Function&& function) {
        std::exception_ptr failure;
        QMetaObject::invokeMethod(
            &m_windowThread,
            [&] {
                try {
                    function();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    template <typename Function>
    void Post(Function&& function) {
        QMetaObject::invokeMethod(&m_windowThread, std::forward<Function>(function),
                                  Qt::QueuedConnection);
    }

    QObject& m_windowThread;
    CProgressDlg& m_progress;
    const CJobRunner::AskFunction& m_ask;
    const CJobRunner::ChooseFunction& m_choose;
    int m_nPos = 0;
};

}  // namespace

CJobRunner::CJobRunner(CProgressDlg& progress, AskFunction ask, ChooseFunction choose)
    : m_progress(progress), m_ask(std::move(ask)), m_choose(std::move(choose)) {}

CJobRunner::~CJobRunner() = default;

JobResult CJobRunner::Run(const JobRequest& request) {
    CrossingServices services(m_windowThread, m_progress, m_ask, m_choose);
    JobResult result;
    std::exception_ptr failure;
    QEventLoop loop;
    m_bRunning = true;
    // The window's updates are handled by the loop below, not by the progress window itself.
    m_progress.SetPumping(false);
    std::atomic<bool> bEnded = false;
    std::thread job([&] {
        try {
            result = RunJob(request, services);
        } catch (...) {
            failure = std::current_exception();
        }
        bEnded = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // A loop ended early (the application quitting) must not leave the job waiting for an
    // answer that no one would give.
    while (!bEnded) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    job.join();
    // The updates the job posted last are shown before the window is given back.
    QCoreApplication::sendPostedEvents(&m_windowThread);
    m_progress.SetPumping(true);
    m_bRunning = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
    return result;
}

}  // namespace vrn::ui
