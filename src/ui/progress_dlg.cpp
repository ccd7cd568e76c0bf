/*
 * Shows a job's progress in a window that behaves as modal without an event loop of its own.
 * OpenProgress disables the owner and DestroyWindow enables it again, so the two belong together.
 * In between, the job calls SetPos, OffsetPos or TakeCancelRequest, and these let Qt handle
 * waiting events. Esc and the close box only set a flag for the job to collect; the window stays
 * until DestroyWindow.
 */
#include "ui/progress_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "res/dialog_templates.h"
#include "res/string_table.h"
#include "ui/dialog_builder.h"
#include "ui/qt_text.h"

namespace vrn::ui {

CProgressDlg::CProgressDlg(QWidget* pOwner, unsigned nCaptionID)
    : QDialog(nullptr),
      m_nCaptionID(nCaptionID != 0 ? nCaptionID : IDS_PROGRESS_CAPTION),
      m_pOwner(pOwner) {
    // No parent widget: a child window would be disabled together with the owner.
    BuildDialog(*this, *FindDialogTemplate(IDD_PROGRESS));
    m_progress = FindControl<QProgressBar>(this, IDC_PROGRESS_BAR);
    m_percent = FindControl<QLabel>(this, IDC_PROGRESS_PERCENT);
    m_status = FindControl<QLabel>(this, IDC_PROGRESS_STATUS);
    m_progress->setAccessibleName(ToQString(LoadResourceString(IDS_PROGRESS_CAPTION)));
}

CProgressDlg::~CProgressDlg() {
    // Destroyed while still open, the window must not leave its owner disabled.
    CProgressDlg::DestroyWindow();
}

void CProgressDlg::SetOwner(QWidget* pOwner) {
    m_pOwner = pOwner;
}

bool CProgressDlg::OpenProgress() {
    if (m_bOpen) {
        return true;
    }
    m_pParentWnd = m_pOwner != nullptr ? m_pOwner->window() : nullptr;
    // An owner that is already disabled is left alone and not noted, so DestroyWindow will not
    // enable what someone else has disabled.
    if (m_pParentWnd != nullptr && m_pParentWnd->isEnabled()) {
        // Disabling takes the focus away from the owner's control; it gets it back at the end.
        m_pOwnerFocus = m_pParentWnd->focusWidget();
        m_pParentWnd->setEnabled(false);
        m_bOwnerDisabled = true;
    }
    // A disabled window still gets the window manager's close requests.
    if (m_pParentWnd != nullptr) {
        m_pParentWnd->installEventFilter(this);
    }
    OnInitDialog();
    winId();  // creates the native window so that it can stay above its owner
    if (QWindow* window = windowHandle();
        window != nullptr && m_pParentWnd != nullptr && m_pParentWnd->windowHandle() != nullptr) {
        window->setTransientParent(m_pParentWnd->windowHandle());
    }
    show();
    activateWindow();
    m_bOpen = true;
    return true;
}

void CProgressDlg::OnInitDialog() {
    // A fresh window each time, as the template has it.
    m_progress->setRange(m_nLower, m_nUpper);
    m_progress->setValue(m_nLower);
    m_percent->setText(QStringLiteral(" 0 %"));
    m_status->clear();
    const std::string_view caption = LoadResourceString(m_nCaptionID);
    setWindowTitle(ToQString(caption));
}

// Returns the bar's value from before the call. The bar is held within the range but the
// percentage gets the raw position: in a range of 0 to 100, 150 fills the bar and shows 50%.
int CProgressDlg::SetPos(int nPos) {
    PumpMessages();
    const int nPrevious = m_progress->value();
    m_progress->setValue(std::clamp(nPos, m_nLower, m_nUpper));
    UpdatePercent(nPos);
    return nPrevious;
}

int CProgressDlg::OffsetPos(int nDelta) {
    PumpMessages();
    const int nPrevious = m_progress->value();
    // Added in 64 bits, as the sum may not fit an int before it is clamped.
    const long long nPos = static_cast<long long>(nPrevious) + nDelta;
    m_progress->setValue(static_cast<int>(std::clamp<long long>(nPos, m_nLower, m_nUpper)));
    UpdatePercent(nPos);
    return nPrevious;
}

void CProgressDlg::UpdatePercent(long long nPos) {
    const long long nRange = static_cast<long long>(m_nUpper) - m_nLower;
    // In a range of 0 to 200, position 50 gives 50 * 100 / 200 = 25. An empty range gives 0
    // instead of dividing by zero.
    long long nPercent = nRange != 0 ? (nPos - m_nLower) * 100 / nRange : 0;
    // Past the end the count starts again: 100 shows 100%, 101 shows 1%.
    if (nPercent != 100) {
        nPercent %= 100;
    }
    const QString text = QStringLiteral("%1%").arg(nPercent);
    if (m_percent->text() != text) {
        m_percent->setText(text);
    }
}

void CProgressDlg::SetStatusText(const std::string& strText) {
    m_status->setText(QString::fromStdString(strText));
}

bool CProgressDlg::TakeCancelRequest() {
    // Handled first, so that an Esc still waiting in the queue counts for this request.
    PumpMessages();
    return TakeCancelFlag();
}

// Handlers of any kind may run inside this call, so a caller must expect the window's state to
// have changed when it returns.
void CProgressDlg::PumpMessages() {
    if (m_bPumping) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool CProgressDlg::DestroyWindow() {
    if (!m_bOpen) {
        return false;
    }
    if (m_pParentWnd != nullptr) {
        m_pParentWnd->removeEventFilter(this);
    }
    // Read before the window is hidden, since a hidden window is no longer the active one.
    const bool bActive = isActiveWindow();
    if (m_bOwnerDisabled && m_pParentWnd != nullptr) {
        // Enabled before the focus is set and before this window hides: a disabled control does
        // not take the focus, and a disabled owner could not take over properly.
        m_pParentWnd->setEnabled(true);
        if (m_pOwnerFocus != nullptr && m_pOwnerFocus->window() == m_pParentWnd &&
            m_pOwnerFocus->isEnabled()) {
            m_pOwnerFocus->setFocus(Qt::OtherFocusReason);
        }
    }
    m_bOwnerDisabled = false;
    m_pOwnerFocus = nullptr;
    hide();
    // The owner takes over as the active window, as it was before the job.
    if (bActive && m_pParentWnd != nullptr && m_pParentWnd->isVisible()) {
        m_pParentWnd->activateWindow();
    }
    m_pParentWnd = nullptr;
    m_bOpen = false;
    return true;
}

// Empty, so that Enter cannot close the window while the job runs.
void CProgressDlg::accept() {}

void CProgressDlg::reject() {
    m_bCancel = true;
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
    m_bCancel = true;
    event->ignore();
}

bool CProgressDlg::eventFilter(QObject* watched, QEvent* event) {
    // Both steps are needed: ignore() refuses the close, and returning true keeps the event from
    // the owner's closeEvent.
    if (m_bOpen && watched == m_pParentWnd && event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vrn::ui
