/*
 * Run goes through start-up, the main dialog and the final save in one pass, with m_bOptionsRead
 * telling the last step whether there is anything to save.
 */
#include "ui/splitter_app.h"

#include "app/start_operation.h"
#include "engine/window_services.h"
#include "pieces/piece_magic.h"
#include "ui/command_help_dlg.h"
#include "ui/main_dlg.h"

namespace vrn::ui {

CSplitterApp::CSplitterApp(std::vector<std::string> args, std::string strProfilePath)
    : m_args(std::move(args)), m_profile(std::move(strProfilePath)) {}

int CSplitterApp::Run() {
    InitInstance();
    return ExitInstance();
}

bool CSplitterApp::InitInstance() {
    ParseCommandLine(m_args, m_cmdInfo);
    ChooseStartOperation(m_cmdInfo, StartsWithPieceMagic);

    if (m_cmdInfo.m_bHelp) {
        CCommandHelpDlg help;
        if (help.DoModal() != IDOK) {
            return false;  // nothing read, nothing written
        }
    }

    m_options = ReadAppOptions(m_profile);
    // Set only after the read, so leaving the help dialog without IDOK keeps ExitInstance from
    // writing unread options over the stored ones.
    m_bOptionsRead = true;

    {
        // The inner block destroys the dialog before ExitInstance writes to the profile.
        CMainDlg dlg(m_options, m_profile);
        dlg.m_nOperation = m_cmdInfo.m_nOperation;
        dlg.m_nSize = m_cmdInfo.m_nSize;
        dlg.m_strFile = m_cmdInfo.m_strFile;
        dlg.m_strFolder = m_cmdInfo.m_strFolder;
        dlg.DoModal();
    }  // the histories are written as the dialog goes
    return false;
}

int CSplitterApp::ExitInstance() {
    if (m_bOptionsRead) {
        WriteAppOptions(m_profile, m_options);
    }
    return 0;
}

}  // namespace vrn::ui
