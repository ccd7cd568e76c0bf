#include "cli/terminal_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/standard_files.h"

namespace vrn::cli {

namespace {

constexpr std::string_view kEraseLine = "\r\x1b[K";

// One UTF-8 sequence at the start of the text: its code point and length. A stray byte counts
// as one character of its own.
std::pair<char32_t, std::size_t> DecodeOne(std::string_view text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    std::size_t nLength = 1;
    char32_t code = b0;
    if (b0 >= 0xC0 && b0 < 0xE0) {
        nLength = 2;
        code = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
        nLength = 3;
        code = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 < 0xF8) {
        nLength = 4;
        code = b0 & 0x07;
    } else {
        return {b0, 1};
    }
    if (text.size() < nLength) {
        return {b0, 1};
    }
    for (std::size_t i = 1; i < nLength; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) {
            return {b0, 1};
        }
        code = (code << 6) | (b & 0x3F);
    }
    return {code, nLength};
}

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int TerminalColumns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// Control characters from names (a piece header is outside input) could drive the terminal:
// there they show as "?", like ls does. Line breaks and tabs stay.
std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) {
            shown += '?';
        } else if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += '?';  // a C1 control such as CSI
            ++i;
        } else {
            shown += static_cast<char>(b);
        }
    }
    return shown;
}

}  // namespace

int DisplayWidth(std::string_view text) {
    int nWidth = 0;
    while (!text.empty()) {
        const auto [code, nLength] = DecodeOne(text);
        nWidth += IsWide(code) ? 2 : 1;
        text.remove_prefix(nLength);
    }
    return nWidth;
}

std::string_view FitToWidth(std::string_view text, int nColumns) {
    std::size_t nBytes = 0;
    int nWidth = 0;
    while (nBytes < text.size()) {
        const auto [code, nLength] = DecodeOne(text.substr(nBytes));
        const int nCharWidth = IsWide(code) ? 2 : 1;
        if (nWidth + nCharWidth > nColumns) {
            break;
        }
        nWidth += nCharWidth;
        nBytes += nLength;
    }
    return text.substr(0, nBytes);
}

TerminalOutput::TerminalOutput(int fd) : TerminalOutput(fd, std::getenv("TERM")) {}

TerminalOutput::TerminalOutput(int fd, const char* pszTerm)
    : m_fd(fd),
      m_bTerminal(::isatty(fd) == 1),
      m_bDumb(pszTerm != nullptr && std::strcmp(pszTerm, "dumb") == 0) {}

void TerminalOutput::Write(std::string_view text) {
    EraseStatus();
    if (m_bTerminal) {
        WriteAll(Printable(text));
    } else {
        WriteAll(text);
    }
}

void TerminalOutput::SetStatus(std::string line) {
    if (!m_bTerminal) {
        return;
    }
    m_strStatus = Printable(line);
    DrawStatus();
}

void TerminalOutput::ClearStatus() {
    EraseStatus();
    m_strStatus.clear();
}

void TerminalOutput::RedrawStatus() {
    if (!m_bStatusShown && !m_strStatus.empty()) {
        DrawStatus();
    }
}

void TerminalOutput::DrawStatus() {
    // A line wider than the terminal would wrap, and "\r" could no longer take it back.
    const std::string_view fitted = FitToWidth(m_strStatus, TerminalColumns(m_fd) - 1);
    const int nWidth = DisplayWidth(fitted);
    std::string bytes = "\r";
    bytes += fitted;
    if (!m_bDumb) {
        bytes += "\x1b[K";
    } else if (m_bStatusShown && m_nShownWidth > nWidth) {
        // The rest of a longer line before is covered with blanks.
        bytes.append(static_cast<std::size_t>(m_nShownWidth - nWidth), ' ');
    }
    WriteAll(bytes);
    m_bStatusShown = true;
    m_nShownWidth = nWidth;
}

void TerminalOutput::EraseStatus() {
    if (!m_bStatusShown) {
        return;
    }
    if (m_bDumb) {
        std::string bytes = "\r";
        bytes.append(static_cast<std::size_t>(m_nShownWidth), ' ');
        bytes += '\r';
        WriteAll(bytes);
    } else {
        WriteAll(kEraseLine);
    }
    m_bStatusShown = false;
    m_nShownWidth = 0;
}

void TerminalOutput::WriteAll(std::string_view bytes) {
    if (!WriteAllTo(m_fd, bytes)) {
        // Nobody is listening any more; the job goes on regardless.
        m_bWriteFailed = true;
    }
}

}  // namespace vrn::cli
