/*
 * Puts the main window on screen, moves its values between controls and members, and runs the
 * split or merge job they describe. UpdateData carries the values both ways: a handler reads the
 * controls first, changes its member, then writes back, so that what the user has typed survives.
 * OnStart turns the members into a job and stays in the runner until it ends; meanwhile the runner
 * asks its questions through Ask and ChooseSaveFile. m_bJobRunning marks that time and refuses a
 * second start and a close. The first values are placed at the first show, before the histories
 * are loaded.
 */
#include "ui/main_dlg.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <new>

#include "app/piece_size.h"
#include "engine/engine_messages.h"
#include "platform/file_error.h"
#include "platform/translation.h"
#include "res/dialog_templates.h"
#include "res/string_table.h"
#include "ui/about_dlg.h"
#include "ui/app_icon.h"
#include "ui/dialog_builder.h"
#include "ui/file_choosers.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/settings_dlg.h"

namespace vrn::ui {

namespace {

// Source texts for the two modes, passed through Tr when a label is set. The & marks the letter of
// the mnemonic.
constexpr char kSplitFileLabel[] = "分割するﾌｧｲﾙ(&F):";
constexpr char kSplitDestLabel[] = "分割先(&D):";
constexpr char kMergeFileLabel[] = "結合する第1ﾌｧｲﾙ/結合用ﾊﾞｯﾁﾌｧｲﾙ(&F):";
constexpr char kMergeDestLabel[] = "結合先(&D):";
// The custom size is the last entry, so its index plus one is the count: index 5 gives 6, and 0 to
// 5 are valid.
constexpr int kSizeCount = kCustomSizeIndex + 1;

// Returns a reference, so IDD_MAIN_DIALOG has to be among the templates.
const DialogTemplate& MainTemplate() {
    return *FindDialogTemplate(IDD_MAIN_DIALOG);
}

// Pairs of shown text and patterns. Merging puts two more in front, six instead of four, so that
// the first pair's patterns are the same ones OnBrowseFile gives as the initial file name in
// either mode.
std::vector<std::pair<std::string, std::string>> BrowseFileFilters(bool bMerge) {
    std::vector<std::pair<std::string, std::string>> filters;
    if (bMerge) {
        filters.emplace_back(Tr("Morvella ﾌｧｲﾙ (*.vrn;*.001)"), "*.vrn;*.001");
        filters.emplace_back(Tr("ﾊﾞｯﾁ ﾌｧｲﾙ (*.bat)"), "*.bat");
    }
    filters.emplace_back(Tr("すべてのﾌｧｲﾙ (*.*)"), "*.*");
    filters.emplace_back(Tr("圧縮ﾌｧｲﾙ (*.lzh;*.zip;*.arj;*.??_)"), "*.lzh;*.zip;*.arj;*.??_");
    filters.emplace_back(Tr("実行ﾌｧｲﾙ (*.exe)"), "*.exe");
    filters.emplace_back(Tr("ﾃｷｽﾄﾌｧｲﾙ (*.txt)"), "*.txt");
    return filters;
}

}  // namespace

// m_jobRunner keeps a reference to m_progressDlg and callbacks into this object. It is declared
// after the progress window, so it is built later and destroyed earlier; keep that order in the
// header.
CMainDlg::CMainDlg(AppOptions& options, const Profile& profile, QWidget* pParent)
    : QDialog(pParent),
      m_folderHistory("Directory History", profile),
      m_fileHistory("File History", profile),
      m_progressDlg(this),
      m_strDestLabel(Tr(kSplitDestLabel)),
      m_strFileLabel(Tr(kSplitFileLabel)),
      m_options(options),
      m_jobRunner(
          m_progressDlg, [this](const Question& question) { return Ask(question); },
          [this](const SaveFileRequest& request) { return ChooseSaveFile(request); }) {
    // Creates the controls, so it has to run before the lookups below. A lookup may give nullptr,
    // which the later users of these pointers check for.
    BuildDialog(*this, MainTemplate());
    setWindowIcon(AppIcon());
    m_pOperationGroup = FindRadioGroup(this, IDC_MAIN_SPLIT);
    m_pSizeList = FindControl<QComboBox>(this, IDC_MAIN_SIZE);
    m_pSizeLabel = FindControl<QLabel>(this, IDC_MAIN_SIZE_LABEL);
    m_pFileLabel = FindControl<QLabel>(this, IDC_MAIN_FILE_LABEL);
    m_pFolderLabel = FindControl<QLabel>(this, IDC_MAIN_FOLDER_LABEL);
    m_pFileCombo = FindControl<QComboBox>(this, IDC_MAIN_FILE);
    m_pFolderCombo = FindControl<QComboBox>(this, IDC_MAIN_FOLDER);

    // Connects a button to a member function, and skips an id the dialog has no button for. With
    // this as the context object, the connection ends with the dialog.
    const auto onClick = [this](int nId, void (CMainDlg::*handler)()) {
        if (auto* pButton = FindControl<QAbstractButton>(this, nId)) {
            connect(pButton, &QAbstractButton::clicked, this,
                    [this, handler] { (this->*handler)(); });
        }
    };
    onClick(IDC_MAIN_SPLIT, &CMainDlg::OnSplit);
    onClick(IDC_MAIN_MERGE, &CMainDlg::OnMerge);
    onClick(IDC_MAIN_BROWSE_FILE, &CMainDlg::OnBrowseFile);
    onClick(IDC_MAIN_BROWSE_FOLDER, &CMainDlg::OnBrowseFolder);
    onClick(IDC_MAIN_OPTIONS, &CMainDlg::OnOptions);
    onClick(IDC_MAIN_START, &CMainDlg::OnStart);
    ShowCustomSize();
}

CMainDlg::~CMainDlg() = default;

// The result of exec() is not used: whichever way the dialog ends, the caller gets IDCANCEL.
int CMainDlg::DoModal() {
    exec();
    return IDCANCEL;
}

// A window can be shown more than once; the flag keeps a later show from putting start values over
// the user's input.
void CMainDlg::showEvent(QShowEvent* pEvent) {
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(pEvent);
}

void CMainDlg::OnInitDialog() {
    // The size list already holds its six entries; the histories are still empty, so the
    // start file and folder land in the edit fields as they are.
    ShowCustomSize();
    UpdateData(false);

    // The version item lives in the context menu (MakeContextMenu): desktops on this system
    // do not let a program extend the window menu.

    if (m_pSizeList != nullptr) {
        m_pSizeList->setToolTip(TrText("分割時のﾌｧｲﾙｻｲｽﾞ"));
    }
    // The "..." buttons are named to screen readers by what their tooltips say.
    if (auto* pButton = FindControl<QPushButton>(this, IDC_MAIN_BROWSE_FILE)) {
        pButton->setToolTip(TrText("分割/結合ﾌｧｲﾙ参照"));
        pButton->setAccessibleName(pButton->toolTip());
    }
    if (auto* pButton = FindControl<QPushButton>(this, IDC_MAIN_BROWSE_FOLDER)) {
        pButton->setToolTip(TrText("分割/結合先参照"));
        pButton->setAccessibleName(pButton->toolTip());
    }

    // OnMerge begins by reading the controls into the members, so the start values must already be
    // in the controls (UpdateData above). In the other order the empty edit fields would wipe the
    // start file and folder.
    if (m_nOperation != 0) {
        OnMerge();
    }

    // Loaded only after the last UpdateData(false) of the start: with entries in the lists,
    // ExchangeComboText could select one of them instead of setting the text as given.
    m_fileHistory.SubclassDlgItem(m_pFileCombo);
    m_fileHistory.LoadHistory();
    m_folderHistory.SubclassDlgItem(m_pFolderCombo);
    m_folderHistory.LoadHistory();

    // The first enabled control that Tab reaches: the size list in split mode, the source
    // box in merge mode.
    for (const ControlTemplate& control : MainTemplate().m_controls) {
        // Walks the controls in template order. In merge mode OnMerge has disabled the size list
        // by now, so the isEnabled() test passes over it.
        if ((control.m_nStyle & CS_TABSTOP) == 0) {
            continue;
        }
        QWidget* pWidget = FindControl<QWidget>(this, control.m_nId);
        if (pWidget != nullptr && pWidget->isEnabled()) {
            pWidget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// Selects the list entry that SelectComboString finds for the text, else puts the text into the
// edit field. An empty text skips the search and clears the field.
void CMainDlg::ExchangeComboText(QComboBox& combo, const std::string& strText) {
    const QString text = ToQString(strText);
    if (text.isEmpty() || SelectComboString(combo, text) < 0) {
        combo.setEditText(text);
    }
}

// Reading replaces the members, the two label texts included, so a handler must set its new values
// after UpdateData(true) and before UpdateData(false). A missing control reads as -1 or an empty
// text and is passed over when writing.
void CMainDlg::UpdateData(bool bSaveAndValidate) {
    if (bSaveAndValidate) {
        m_nSize = m_pSizeList != nullptr ? m_pSizeList->currentIndex() : -1;
        m_nOperation = m_pOperationGroup != nullptr ? CheckedRadioIndex(*m_pOperationGroup) : -1;
        m_strDestLabel = m_pFolderLabel != nullptr ? m_pFolderLabel->text().toStdString() : "";
        m_strFileLabel = m_pFileLabel != nullptr ? m_pFileLabel->text().toStdString() : "";
        m_strFile = m_pFileCombo != nullptr ? m_pFileCombo->currentText().toStdString() : "";
        m_strFolder = m_pFolderCombo != nullptr ? m_pFolderCombo->currentText().toStdString() : "";
        return;
    }
    if (m_pSizeList != nullptr) {
        // An index outside the list, such as -1 or 6 with six entries, clears the selection.
        m_pSizeList->setCurrentIndex(m_nSize >= 0 && m_nSize < kSizeCount ? m_nSize : -1);
    }
    if (m_pOperationGroup != nullptr) {
        CheckRadioIndex(*m_pOperationGroup, m_nOperation);
    }
    if (m_pFolderLabel != nullptr) {
        m_pFolderLabel->setText(ToQString(m_strDestLabel));
    }
    if (m_pFileLabel != nullptr) {
        m_pFileLabel->setText(ToQString(m_strFileLabel));
    }
    if (m_pFileCombo != nullptr) {
        ExchangeComboText(*m_pFileCombo, m_strFile);
    }
    if (m_pFolderCombo != nullptr) {
        ExchangeComboText(*m_pFolderCombo, m_strFolder);
    }
}

// The piece size matters only for splitting, so the list and its label go on and off together.
void CMainDlg::SetModeControlsEnabled(bool bEnabled) {
    if (m_pSizeLabel != nullptr) {
        m_pSizeLabel->setEnabled(bEnabled);
    }
    if (m_pSizeList != nullptr) {
        m_pSizeList->setEnabled(bEnabled);
    }
}

// The read comes first for two reasons: it saves the typed file and folder from the write-back,
// and it would overwrite the new label texts if it came after them.
void CMainDlg::OnSplit() {
    UpdateData(true);
    m_strFileLabel = Tr(kSplitFileLabel);
    m_strDestLabel = Tr(kSplitDestLabel);
    UpdateData(false);
    SetModeControlsEnabled(true);
}

void CMainDlg::OnMerge() {
    UpdateData(true);
    m_strFileLabel = Tr(kMergeFileLabel);
    m_strDestLabel = Tr(kMergeDestLabel);
    UpdateData(false);
    SetModeControlsEnabled(false);
}

// Cancelling leaves the controls as they are. A chosen path goes into the member, then the edit
// field, then the history.
void CMainDlg::OnBrowseFile() {
    UpdateData(true);
    // Read after UpdateData(true), so that the title, patterns and filters follow the radio button
    // selected now.
    const bool bMerge = m_nOperation != 0;
    OpenFileRequest request;
    request.m_strTitle = Tr(bMerge ? "結合ﾌｧｲﾙ選択" : "分割ﾌｧｲﾙ選択");
    request.m_strFileName = bMerge ? "*.vrn;*.001" : "*.*";
    request.m_filters = BrowseFileFilters(bMerge);
    const std::optional<std::string> chosen = ChooseOpenFile(this, request);
    if (!chosen || chosen->empty()) {
        return;
    }
    m_strFile = *chosen;
    UpdateData(false);
    m_fileHistory.AddToHistory(ToQString(m_strFile));
}

void CMainDlg::OnBrowseFolder() {
    UpdateData(true);
    FolderRequest request;
    request.m_strTitle = Tr(m_nOperation != 0 ? "ﾌｧｲﾙの結合先を選択してください。"
                                              : "ﾌｧｲﾙの分割先を選択してください。");
    const std::optional<std::string> chosen = ChooseFolder(this, request);
    if (!chosen || chosen->empty()) {
        return;
    }
    m_strFolder = *chosen;
    UpdateData(false);
    m_folderHistory.AddToHistory(ToQString(m_strFolder));
}

// The settings dialog works on the application's own options, which also hold the custom size; the
// list entry is therefore written anew afterwards.
void CMainDlg::OnOptions() {
    EditSettings(this, m_options);
    ShowCustomSize();
}

void CMainDlg::ShowCustomSize() {
    // The custom entry must exist before its text can be set: with index 5 the list needs at least
    // six entries.
    if (m_pSizeList == nullptr || m_pSizeList->count() <= kCustomSizeIndex) {
        return;
    }
    // Today's text where the closed list shows it whole, else the first shorter one that fits.
    QStyleOptionComboBox option;
    // Takes over the list's present size, so the width below is that of the edit field as it is
    // now; a call at another width may choose another text.
    option.initFrom(m_pSizeList);
    const int nWidth = m_pSizeList->style()
                           ->subControlRect(QStyle::CC_ComboBox, &option,
                                            QStyle::SC_ComboBoxEditField, m_pSizeList)
                           .width();
    const QFontMetrics metrics(m_pSizeList->font());
    const std::vector<std::string> texts = CustomSizeEntryTexts(m_options.m_nCustomSize);
    // If no candidate fits, the last one stays.
    QString text = ToQString(texts.back());
    for (const std::string& candidate : texts) {
        if (metrics.horizontalAdvance(ToQString(candidate)) <= nWidth) {
            text = ToQString(candidate);
            break;
        }
    }
    // Changes the text only; the selected index stays as it was.
    m_pSizeList->setItemText(kCustomSizeIndex, text);
}

// Runs the job inside the click. Events handled during the job can lead back here, and the flag
// turns such a second start away.
void CMainDlg::OnStart() {
    if (m_bJobRunning) {
        return;
    }
    m_bJobRunning = true;
    // No exception may cross Qt's event handling; whatever an engine did not report itself
    // is reported here, and the window is given back to the user.
    UpdateData(true);
    std::string strFailure;
    try {
        // The job is made from the members inside the try block too, so a failure while making it
        // is reported in the same way.
        m_jobRunner.Run(JobFromMembers(m_nOperation, m_nSize, m_strFile, m_strFolder, m_options));
    } catch (const std::bad_alloc&) {
        strFailure = Tr(kTextNoMemory);
    } catch (const FileError& error) {
        // The narrower types stand before std::exception: the first matching handler wins, and
        // std::bad_alloc derives from it.
        strFailure = Tr(FileErrorText(error));
    } catch (const std::exception& error) {
        strFailure = std::string(Tr("処理を続けられませんでした。")) + "\n" + error.what();
    } catch (...) {
        strFailure = Tr("処理を続けられませんでした。");
    }
    // Must come before the failure box: it enables this window again, and the box is owned by it.
    // If the progress window was never opened or is already closed, the call does nothing.
    m_progressDlg.DestroyWindow();
    m_bJobRunning = false;
    if (!strFailure.empty()) {
        ShowMessageBox(this, strFailure, Tr(kCaptionError), MB_OK | MB_ICONHAND);
    }
}

void CMainDlg::OnSysCommand(unsigned nID) {
    // The low four bits are masked off, so 0x10 to 0x1F all open the version box: 0x13 & 0xFFF0 is
    // 0x10.
    if ((nID & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    }
}

// The caller owns the menu and deletes it before its parent, this dialog, goes. Without a resource
// text the menu stays empty, and contextMenuEvent then shows nothing.
std::unique_ptr<QMenu> CMainDlg::MakeContextMenu() {
    auto pMenu = std::make_unique<QMenu>(this);
    const std::string_view text = LoadResourceString(IDS_ABOUTBOX);
    if (!text.empty()) {
        QAction* pAbout = pMenu->addAction(ToQString(text));
        connect(pAbout, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    }
    return pMenu;
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* pEvent) {
    const auto pMenu = MakeContextMenu();
    if (!pMenu->isEmpty()) {
        pMenu->exec(pEvent->globalPos());
    }
}

// Called by the job runner in the middle of a job. The answer is kept while the progress window is
// made active again, then handed back.
int CMainDlg::Ask(const Question& question) {
    const int nAnswer =
        ShowMessageBox(this, question.m_strText, question.m_strCaption, question.m_nStyle);
    ActivateProgressAgain();
    return nAnswer;
}

std::optional<SaveFileChoice> CMainDlg::ChooseSaveFile(const SaveFileRequest& request) {
    // The qualified name is needed: inside the class the plain name finds this member, which hides
    // the free function.
    std::optional<SaveFileChoice> choice = vrn::ui::ChooseSaveFile(this, request);
    ActivateProgressAgain();
    return choice;
}

// Does nothing while no progress window is up, so Ask and ChooseSaveFile can call it after every
// box.
void CMainDlg::ActivateProgressAgain() {
    // The window system hands the activation back to the box's owner, this disabled dialog,
    // where Esc and Enter go nowhere; the job's keys belong to the progress window.
    if (!m_progressDlg.IsOpen() || !m_progressDlg.isVisible()) {
        return;
    }
    m_progressDlg.raise();
    m_progressDlg.activateWindow();
    if (auto* pCancel = FindControl<QPushButton>(&m_progressDlg, IDCANCEL)) {
        pCancel->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void CMainDlg::reject() {
    // While a job runs the window is disabled; a close request from outside waits for it.
    if (m_bJobRunning) {
        return;
    }
    QDialog::reject();
}

void CMainDlg::closeEvent(QCloseEvent* pEvent) {
    // Ignoring the event keeps the window open; the job on the call stack still uses this object
    // and its members.
    if (m_bJobRunning) {
        pEvent->ignore();
        return;
    }
    QDialog::closeEvent(pEvent);
}

}  // namespace vrn::ui
