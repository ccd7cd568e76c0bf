#pragma once

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <string>

#include "engine/window_services.h"

class QCloseEvent;
class QLabel;
class QProgressBar;

namespace vrn::ui {

// The small modeless window that shows how far a job has got: a status line, a bar, the
// percentage and a Cancel button. While it is open the owner's window is disabled. Cancel,
// Enter, Esc and the close box only raise a request that the engine collects with
// TakeCancelRequest; only DestroyWindow closes the window.
class CProgressDlg : public QDialog, public ProgressWindow {
  public:
    // nCaptionID 0 takes string 104 ("経過"). The owner may be given later with SetOwner.
    explicit CProgressDlg(QWidget* pOwner = nullptr, unsigned nCaptionID = 0);
    ~CProgressDlg() override;

    void SetOwner(QWidget* pOwner);
    bool IsOpen() const { return m_bOpen; }

    bool OpenProgress() override;
    int SetPos(int nPos) override;
    int OffsetPos(int nDelta) override;
    void SetStatusText(const std::string& strText) override;
    bool TakeCancelRequest() override;
    bool DestroyWindow() override;

    // Lets every waiting window event through, then returns.
    void PumpMessages();
    // Whether the operations above let waiting events through first: they do while a job runs
    // on the window's thread, and need not while the window's own loop runs beside the job.
    void SetPumping(bool bPumping) { m_bPumping = bPumping; }
    // Answers whether Cancel was pressed and clears the request, on any thread and without
    // letting events through.
    bool TakeCancelFlag() { return m_bCancel.exchange(false); }

  protected:
    void accept() override;  // no control sends OK: nothing happens
    void reject() override;  // Cancel button, Enter and Esc: a cancel request
    void closeEvent(QCloseEvent* event) override;
    // Keeps the owner's window from closing while a job runs in it.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnInitDialog();
    void UpdatePercent(long long nPos);

    QProgressBar* m_progress = nullptr;  // control 1003
    QLabel* m_percent = nullptr;         // control 1004
    QLabel* m_status = nullptr;          // control 1005
    unsigned m_nCaptionID;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    std::atomic<bool> m_bCancel = false;
    bool m_bPumping = true;
    bool m_bOwnerDisabled = false;
    bool m_bOpen = false;
    QPointer<QWidget> m_pOwner;       // as given
    QPointer<QWidget> m_pParentWnd;   // its window, kept while open
    QPointer<QWidget> m_pOwnerFocus;  // the owner's focused control, given back at the end
};

}  // namespace vrn::ui
