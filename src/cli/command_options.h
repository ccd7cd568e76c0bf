#pragma once

#include <string>
#include <variant>

#include "app/app_options.h"
#include "cli/answer_reader.h"

namespace vrn::cli {

// A job as the command line asks for it.
struct JobRequest {
    int m_nOperation = 0;  // 0 split, 1 merge, 2 verify (no job: the set is checked alone)
    int m_nSize = 0;       // size preset index 0-4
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

inline constexpr int kExitDone = 0;
inline constexpr int kExitStopped = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kOperationVerify = 2;

// Parses the arguments; --help, --version and usage errors are answered here (a usage error
// on standard error as one line naming the problem and a pointer to --help, status 2).
std::variant<JobRequest, ExitNow> ParseCommandLine(int argc, const char* const* argv);

// The usage text shown by --help.
const char* UsageText();

}  // namespace vrn::cli
