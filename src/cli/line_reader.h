#pragma once

#include <string>

namespace vrn::cli {

// Reads lines from a descriptor one byte at a time, so nothing past the current line is taken
// from a pipe or terminal that others read after us or that a driving program feeds answer by
// answer.
class LineReader {
  public:
    enum class Result {
        Line,         // a line, without its line end
        End,          // the input has ended (or can no longer be read)
        Interrupted,  // Ctrl+C was pressed while waiting
    };

    explicit LineReader(int fd);
    // Interrupted when Ctrl+C has been pressed since the press count was nPressesBefore
    // (InterruptCount, taken before the prompt went out).
    Result ReadLine(std::string& strLine, unsigned nPressesBefore);
    // Once the input has ended it stays ended, also on a terminal after Ctrl+D.
    bool AtEnd() const { return m_bEnd; }
    // Whether the answers come from a terminal, which shows them as they are typed.
    bool IsTerminal() const { return m_bTerminal; }
    // Drops what was typed on the terminal and not read yet (nothing for a pipe or file).
    void DiscardTypedAhead() const;

  private:
    enum class Wait { Ready, End, Interrupted };
    Wait WaitForInput(unsigned nPressesBefore) const;

    int m_fd;
    bool m_bTerminal;
    bool m_bEnd = false;
};

}  // namespace vrn::cli
