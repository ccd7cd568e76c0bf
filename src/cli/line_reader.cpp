#include "cli/line_reader.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "cli/interrupt_request.h"

namespace vrn::cli {

namespace {
// An answer is a letter; a longer line is read to its end but not kept beyond this.
constexpr std::size_t kMaxLine = 4096;
}  // namespace

LineReader::LineReader(int fd) : m_fd(fd), m_bTerminal(::isatty(fd) == 1) {}

LineReader::Result LineReader::ReadLine(std::string& strLine, unsigned nPressesBefore) {
    strLine.clear();
    if (m_bEnd) {
        return Result::End;
    }
    bool bAny = false;
    for (;;) {
        switch (WaitForInput(nPressesBefore)) {
            case Wait::Interrupted:
                // The press answers this question; it must not also stop the next chunk.
                TakeInterruptRequest();
                strLine.clear();
                return Result::Interrupted;
            case Wait::End:
                m_bEnd = true;
                return bAny ? Result::Line : Result::End;
            case Wait::Ready:
                break;
        }
        char c = 0;
        const ssize_t n = ::read(m_fd, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            m_bEnd = true;
            return bAny ? Result::Line : Result::End;
        }
        bAny = true;
        if (c == '\n') {
            return Result::Line;
        }
        if (strLine.size() < kMaxLine) {
            strLine += c;
        }
    }
}

void LineReader::DiscardTypedAhead() const {
    if (m_bTerminal && !m_bEnd) {
        ::tcflush(m_fd, TCIFLUSH);
    }
}

LineReader::Wait LineReader::WaitForInput(unsigned nPressesBefore) const {
    // SIGINT stays blocked between the look at the press count and the wait, so a press in
    // between cannot be missed; ppoll lets it through only while it waits.
    sigset_t blockInt;
    sigset_t previous;
    sigemptyset(&blockInt);
    sigaddset(&blockInt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blockInt, &previous);
    Wait result = Wait::Ready;
    for (;;) {
        if (InterruptCount() != nPressesBefore) {
            result = Wait::Interrupted;
            break;
        }
        pollfd entry{m_fd, POLLIN, 0};
        const int n = ::ppoll(&entry, 1, nullptr, &previous);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result = Wait::End;
            break;
        }
        if ((entry.revents & POLLNVAL) != 0) {
            result = Wait::End;
        }
        // POLLHUP and POLLERR still let read() report what is left and then the end.
        break;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

}  // namespace vrn::cli
