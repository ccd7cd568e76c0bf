#pragma once

#include <optional>
#include <string>

#include "cli/interrupt_request.h"
#include "engine/window_services.h"

namespace vrn::cli {

class TerminalOutput;

// The progress window on a terminal: one status line with the engine's text and the
// percentage, redrawn in place when standard error is a terminal. While it is open Ctrl+C
// raises the Cancel request instead of ending the program.
class TerminalProgress : public ProgressWindow {
  public:
    // bShowStatus FALSE (quiet): no status line; Ctrl+C still asks to cancel.
    explicit TerminalProgress(TerminalOutput& output, bool bShowStatus = true);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    bool OpenProgress() override;
    int SetPos(int nPos) override;
    int OffsetPos(int nDelta) override;
    void SetStatusText(const std::string& strText) override;
    bool TakeCancelRequest() override;
    bool DestroyWindow() override;

    bool IsOpen() const { return m_bOpen; }

  private:
    int MoveTo(long long nPos);
    void Show();

    TerminalOutput& m_output;
    bool m_bShowStatus;
    std::optional<InterruptCatcher> m_catcher;
    bool m_bOpen = false;
    int m_nPos = 0;
    std::string m_strStatus;
    std::string m_strPercent;
};

// The percentage shown for bar position nPos of the range 0-100: the share in whole percent,
// taken modulo 100 unless it is exactly 100.
std::string PercentText(long long nPos);

}  // namespace vrn::cli
