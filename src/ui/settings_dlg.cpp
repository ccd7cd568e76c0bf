/*
 * Moves the settings between AppOptions, the dialog's members and its controls. EditSettings fills
 * the members and runs the dialog, and UpdateData carries values to the controls or back. A click
 * on a naming button, the header box or the recovery box reads everything in, applies the enabling
 * rules and writes everything out again. OK reads once more and checks the two text fields, so the
 * members that EditSettings copies back have passed those checks.
 */
#include "ui/settings_dlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

#include <optional>

#include "app/app_options.h"
#include "app/piece_size.h"
#include "engine/engine_messages.h"
#include "engine/window_services.h"
#include "platform/translation.h"
#include "res/dialog_templates.h"
#include "ui/dialog_builder.h"
#include "ui/message_box.h"

namespace vrn::ui {
namespace {

// A check box's state: 0 off, 1 or 2 on (a value outside 0-2 counts as 0, and is set so).
void ExchangeCheck(QCheckBox& box, int& nValue, bool bSaveAndValidate) {
    if (bSaveAndValidate) {
        // Reading back gives only 0 or 1, so a stored 2 shows as ticked and returns as 1.
        nValue = box.isChecked() ? 1 : 0;
        return;
    }
    if (nValue < 0 || nValue > 2) {
        nValue = 0;
    }
    box.setChecked(nValue != 0);
}

// The redundancy a field's text gives: plain decimal digits, 1 to 100.
std::optional<int> RecoveryPercentOf(const std::string& strText) {
    // Both tests come before std::stoi so that it can neither throw nor overflow: "1000" fails on
    // length, "-5" and "1.5" on their characters, while "007" passes and reads as 7.
    if (strText.empty() || strText.size() > 3 ||
        strText.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int nValue = std::stoi(strText);
    // Digits alone still allow 0 to 999, so "0" and "101" are turned away here.
    if (nValue < kMinRecoveryPercent || nValue > kMaxRecoveryPercent) {
        return std::nullopt;
    }
    return nValue;
}

}  // namespace

CSettingsDlg::CSettingsDlg(QWidget* pParent) : QDialog(pParent) {
    BuildDialog(*this, *FindDialogTemplate(IDD_SETTINGS));
    // These are the controls whose state enables or disables others. The signal is clicked, which
    // setChecked does not emit, so the write-back in OnOptionChanged cannot call itself again.
    for (int nId : {IDC_SETTINGS_NAMING_VRN, IDC_SETTINGS_NAMING_EXT, IDC_SETTINGS_NAMING_NUMBER,
                    IDC_SETTINGS_NAMING_KEEP, IDC_SETTINGS_HEADER, IDC_SETTINGS_RECOVERY}) {
        connect(FindControl<QAbstractButton>(this, nId), &QAbstractButton::clicked, this,
                &CSettingsDlg::OnOptionChanged);
    }
}

int CSettingsDlg::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSettingsDlg::OnInitDialog() {
    // The members must go out first: OnOptionChanged starts by reading the controls, and would
    // otherwise replace the caller's values with those of the freshly built controls.
    UpdateData(false);
    OnOptionChanged();
    // The first control with a tab stop: the header box.
    FindControl<QWidget>(this, IDC_SETTINGS_HEADER)->setFocus(Qt::OtherFocusReason);
}

void CSettingsDlg::UpdateData(bool bSaveAndValidate) {
    // Bound before either direction of the exchange, because OnOptionChanged uses the pointer
    // without a null test right after its own UpdateData call.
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
    auto& sizeField = *FindControl<QLineEdit>(this, IDC_SETTINGS_CUSTOM_SIZE);
    if (bSaveAndValidate) {
        // The trimmed text is what gets checked and also what the next write-back shows, so " 25M
        // " turns into "25M" in the field after a click on one of the connected controls.
        m_strCustomSize = sizeField.text().trimmed().toStdString();
    } else {
        sizeField.setText(QString::fromStdString(m_strCustomSize));
    }
    ExchangeCheck(*FindControl<QCheckBox>(this, IDC_SETTINGS_RECOVERY), m_bRecovery,
                  bSaveAndValidate);
    auto& percentField = *FindControl<QLineEdit>(this, IDC_SETTINGS_RECOVERY_PERCENT);
    if (bSaveAndValidate) {
        m_strRecoveryPercent = percentField.text().trimmed().toStdString();
    } else {
        percentField.setText(QString::fromStdString(m_strRecoveryPercent));
    }
}

// Works on the members, so UpdateData(true) has to come first. With the recovery box off, any text
// passes.
bool CSettingsDlg::CheckRecoveryPercent() {
    if (m_bRecovery == 0 || RecoveryPercentOf(m_strRecoveryPercent)) {
        return true;
    }
    ShowMessageBox(this, Tr("冗長度が正しくありません。\n1 から 100 の数を入力して下さい。"),
                   Tr(kCaptionError), MB_OK | MB_ICONHAND);
    auto* field = FindControl<QLineEdit>(this, IDC_SETTINGS_RECOVERY_PERCENT);
    field->setFocus(Qt::OtherFocusReason);
    // With the text selected, the next key typed replaces the wrong entry.
    field->selectAll();
    return false;
}

// Text that cannot be parsed gets the format message. A parsed size goes to CustomSizeRefusal
// together with the header choice, so the same size may be judged differently with headers on or
// off. An empty field that gives no size passes and means that none is set.
bool CSettingsDlg::CheckCustomSize() {
    const char* pszFault = nullptr;
    const std::optional<std::int64_t> nSize = ParsePieceSize(m_strCustomSize);
    if (!m_strCustomSize.empty() && !nSize) {
        pszFault =
            Tr("指定サイズが正しくありません。\n25M、4095M、1.5G、700000 のように、バイト数か"
               "K、M、G (1024の累乗) を付けた数を入力して下さい。");
    } else if (nSize) {
        pszFault = CustomSizeRefusal(*nSize, m_bHeader != 0);
        if (pszFault != nullptr) {
            // The refusal arrives as source text and is translated here; the format message above
            // is translated already.
            pszFault = Tr(pszFault);
        }
    }
    if (pszFault == nullptr) {
        return true;
    }
    ShowMessageBox(this, pszFault, Tr(kCaptionError), MB_OK | MB_ICONHAND);
    auto* field = FindControl<QLineEdit>(this, IDC_SETTINGS_CUSTOM_SIZE);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
}

void CSettingsDlg::OnOptionChanged() {
    UpdateData(true);
    if (!MergeBatchFits(m_bHeader, m_nNaming)) {
        // The tick is dropped, not remembered: when a later click makes the batch file possible
        // again, the box is enabled but stays empty until the user ticks it.
        m_bBatch = 0;
        m_btnBatch->setEnabled(false);
    } else {
        m_btnBatch->setEnabled(true);
    }
    // The redundancy means something only with the recovery files.
    for (const int nId : {IDC_SETTINGS_RECOVERY_PERCENT_LABEL, IDC_SETTINGS_RECOVERY_PERCENT}) {
        FindControl<QWidget>(this, nId)->setEnabled(m_bRecovery != 0);
    }
    // Shows the cleared batch tick; without this the next read would take the old tick back from
    // the control.
    UpdateData(false);
}

void CSettingsDlg::accept() {
    UpdateData(true);
    // The size is checked first and a failure skips the second check, so the user sees one message
    // at a time. Returning without QDialog::accept keeps the dialog open.
    if (!CheckCustomSize() || !CheckRecoveryPercent()) {
        return;
    }
    QDialog::accept();
}

bool EditSettings(QWidget* parent, AppOptions& options) {
    CSettingsDlg dialog(parent);
    dialog.m_nNaming = options.m_nNaming;
    dialog.m_bHeader = options.m_bHeader;
    dialog.m_bBatch = options.m_bMakeBatch;
    // A size of 0 or less appears as an empty field, and an empty field is stored as 0 on the way
    // back.
    dialog.m_strCustomSize = options.m_nCustomSize > 0 ? PieceSizeText(options.m_nCustomSize) : "";
    dialog.m_bChecksum = options.m_bChecksum;
    dialog.m_bRecovery = options.m_bRecovery;
    dialog.m_strRecoveryPercent = std::to_string(options.m_nRecoveryPercent);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    options.m_nNaming = dialog.m_nNaming;
    options.m_bHeader = dialog.m_bHeader;
    options.m_bMakeBatch = dialog.m_bBatch;
    options.m_nCustomSize = ParsePieceSize(dialog.m_strCustomSize).value_or(0);
    options.m_bChecksum = dialog.m_bChecksum;
    options.m_bRecovery = dialog.m_bRecovery;
    // A field left wrong while the recovery files are off keeps the redundancy there was.
    options.m_nRecoveryPercent =
        RecoveryPercentOf(dialog.m_strRecoveryPercent).value_or(options.m_nRecoveryPercent);
    return true;
}

}  // namespace vrn::ui
