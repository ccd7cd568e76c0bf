#pragma once

// Runs the real vrn-cli with pipes (or a pseudo-terminal for standard error) and collects what
// it writes and how it ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace vrn::test {

struct CliResult {
    int m_nExit = -1;   // exit status, -1 when ended by a signal or still running
    int m_nSignal = 0;  // the signal that ended it
    bool m_bTimedOut = false;
    std::string m_strOut;
    std::string m_strErr;
};

struct CliOptions {
    std::string m_strWorkDir;  // empty: the test's own
    bool m_bTerminal = false;  // standard error on a pseudo-terminal
    bool m_bNoStdin = false;   // start with descriptor 0 closed
    std::string m_strProgram = VRN_CLI_PATH;
    bool m_bTerminalInput = false;  // standard input on a pseudo-terminal (canonical mode)
    std::string m_strTypedAhead;    // typed on that terminal before the program starts
    // Standard output or error opened on this file (such as /dev/full) instead of a pipe the
    // test reads; empty for the pipe.
    std::string m_strOutPath;
    std::string m_strErrPath;
    std::string m_strTerm;  // TERM for the program; empty: the test's own
    // Changes to the test's environment for the child: "NAME=value" sets NAME, "NAME" alone
    // removes it.
    std::vector<std::string> m_environment = {};
};

// The test's environment with the changes made.
inline std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string_view entry = *p;
        const bool bChanged = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
            return nameOf(change) == nameOf(entry);
        });
        if (!bChanged) {
            entries.emplace_back(entry);
        }
    }
    for (const std::string& change : changes) {
        if (change.find('=') != std::string::npos) {
            entries.push_back(change);
        }
    }
    return entries;
}

class CliProcess {
  public:
    using Clock = std::chrono::steady_clock;

