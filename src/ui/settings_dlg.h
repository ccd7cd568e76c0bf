#pragma once

#include <QDialog>

#include "app/app_options.h"

class QCheckBox;

namespace vrn::ui {

// Chooses the naming scheme, the piece header, the merge batch file and the checksum list. The
// batch file can be chosen only when headers are off and the naming scheme is not "変更なし(&4)".
class CSettingsDlg : public QDialog {
  public:
    explicit CSettingsDlg(QWidget* pParent = nullptr);

    // IDOK (the members hold the controls' values) or IDCANCEL.
    int DoModal();

    // TRUE: controls to members; FALSE: members to controls.
    void UpdateData(bool bSaveAndValidate);
    // After a click on a naming button or the header box: applies the batch rule.
    void OnOptionChanged();

    QCheckBox* m_btnBatch = nullptr;  // control 1001, bound by the first data exchange
    int m_bHeader = 0;
    int m_nNaming = -1;
    int m_bBatch = 0;
    int m_bChecksum = 0;

  protected:
    void accept() override;  // OK reads the controls first

  private:
    void OnInitDialog();
};

// The Settings button of the main window: runs the dialog on a copy of the options and copies
// them back only when the user presses OK.
bool EditSettings(QWidget* parent, AppOptions& options);

}  // namespace vrn::ui
