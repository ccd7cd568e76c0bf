#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vrn {

// What the command line "VRN [/S] [/M] [/H] [/?] [/n(0～4)] [File] [Folder]" asked for. It only
// preselects the main dialog's values; it never starts a job.
class CSplitterCommandLineInfo {
  public:
    int m_nOperation = 0;  // 0 split, 1 merge
    int m_nSize = 0;       // size list index 0-5 (5: the size set in the settings)
    std::string m_strFile;
    std::string m_strFolder;
    bool m_bHelp = false;
    bool m_bOperationGiven = false;  // /S or /M was on the command line

    // One argument: its text without the switch character when bFlag is set.
    void ParseParam(std::string_view param, bool bFlag, bool bLast);
};

// Whether an argument names something on disk (lstat succeeds).
using PathExists = std::function<bool(const std::string&)>;
bool PathExistsOnDisk(const std::string& strPath);

// "-" always starts a switch. "/" starts one too, unless the argument is plainly a path: it
// holds a second "/" or names something that exists ("/" alone, "/tmp").
bool IsSwitchArgument(const std::string& strArg, const PathExists& exists);

// The arguments after the program name, each handed to ParseParam in order.
void ParseCommandLine(std::span<const std::string> args, CSplitterCommandLineInfo& info,
                      const PathExists& exists = PathExistsOnDisk);

// The GNU-style requests answered on standard output without opening a window.
enum class TerminalRequest { None, Help, Version };
TerminalRequest FindTerminalRequest(std::span<const std::string> args);
// Whether the arguments ask for the command help (/H or /?), which the window shows; with no
// window system the usage is printed instead.
bool AsksForCommandHelp(std::span<const std::string> args,
                        const PathExists& exists = PathExistsOnDisk);
std::string UsageText();
std::string VersionText();

}  // namespace vrn
