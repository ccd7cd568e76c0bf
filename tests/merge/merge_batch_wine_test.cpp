// The merge batch file run by Wine's command interpreter, once in code page 932 and once in a
// single-byte code page (437), for names that try to break out of the script's lines.

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "merge/merge_batch_text.h"
#include "pieces/piece_header.h"
#include "platform/cp932.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::TempDir;

std::optional<std::string> FindProgram(const std::string& strName) {
    const char* pszPath = std::getenv("PATH");
    std::string strDirs = pszPath != nullptr && *pszPath != '\0' ? pszPath : "/usr/bin:/bin";
    std::size_t nStart = 0;
    while (nStart <= strDirs.size()) {
        std::size_t nEnd = strDirs.find(':', nStart);
        if (nEnd == std::string::npos) {
            nEnd = strDirs.size();
        }
        const std::string strCandidate = strDirs.substr(nStart, nEnd - nStart) + "/" + strName;
        if (nEnd > nStart && ::access(strCandidate.c_str(), X_OK) == 0) {
            return strCandidate;
        }
        nStart = nEnd + 1;
    }
    return std::nullopt;
}

std::optional<std::string> Convert(const char* pszFrom, const char* pszTo, std::string_view in) {
    iconv_t cd = ::iconv_open(pszTo, pszFrom);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out(in.size() * 4 + 4, '\0');
    char* pIn = const_cast<char*>(in.data());
    std::size_t nIn = in.size();
    char* pOut = out.data();
    std::size_t nOut = out.size();
    const std::size_t nDone = ::iconv(cd, &pIn, &nIn, &pOut, &nOut);
    ::iconv_close(cd);
    if (nDone == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    out.resize(out.size() - nOut);
    return out;
}

struct RunResult {
    std::string m_strOut;  // standard output and standard error together
    bool m_bCut = false;   // ended by us after printing more than a finished script can
    bool m_bTimedOut = false;
};

// Runs a program in its own process group with standard input at end of file ("pause" goes on
// at once). A script that asks again and again for a piece it cannot find is ended once it has
// printed more than any finished run does; one that hangs is ended at the deadline.
RunResult RunBounded(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& strWorkDir, std::chrono::seconds deadline) {
    constexpr std::size_t kMaxOutput = 16 * 1024;
    std::vector<char*> argv;
    for (const std::string& s : args) {
        argv.push_back(const_cast<char*>(s.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& s : env) {
        envp.push_back(const_cast<char*>(s.c_str()));
    }
    envp.push_back(nullptr);

    RunResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int nNull = ::open("/dev/null", O_RDONLY);
        if (nNull < 0 || ::dup2(nNull, 0) < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(fds[1], 2) < 0 ||
            ::chdir(strWorkDir.c_str()) != 0) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return result;
    }
    ::setpgid(pid, pid);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const Clock::time_point end = Clock::now() + deadline;
    bool bExited = false;
    auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            result.m_strOut.append(buffer, static_cast<std::size_t>(n));
        }
    };
    // Wine's own background processes may keep the pipe open: the run ends when the process
    // does, not at the pipe's end.
    while (!bExited) {
        pollfd p{fds[0], POLLIN, 0};
        ::poll(&p, 1, 20);
        drain();
        int nStatus = 0;
        bExited = ::waitpid(pid, &nStatus, WNOHANG) == pid;
        if (!bExited && (result.m_strOut.size() > kMaxOutput || Clock::now() > end)) {
            result.m_bCut = result.m_strOut.size() > kMaxOutput;
            result.m_bTimedOut = !result.m_bCut;
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &nStatus, 0);
            bExited = true;
        }
    }
    drain();
    ::close(fds[0]);
    return result;
}

