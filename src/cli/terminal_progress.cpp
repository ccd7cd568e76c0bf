/*
 * Keeps the bar position, the percentage and the engine's text, and hands them to the terminal
 * output as one status line when either text changes. Drawing needs an open window, a status text
 * and a caller that did not ask for quiet. The position and the Ctrl+C catcher work in quiet mode
 * as well.
 */
#include "cli/terminal_progress.h"

#include <algorithm>

#include "cli/terminal_output.h"

namespace vrn::cli {

namespace {
constexpr int kLower = 0;
constexpr int kUpper = 100;
// This differs from the "0%" that PercentText gives, so the first move to 0 redraws the line.
constexpr const char* kInitialPercent = " 0 %";
}  // namespace

// For example, 50 gives "50%", 100 gives "100%", 150 gives "50%" and 200 gives "0%".
std::string PercentText(long long nPos) {
    long long nPercent = (nPos - kLower) * 100 / (kUpper - kLower);
    if (nPercent != 100) {
        nPercent %= 100;
    }
    return std::to_string(nPercent) + "%";
}

TerminalProgress::TerminalProgress(TerminalOutput& output, bool bShowStatus)
    : m_output(output), m_bShowStatus(bShowStatus) {}

TerminalProgress::~TerminalProgress() {
    DestroyWindow();
}

bool TerminalProgress::OpenProgress() {
    if (!m_bOpen) {
        m_catcher.emplace();
        m_bOpen = true;
        m_nPos = kLower;
        m_strPercent = kInitialPercent;
        Show();
    }
    return true;
}

int TerminalProgress::SetPos(int nPos) {
    return MoveTo(nPos);
}

int TerminalProgress::OffsetPos(int nDelta) {
    // The sum is made in long long so that a large step can't overflow. From 90, a step of 20 asks
    // for 110: the bar stops at 100, but the text becomes "10%".
    return MoveTo(static_cast<long long>(m_nPos) + nDelta);
}

int TerminalProgress::MoveTo(long long nPos) {
    const int nOld = m_nPos;
    // The bar stays inside its range; the percentage is worked out from the position asked for.
    m_nPos = static_cast<int>(std::clamp<long long>(nPos, kLower, kUpper));
    std::string strPercent = PercentText(nPos);
    if (strPercent != m_strPercent) {
        m_strPercent = std::move(strPercent);
        Show();
    }
    return nOld;
}

void TerminalProgress::SetStatusText(const std::string& strText) {
    if (strText != m_strStatus) {
        m_strStatus = strText;
        Show();
    }
}

bool TerminalProgress::TakeCancelRequest() {
    return TakeInterruptRequest();
}

// The status text is kept, so a window opened again shows it at once with the initial percentage.
bool TerminalProgress::DestroyWindow() {
    if (!m_bOpen) {
        return false;
    }
    m_output.ClearStatus();
    m_catcher.reset();
    m_bOpen = false;
    return true;
}

void TerminalProgress::Show() {
    // Nothing to show until the engine has said what it does.
    if (m_bShowStatus && m_bOpen && !m_strStatus.empty()) {
        m_output.SetStatus(m_strStatus + "  " + m_strPercent);
    }
}

}  // namespace vrn::cli
