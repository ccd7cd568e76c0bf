// vrn started with no window system at all: what it can answer on the terminal it answers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace vrn {
namespace {

struct Started {
    int m_nExit = -1;  // -1 when it ended by a signal
    int m_nSignal = 0;
    std::string m_strOut;
};

// vrn with no display, no Wayland and no Qt platform named; standard error is dropped.
Started RunWithoutDisplay(const std::vector<std::string>& args) {
    std::string strCommand = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" VRN_PATH "'";
    for (const std::string& strArg : args) {
        strCommand += " '" + strArg + "'";
    }
    strCommand += " 2>/dev/null </dev/null";
    Started run;
    std::FILE* pipe = ::popen(strCommand.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) {
        run.m_strOut.append(block, n);
    }
    const int nStatus = ::pclose(pipe);
    if (WIFEXITED(nStatus)) {
        run.m_nExit = WEXITSTATUS(nStatus);
        // The shell reports a child killed by a signal as 128 + the signal.
        if (run.m_nExit > 128) {
            run.m_nSignal = run.m_nExit - 128;
            run.m_nExit = -1;
        }
    } else if (WIFSIGNALED(nStatus)) {
        run.m_nSignal = WTERMSIG(nStatus);
    }
    return run;
}

class HelpWithoutDisplay : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(HelpWithoutDisplay, PrintsTheUsage) {
    const Started run = RunWithoutDisplay(GetParam());
    EXPECT_EQ(run.m_nSignal, 0);
    EXPECT_EQ(run.m_nExit, 0);
    EXPECT_EQ(run.m_strOut, UsageText());
}

INSTANTIATE_TEST_SUITE_P(Switches, HelpWithoutDisplay,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"/?"},
                                         std::vector<std::string>{"-?"},
                                         std::vector<std::string>{"/h"},
                                         std::vector<std::string>{"-Help"},
                                         std::vector<std::string>{"/M", "/?", "a.VRN", "out"}));

TEST(VersionWithoutDisplay, PrintsTheVersion) {
    const Started run = RunWithoutDisplay({"--version"});
    EXPECT_EQ(run.m_nExit, 0);
    EXPECT_EQ(run.m_strOut, VersionText());
}

}  // namespace
}  // namespace vrn