std::set<std::string> Entries(const std::string& strFolder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(strFolder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// "Z:" is the root of the Unix file system in every Wine prefix.
std::string WinePath(const std::string& strUnixPath) {
    std::string out = "Z:" + strUnixPath;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

struct CodePage {
    const char* pszLabel;
    int nOem;               // the code page the interpreter reads the script in
    const char* pszIconv;   // the same for iconv
    const char* pszLocale;  // the Unix locale Wine starts in
    bool bPrivateLocale;    // built with localedef, as few machines have it
};

constexpr CodePage kCodePages[] = {
    {"932", 932, "CP932", "ja_JP.UTF-8", true},
    {"437", 437, "CP437", "C.UTF-8", false},
};

// One Wine prefix for all runs: its first start takes seconds.
class WineSession {
  public:
    // Empty when Wine can be used; otherwise why not.
    std::string Start() {
        const std::optional<std::string> wine = FindProgram("wine");
        if (!wine) {
            return "wine is not installed (Debian package wine)";
        }
        m_strWine = *wine;
        m_strWineServer = FindProgram("wineserver").value_or("");
        const std::optional<std::string> localedef = FindProgram("localedef");
        if (!localedef) {
            return "localedef is missing";
        }
        if (m_dir.Path().find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789/._-") != std::string::npos) {
            return "the temporary folder's path holds characters the script's argument cannot";
        }
        test::MakeDir(m_dir / "home");
        test::MakeDir(m_dir / "locale");
        const RunResult locale =
            RunBounded({*localedef, "-i", "ja_JP", "-f", "UTF-8", m_dir / "locale/ja_JP.UTF-8"},
                       {"PATH=/usr/bin:/bin"}, m_dir.Path(), std::chrono::seconds(120));
        if (!fs::exists(m_dir / "locale/ja_JP.UTF-8/LC_CTYPE")) {
            return "the locale ja_JP.UTF-8 cannot be built (Debian package locales): " +
                   locale.m_strOut;
        }
        const Clock::time_point start = Clock::now();
        const RunResult first = Run(kCodePages[1], {"cmd", "/c", "echo", "ready"}, m_dir.Path(),
                                    std::chrono::seconds(240));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::cout << "Wine's first start in a new prefix: " << seconds << " s" << std::endl;
        if (first.m_strOut.find("ready") == std::string::npos) {
            return "wine cmd does not run here: " + first.m_strOut;
        }
        m_bStarted = true;
        return {};
    }

    ~WineSession() {
        if (m_bStarted && !m_strWineServer.empty()) {
            // Ends this prefix's server and the processes it keeps, and waits for them.
            RunBounded({m_strWineServer, "-k"}, Env(kCodePages[1]), m_dir.Path(),
                       std::chrono::seconds(30));
        }
    }

    std::vector<std::string> Env(const CodePage& cp) const {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + m_dir / "home",
            "WINEPREFIX=" + m_dir / "prefix",
            "WINEDEBUG=-all",
            // No Mono or Gecko installer, no menu entries.
            "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d",
            std::string("LC_ALL=") + cp.pszLocale,
            std::string("LANG=") + cp.pszLocale,
        };
        if (cp.bPrivateLocale) {
            env.push_back("LOCPATH=" + m_dir / "locale");
        }
        return env;
    }

    RunResult Run(const CodePage& cp, std::vector<std::string> args, const std::string& strWorkDir,
                  std::chrono::seconds deadline = std::chrono::seconds(60)) const {
        args.insert(args.begin(), m_strWine);
        return RunBounded(args, Env(cp), strWorkDir, deadline);
    }

    std::string Scratch() const { return m_dir.Path(); }

  private:
    TempDir m_dir;
    std::string m_strWine;
    std::string m_strWineServer;
    bool m_bStarted = false;
};

// A name as the interpreter sees it in a code page: the file's Shift_JIS bytes read in that
// code page, as Wine names the file on the Unix side (UTF-8).
std::optional<std::string> NameInCodePage(const std::string& strName, const CodePage& cp) {
    const std::optional<std::string> bytes = Utf8ToCp932(strName);
    if (!bytes) {
        return std::nullopt;
    }
    return Convert(cp.pszIconv, "UTF-8", *bytes);
}

// Whether Windows can have a file of that name.
bool IsWindowsFileName(const std::string& strName) {
    return strName.find_first_of("\\/:*?\"<>|") == std::string::npos && !strName.empty() &&
           strName.back() != '.' && strName.back() != ' ';
}

struct HostileCase {
    const char* pszLabel;
    const char* pszName;
    std::vector<std::string> pieces;
    const char* pszBatch;
};

// Names whose bytes would end the echo lines' text in some code page; each tries to make a
// folder or a file beside the pieces.
const std::vector<HostileCase> kCases = {
    {"Plain", "setup.exe", {"setup001.VRN", "setup002.VRN"}, "Merge.bat"},
    {"BlanksAndPercent",
     "my 100% file.dat",
     {"my 100% file001.VRN", "my 100% file002.VRN"},
     "my 100%.bat"},
    {"AsciiCommandCharacters",
     "a&mkdir Q^b.txt",
     {"a&mkdir Q^b001.VRN", "a&mkdir Q^b002.VRN"},
     "a&mkdir R.bat"},
    {"AsciiRedirection", "x>S|mkdir T<y.txt", {"x>S|mkdir T<y001.VRN"}, "x>U.bat"},
    {"JapaneseWithTrailBytes", "データ表.txt", {"データ表001.VRN", "データ表002.VRN"}, "結合.bat"},
    {"CaretTrailByteBeforeDigit", "データ.bin", {"データ001.VRN", "データ002.VRN"}, "Merge.bat"},
    // ポ is 0x83 0x7C and － is 0x81 0x7C: a "|" in a single-byte code page.
    {"PipeTrailByte", "ポmkdir X.bin", {"ポmkdir X001.VRN", "ポmkdir X002.VRN"}, "Merge.bat"},
    {"FullWidthMinus", "－&mkdir V.bin", {"－&mkdir V001.VRN"}, "Merge.bat"},
    // タ is 0x83 0x5E, a "^" there: it would take the escape of the character after it.
    {"CaretTrailByteBeforeAmpersand",
     "タ&mkdir Y.bin",
     {"タ&mkdir Y001.VRN", "タ&mkdir Y002.VRN"},
     "Merge.bat"},
    {"CaretTrailByteBeforeCaret", "タ^&mkdir W.bin", {"タ^&mkdir W001.VRN"}, "Merge.bat"},
    {"CaretTrailByteBeforeRedirection", "タ>Z.bin", {"タ>Z001.VRN"}, "Merge.bat"},
    {"HostileBatchNamePipe", "data.bin", {"data001.VRN"}, "ポmkdir B.bat"},
    {"HostileBatchNameCaret", "data.bin", {"data001.VRN"}, "タ&mkdir C.bat"},
};

std::string Describe(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& s : names) {
        out += "[" + s + "] ";
    }
    return out;
}

// One case in one code page: the script without an argument prints its usage and does nothing
// else; with the pieces' folder it copies them beside it and joins them, or, where the code page
// cannot name a file, keeps asking for it; it never makes anything else.
void RunCase(const WineSession& wine, const CodePage& cp, const HostileCase& c) {
    TempDir root;
    test::MakeDir(root / "src");
    test::MakeDir(root / "dst");
    std::string strJoined;
    PieceHeader header;
    header.m_nScheme = 0;
    header.m_strName = c.pszName;
    header.m_ctime = header.m_mtime = header.m_atime = 862635729;
    header.m_attribute = 0x20;
    std::set<std::string> expectedPieces;
    bool bNameable = true;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        const std::string strBytes = test::PatternBytes(100 + i, static_cast<std::uint32_t>(i + 7));
        strJoined += strBytes;
        const std::optional<std::string> seen = NameInCodePage(c.pieces[i], cp);
        ASSERT_TRUE(seen.has_value());
        bNameable = bNameable && IsWindowsFileName(*seen);
        expectedPieces.insert(*seen);
        // Where the name is no Windows name, the file is put down as it is, for the record.
        test::WriteFileBytes(root / ("src/" + (IsWindowsFileName(*seen) ? *seen : c.pieces[i])),
                             strBytes);
    }
    header.m_size = static_cast<std::int32_t>(strJoined.size());
    const std::optional<std::string> joinedName = NameInCodePage(c.pszName, cp);
    ASSERT_TRUE(joinedName.has_value());
    bNameable = bNameable && IsWindowsFileName(*joinedName);
    const std::optional<std::string> text = MakeMergeBatchText(header, c.pieces, c.pszBatch);
    ASSERT_TRUE(text.has_value());
    test::WriteFileBytes(root / "Merge.bat", *text);
    const std::set<std::string> srcBefore = Entries(root / "src");
    const std::set<std::string> rootEntries = {"Merge.bat", "dst", "src"};

    const RunResult usage = wine.Run(cp, {"cmd", "/c", WinePath(root / "Merge.bat")}, root / "dst");
    EXPECT_FALSE(usage.m_bCut || usage.m_bTimedOut) << usage.m_strOut;
    EXPECT_NE(usage.m_strOut.find("a:\\"), std::string::npos) << usage.m_strOut;
    EXPECT_EQ(Describe(Entries(root / "dst")), "") << "usage run made something";
    EXPECT_EQ(Entries(root.Path()), rootEntries);

    const RunResult merge =
        wine.Run(cp, {"cmd", "/c", WinePath(root / "Merge.bat"), WinePath(root / "src") + "\\"},
                 root / "dst");
    EXPECT_FALSE(merge.m_bTimedOut);
    EXPECT_EQ(Entries(root.Path()), rootEntries);
    EXPECT_EQ(Entries(root / "src"), srcBefore);
    std::set<std::string> allowed = expectedPieces;
    allowed.insert(*joinedName);
    const std::set<std::string> made = Entries(root / "dst");
    if (bNameable) {
        EXPECT_FALSE(merge.m_bCut) << merge.m_strOut.substr(0, 2000);
        EXPECT_EQ(Describe(made), Describe(allowed));
        if (made.count(*joinedName) != 0) {
            EXPECT_TRUE(test::ReadFileBytes(root / ("dst/" + *joinedName)) == strJoined)
                << "the joined file differs";
        }
    } else {
        // The code page cannot name every file: the script asks for a piece again and again,
        // or its copy fails; still it makes nothing but what it was to make.
        for (const std::string& s : made) {
            EXPECT_EQ(allowed.count(s), 1u) << "made: [" << s << "]";
        }
    }
}

TEST(MergeBatchUnderWine, HostileNamesRunNothingElseInEitherCodePage) {
#if !VRN_WINE_TESTS
    // The batch file's bytes are the same in every build; one build (the normal one) runs them.
    GTEST_SKIP() << "the tests under Wine are off in this build (VRN_WINE_TESTS=OFF)";
#endif
    WineSession wine;
    if (const std::string strWhyNot = wine.Start(); !strWhyNot.empty()) {
        GTEST_SKIP() << strWhyNot;
    }
    for (const CodePage& cp : kCodePages) {
        SCOPED_TRACE(std::string("code page ") + cp.pszLabel);
        // The code page really is the one asked for.
        const RunResult reg =
            wine.Run(cp,
                     {"reg", "query", "HKLM\\System\\CurrentControlSet\\Control\\Nls\\CodePage",
                      "/v", "OEMCP"},
                     wine.Scratch());
        ASSERT_NE(reg.m_strOut.find(std::to_string(cp.nOem)), std::string::npos) << reg.m_strOut;
        for (const HostileCase& c : kCases) {
            SCOPED_TRACE(c.pszLabel);
            RunCase(wine, cp, c);
        }
    }
}

}  // namespace
}  // namespace vrn