    CliProcess(const std::vector<std::string>& args, const CliOptions& options = {}) {
        signal(SIGPIPE, SIG_IGN);
        int inPipe[2] = {-1, -1};
        int outPipe[2] = {-1, -1};
        int errPipe[2] = {-1, -1};
        if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        int nInChild = inPipe[0];
        int nInMaster = inPipe[1];
        if (options.m_bTerminalInput) {
            nInMaster = OpenTerminal(nInChild);
            ::close(inPipe[0]);
            ::close(inPipe[1]);
            WriteAll(nInMaster, options.m_strTypedAhead);
        }
        int nErrChild = -1;
        if (options.m_bTerminal) {
            m_errFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (m_errFd < 0 || ::grantpt(m_errFd) != 0 || ::unlockpt(m_errFd) != 0) {
                throw std::runtime_error("pseudo-terminal");
            }
            nErrChild = ::open(::ptsname(m_errFd), O_RDWR | O_NOCTTY | O_CLOEXEC);
            winsize size{};
            size.ws_col = 120;
            size.ws_row = 40;
            ::ioctl(m_errFd, TIOCSWINSZ, &size);
            // Keep line ends as the program writes them.
            termios mode{};
            ::tcgetattr(nErrChild, &mode);
            mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            ::tcsetattr(nErrChild, TCSANOW, &mode);
        } else {
            if (::pipe2(errPipe, O_CLOEXEC) != 0) {
                throw std::runtime_error("pipe");
            }
            m_errFd = errPipe[0];
            nErrChild = errPipe[1];
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (options.m_bNoStdin) {
            posix_spawn_file_actions_addclose(&actions, 0);
        } else {
            posix_spawn_file_actions_adddup2(&actions, nInChild, 0);
        }
        if (options.m_strOutPath.empty()) {
            posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, options.m_strOutPath.c_str(), O_WRONLY,
                                             0);
        }
        if (options.m_strErrPath.empty()) {
            posix_spawn_file_actions_adddup2(&actions, nErrChild, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, options.m_strErrPath.c_str(), O_WRONLY,
                                             0);
        }
        if (!options.m_strWorkDir.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, options.m_strWorkDir.c_str());
        }
        // The child starts with the usual Ctrl+C disposition whatever the test runner has.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGPIPE);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        std::vector<std::string> argStore;
        argStore.push_back(options.m_strProgram);
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStore) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> changes = options.m_environment;
        if (!options.m_strTerm.empty()) {
            changes.push_back("TERM=" + options.m_strTerm);
        }
        std::vector<std::string> envStore = ChildEnvironment(changes);
        std::vector<char*> envp;
        for (std::string& entry : envStore) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        const int nSpawn =
            ::posix_spawn(&m_pid, argv[0], &actions, &attr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(nInChild);
        ::close(outPipe[1]);
        ::close(nErrChild);
        m_inFd = nInMaster;
        m_outFd = outPipe[0];
        if (nSpawn != 0) {
            m_pid = -1;
            throw std::runtime_error("posix_spawn failed");
        }
        m_start = Clock::now();
    }

    ~CliProcess() {
        CloseInput();
        if (m_pid > 0 && !m_bReaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_outFd, m_errFd}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    void Send(std::string_view text) { WriteAll(m_inFd, text); }

    void CloseInput() {
        if (m_inFd >= 0) {
            ::close(m_inFd);
            m_inFd = -1;
        }
    }

    // Reads until standard error, counted from what earlier calls returned, holds the marker;
    // returns that new text up to and including the marker (everything read on a time-out or
    // when the program ends first).
    std::string ReadErrUntil(std::string_view marker, double dSeconds = 30) {
        const auto deadline = Clock::now() + ToDuration(dSeconds);
        for (;;) {
            const auto nFound = m_strErr.find(marker, m_nErrTaken);
            if (nFound != std::string::npos) {
                const std::size_t nEnd = nFound + marker.size();
                std::string taken = m_strErr.substr(m_nErrTaken, nEnd - m_nErrTaken);
                m_nErrTaken = nEnd;
                return taken;
            }
            if (!PumpOnce(deadline)) {
                std::string taken = m_strErr.substr(m_nErrTaken);
                m_nErrTaken = m_strErr.size();
                return taken;
            }
        }
    }

    // What arrives on standard error within the time, without waiting for more.
    std::string ErrSoFar(double dSeconds) {
        const auto deadline = Clock::now() + ToDuration(dSeconds);
        while (PumpOnce(deadline)) {
        }
        return m_strErr.substr(m_nErrTaken);
    }

    // Closes the input, waits for the end and collects the rest; kills the program after the
    // time given.
    CliResult Finish(double dSeconds = 60) {
        CloseInput();
        const auto deadline = Clock::now() + ToDuration(dSeconds);
        CliResult result;
        while (PumpOnce(deadline)) {
        }
        int nStatus = 0;
        if (::waitpid(m_pid, &nStatus, WNOHANG) == 0) {
            while (Clock::now() < deadline && ::waitpid(m_pid, &nStatus, WNOHANG) == 0) {
                ::usleep(10000);
            }
            if (Clock::now() >= deadline) {
                result.m_bTimedOut = true;
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &nStatus, 0);
            }
        }
        m_bReaped = true;
        if (WIFEXITED(nStatus)) {
            result.m_nExit = WEXITSTATUS(nStatus);
        } else if (WIFSIGNALED(nStatus)) {
            result.m_nSignal = WTERMSIG(nStatus);
        }
        result.m_strOut = m_strOut;
        result.m_strErr = m_strErr;
        return result;
    }

    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

  private:
    static void WriteAll(int fd, std::string_view text) {
        while (!text.empty() && fd >= 0) {
            const ssize_t n = ::write(fd, text.data(), text.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;  // the program no longer reads
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // A pseudo-terminal for standard input: returns its master, the child's side in nChild.
    static int OpenTerminal(int& nChild) {
        const int nMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (nMaster < 0 || ::grantpt(nMaster) != 0 || ::unlockpt(nMaster) != 0) {
            throw std::runtime_error("pseudo-terminal");
        }
        nChild = ::open(::ptsname(nMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // No echo: what is typed would only fill the master's side, which nobody reads.
        termios mode{};
        ::tcgetattr(nChild, &mode);
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(nChild, TCSANOW, &mode);
        return nMaster;
    }

    static Clock::duration ToDuration(double dSeconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dSeconds));
    }

    // Waits for output once; FALSE when both outputs have ended or the time is up.
    bool PumpOnce(Clock::time_point deadline) {
        if (m_outFd < 0 && m_errFd < 0) {
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entries[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
        const int n = ::poll(entries, 2, static_cast<int>(left.count()));
        if (n < 0) {
            return errno == EINTR;
        }
        if (n == 0) {
            return false;
        }
        Drain(entries[0], m_outFd, m_strOut);
        Drain(entries[1], m_errFd, m_strErr);
        return true;
    }

    static void Drain(const pollfd& entry, int& fd, std::string& into) {
        if (fd < 0 || entry.revents == 0) {
            return;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // A pseudo-terminal reports EIO once the program has closed its side.
            ::close(fd);
            fd = -1;
        }
    }

    pid_t m_pid = -1;
    bool m_bReaped = false;
    int m_inFd = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_strOut;
    std::string m_strErr;
    std::size_t m_nErrTaken = 0;
    Clock::time_point m_start;
};

// Runs the program with the whole input given at once and then closed.
inline CliResult RunCli(const std::vector<std::string>& args, std::string_view input = {},
                        const CliOptions& options = {}, double dSeconds = 60) {
    CliProcess process(args, options);
    process.Send(input);
    return process.Finish(dSeconds);
}

}  // namespace vrn::test
