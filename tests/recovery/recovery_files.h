/*
 * Lets recovery tests run the par2 command line program on files in a folder, and makes the piece
 * files for them.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vrn::test {

inline bool HavePar2() {
    return std::system("command -v par2 >/dev/null 2>&1") == 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test itself.
#define VRN_NEED_PAR2()                                                                        \
    if (!::vrn::test::HavePar2()) {                                                            \
        GTEST_SKIP() << "par2 (par2cmdline) is not installed; tools/deps.sh test installs it"; \
    }

// Runs par2 in the folder with the arguments; its exit code.
inline int RunPar2(const std::string& strFolder, const std::string& strArguments) {
    const std::string command =
        "cd '" + strFolder + "' && par2 " + strArguments + " >/dev/null 2>&1";
    const int nStatus = std::system(command.c_str());
    // A child that could not be created and one ended by a signal both give -1. A failed cd gives
    // the shell's non-zero code, as par2 is then not run.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// Pieces big.001, big.002, ... of the sizes given, of pattern bytes; their names.
inline std::vector<std::string> MakePieces(const TempDir& dir,
                                           const std::vector<std::size_t>& sizes) {
    std::vector<std::string> names;
    for (std::size_t n = 0; n < sizes.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "big.%03zu", n + 1);
        names.emplace_back(name);
        // The seed changes with the index, so each piece is asked for with a pattern of its own.
        WriteFileBytes(dir / name, PatternBytes(sizes[n], static_cast<std::uint32_t>(n + 7)));
    }
    return names;
}

}  // namespace vrn::test
