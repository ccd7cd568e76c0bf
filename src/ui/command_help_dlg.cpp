/*
 * Shows the command-line help modally and reduces the outcome to two answers.
 */
#include "ui/command_help_dlg.h"

#include "engine/window_services.h"
#include "res/dialog_templates.h"
#include "ui/app_icon.h"
#include "ui/dialog_builder.h"

namespace vrn::ui {

CCommandHelpDlg::CCommandHelpDlg(QWidget* pParent) : QDialog(pParent) {
    BuildDialog(*this, *FindDialogTemplate(IDD_COMMAND_HELP));
    setWindowIcon(AppIcon());
}

int CCommandHelpDlg::DoModal() {
    // Any result but Accepted, such as Esc's Rejected, becomes IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

}  // namespace vrn::ui
