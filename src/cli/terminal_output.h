#pragma once

#include <string>
#include <string_view>

namespace vrn::cli {

// Standard error, written unbuffered so every prompt is out before an answer is read. On a
// terminal it also keeps one status line that is redrawn in place; any other text first takes
// that line away. Control characters other than line breaks and tabs show there as "?".
class TerminalOutput {
  public:
    // The kind of terminal is taken from TERM.
    explicit TerminalOutput(int fd);
    // pszTerm: the kind of terminal, as TERM gives it (null when unset); "dumb" knows no escape
    // sequences, so the status line is only overwritten, with blanks where it was longer.
    TerminalOutput(int fd, const char* pszTerm);

    bool IsTerminal() const { return m_bTerminal; }
    void Write(std::string_view text);
    // Shows the line in place of the previous one (on a terminal only).
    void SetStatus(std::string line);
    // Takes the status line off the screen and forgets it.
    void ClearStatus();
    // Draws the status line again after other text took it away.
    void RedrawStatus();
    // TRUE once a write failed (a full medium, a reader gone): the user may have missed a
    // message.
    bool WriteFailed() const { return m_bWriteFailed; }

  private:
    void WriteAll(std::string_view bytes);
    void DrawStatus();
    void EraseStatus();

    int m_fd;
    bool m_bTerminal;
    bool m_bDumb;
    std::string m_strStatus;
    bool m_bStatusShown = false;
    int m_nShownWidth = 0;  // columns of the status line on the screen
    bool m_bWriteFailed = false;
};

// Columns the UTF-8 text takes on a terminal (wide East Asian characters count two).
int DisplayWidth(std::string_view text);
// The longest start of the text that fits in nColumns, cut between characters.
std::string_view FitToWidth(std::string_view text, int nColumns);

}  // namespace vrn::cli
