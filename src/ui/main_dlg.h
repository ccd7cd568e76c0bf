#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "app/app_options.h"
#include "engine/job.h"
#include "ui/history_combo_box.h"
#include "ui/job_runner.h"
#include "ui/progress_dlg.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace vrn {
class Profile;
}

namespace vrn::ui {

inline constexpr unsigned IDM_ABOUTBOX = 0x10;

// The program's main window: operation, piece size, source and destination with their
// histories, browse buttons, Settings and Start. Its job runner runs the job its members
// describe and shows the job's questions and the batch file's save chooser on it.
class CMainDlg : public QDialog {
  public:
    // The options belong to the application for the whole run; the profile holds the histories.
    CMainDlg(AppOptions& options, const Profile& profile, QWidget* pParent = nullptr);
    ~CMainDlg() override;

    // Runs the dialog; it ends only by Esc or the close box (IDCANCEL).
    int DoModal();

    // A job's question in a message box owned by this window, and the batch file's save chooser.
    int Ask(const Question& question);
    std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request);

    // TRUE: controls to members; FALSE: members to controls.
    void UpdateData(bool bSaveAndValidate);

    void OnSplit();
    void OnMerge();
    void OnBrowseFile();
    void OnBrowseFolder();
    void OnOptions();
    // The size list's "ｻｲｽﾞ指定" with the byte count of the options: "ｻｲｽﾞ指定 (25MB)".
    void ShowCustomSize();
    // The Start button and Enter: the job launcher, guarded so that nothing escapes it.
    void OnStart();
    void OnSysCommand(unsigned nID);

    // The dialog's context menu, which carries the version item.
    std::unique_ptr<QMenu> MakeContextMenu();

    // Esc and the close box; refused while a job runs.
    void reject() override;

    // The job members.
    int m_nOperation = 0;     // 0 split, 1 merge, -1 none
    int m_nSize = 0;          // size list index 0-5 (5: the options' own size), -1 none
    std::string m_strFile;    // file to split, first piece or merge batch file
    std::string m_strFolder;  // destination folder as typed

    CHistoryComboBox m_folderHistory;
    CHistoryComboBox m_fileHistory;
    CProgressDlg m_progressDlg;
    std::string m_strDestLabel;
    std::string m_strFileLabel;

  protected:
    void showEvent(QShowEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

  private:
    void OnInitDialog();
    void SetModeControlsEnabled(bool bEnabled);
    // After a box or chooser of a running job: the progress window active, its ｷｬﾝｾﾙ focused.
    void ActivateProgressAgain();
    void ExchangeComboText(QComboBox& combo, const std::string& strText);

    AppOptions& m_options;
    CJobRunner m_jobRunner;
    bool m_bInitialized = false;
    bool m_bJobRunning = false;
    QButtonGroup* m_pOperationGroup = nullptr;
    QComboBox* m_pSizeList = nullptr;
    QLabel* m_pSizeLabel = nullptr;
    QLabel* m_pFileLabel = nullptr;
    QLabel* m_pFolderLabel = nullptr;
    QComboBox* m_pFileCombo = nullptr;
    QComboBox* m_pFolderCombo = nullptr;
};

}  // namespace vrn::ui
