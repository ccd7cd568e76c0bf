#include "ui/settings_dlg.h"

#include <QAbstractButton>
#include <QCheckBox>

#include "engine/window_services.h"
#include "res/dialog_templates.h"
#include "ui/dialog_builder.h"

namespace vrn::ui {
namespace {

// A check box's state: 0 off, 1 or 2 on (a value outside 0-2 counts as 0, and is set so).
void ExchangeCheck(QCheckBox& box, int& nValue, bool bSaveAndValidate) {
    if (bSaveAndValidate) {
        nValue = box.isChecked() ? 1 : 0;
        return;
    }
    if (nValue < 0 || nValue > 2) {
        nValue = 0;
    }
    box.setChecked(nValue != 0);
}

}  // namespace

CSettingsDlg::CSettingsDlg(QWidget* pParent) : QDialog(pParent) {
    BuildDialog(*this, *FindDialogTemplate(IDD_SETTINGS));
    for (int nId : {IDC_SETTINGS_NAMING_VRN, IDC_SETTINGS_NAMING_EXT, IDC_SETTINGS_NAMING_NUMBER,
                    IDC_SETTINGS_NAMING_KEEP, IDC_SETTINGS_HEADER}) {
        connect(FindControl<QAbstractButton>(this, nId), &QAbstractButton::clicked, this,
                &CSettingsDlg::OnOptionChanged);
    }
}

int CSettingsDlg::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSettingsDlg::OnInitDialog() {
    UpdateData(false);
    OnOptionChanged();
    // The first control with a tab stop: the header box.
    FindControl<QWidget>(this, IDC_SETTINGS_HEADER)->setFocus(Qt::OtherFocusReason);
}

void CSettingsDlg::UpdateData(bool bSaveAndValidate) {
    if (m_btnBatch == nullptr) {
        m_btnBatch = FindControl<QCheckBox>(this, IDC_SETTINGS_BATCH);
    }
    ExchangeCheck(*FindControl<QCheckBox>(this, IDC_SETTINGS_HEADER), m_bHeader, bSaveAndValidate);
    QButtonGroup& naming = *FindRadioGroup(this, IDC_SETTINGS_NAMING_VRN);
    if (bSaveAndValidate) {
        m_nNaming = CheckedRadioIndex(naming);
    } else {
        CheckRadioIndex(naming, m_nNaming);
    }
    ExchangeCheck(*m_btnBatch, m_bBatch, bSaveAndValidate);
    ExchangeCheck(*FindControl<QCheckBox>(this, IDC_SETTINGS_CHECKSUM), m_bChecksum,
                  bSaveAndValidate);
}

void CSettingsDlg::OnOptionChanged() {
    UpdateData(true);
    if (m_nNaming == 3 || m_bHeader != 0) {
        m_bBatch = 0;
        m_btnBatch->setEnabled(false);
    } else {
        m_btnBatch->setEnabled(true);
    }
    UpdateData(false);
}

void CSettingsDlg::accept() {
    UpdateData(true);
    QDialog::accept();
}

bool EditSettings(QWidget* parent, AppOptions& options) {
    CSettingsDlg dialog(parent);
    dialog.m_nNaming = options.m_nNaming;
    dialog.m_bHeader = options.m_bHeader;
    dialog.m_bBatch = options.m_bMakeBatch;
    dialog.m_bChecksum = options.m_bChecksum;
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    options.m_nNaming = dialog.m_nNaming;
    options.m_bHeader = dialog.m_bHeader;
    options.m_bMakeBatch = dialog.m_bBatch;
    options.m_bChecksum = dialog.m_bChecksum;
    return true;
}

}  // namespace vrn::ui
