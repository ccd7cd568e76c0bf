#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "app/app_options.h"

class QCheckBox;

namespace vrn::ui {

// Chooses the naming scheme, the piece header, the merge batch file, the checksum list and the
// byte count of the size list's "ｻｲｽﾞ指定", and the recovery files with their redundancy. The
// batch file can be chosen only when headers are
// off and the naming scheme is not "変更なし(&4)".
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
    std::string m_strCustomSize;  // the field's text: "25M", "1.5G", "700000", empty for none
    int m_bRecovery = 0;
    std::string m_strRecoveryPercent;  // the field's text, "10" by default

  protected:
    void accept() override;  // OK reads the controls first

  private:
    void OnInitDialog();
    // OK's check of the size field: FALSE (after a message) when it holds no size usable here.
    bool CheckCustomSize();
    // The same for the redundancy field, while the recovery files are chosen.
    bool CheckRecoveryPercent();
};

// The Settings button of the main window: runs the dialog on a copy of the options and copies
// them back only when the user presses OK.
bool EditSettings(QWidget* parent, AppOptions& options);

}  // namespace vrn::ui
