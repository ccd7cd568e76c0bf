/*
 * Builds the version dialog from its template and runs it modally.
 */
#include "ui/about_dlg.h"

#include "engine/window_services.h"
#include "res/dialog_templates.h"
#include "ui/app_icon.h"
#include "ui/dialog_builder.h"

namespace vrn::ui {

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent) {
    // The template table must keep this id: the lookup's nullptr would be dereferenced.
    BuildDialog(*this, *FindDialogTemplate(IDD_ABOUTBOX));
    setWindowIcon(AppIcon());
}

int CAboutDlg::DoModal() {
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

}  // namespace vrn::ui
