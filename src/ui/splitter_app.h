#pragma once

#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/command_line.h"
#include "platform/profile.h"

namespace vrn::ui {

// The application: reads the command line, shows the command help when asked, reads the
// options, runs the main dialog with the command line's values and writes the options back.
// The command line only preselects values; nothing runs until the user presses Start.
class CSplitterApp {
  public:
    // The arguments after the program name; the profile that holds options and histories.
    explicit CSplitterApp(std::vector<std::string> args,
                          std::string strProfilePath = DefaultProfilePath());

    // The whole run: InitInstance, then ExitInstance. The program's exit code.
    int Run();

    // FALSE in every case: the main dialog has already run (or the help dialog ended the
    // program), so there is no loop to enter.
    bool InitInstance();
    // Writes the options when this run has read them.
    int ExitInstance();

    const Profile& GetProfile() const { return m_profile; }
    bool OptionsRead() const { return m_bOptionsRead; }

    CSplitterCommandLineInfo m_cmdInfo;
    AppOptions m_options;

  private:
    std::vector<std::string> m_args;
    Profile m_profile;
    bool m_bOptionsRead = false;
};

}  // namespace vrn::ui
