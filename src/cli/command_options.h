#pragma once

#include <string>
#include <variant>

#include "app/app_options.h"
#include "cli/answer_reader.h"

namespace vrn::cli {

// What the command line asks for: a job (turned into the engine's JobRequest) or verify.
struct CommandRequest {
    // 0 split, 1 merge, 2 verify, 3 repair (no job for the last two: the set alone)
    int m_nOperation = 0;
    int m_nSize = 0;  // size list index 0-5 (5: --bytes, in m_options.m_nCustomSize)
    std::string m_strFile;
    std::string m_strFolder;
    AppOptions m_options;        // from the command line alone, never from the profile
    std::string m_strBatchName;  // the batch file's name, empty for "Merge.bat"
    bool m_bQuiet = false;       // -q: no 情報 messages with OK alone, no status line
    OverwriteAnswer m_overwrite = OverwriteAnswer::Ask;  // -y, -n
};

// The program ends at once with this status, its text already written.
struct ExitNow {
    int m_nStatus;
};

// The text the program writes before it ends with m_nStatus: the usage or the version on
// standard output, a usage error on standard error.
struct CommandAnswer {
    std::string m_strText;
    int m_nStatus;
    bool m_bStandardOutput;
};

inline constexpr int kExitDone = 0;
inline constexpr int kExitStopped = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as a shell reports Ctrl+C
inline constexpr int kOperationVerify = 2;
inline constexpr int kOperationRepair = 3;

// Reads the arguments; writes nothing. --help, --version and usage errors come back as the
// answer to write (a usage error as one line naming the problem and a pointer to --help,
// status 2).
std::variant<CommandRequest, CommandAnswer> ReadCommandLine(int argc, const char* const* argv);

// The same, with the answer written; a failed write of the usage or version is an error on
// standard error with status 1.
std::variant<CommandRequest, ExitNow> ParseCommandLine(int argc, const char* const* argv);

// The usage text shown by --help.
const char* UsageText();

}  // namespace vrn::cli
