/*
 * Turns requests for a file, a folder or a save name into Qt dialogs and gives back the chosen
 * path as a std::string. A Choose function first asks for a test hook; without one, the matching
 * Make function sets up a dialog, which is run here, and its first selected path is the answer.
 * Folder answers from a hook and from a dialog both pass through NormalizeChosenFolder, so they
 * have the same form.
 */
#include "ui/file_choosers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>

#include "ui/qt_text.h"

namespace vrn::ui {

namespace {

// Semicolons and blanks both separate, and empty pieces are dropped: "*.vrn; *.001" gives "*.vrn"
// and "*.001", with nothing for the gap.
QStringList SplitPatterns(const QString& patterns) {
    return patterns.split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts);
}

bool HasWildcard(const QString& text) {
    return text.contains(u'*') || text.contains(u'?');
}

// Qt reads a filter's patterns from the parentheses at its end, separated by blanks, and
// shows what comes before them.
QString QtFilter(const std::string& strDescription, const std::string& strPatterns) {
    // The description "Sets (*.vrn;*.001)" with the patterns "*.vrn;*.001" becomes "Sets
    // (*.vrn;*.001) (*.vrn *.001)".
    return ToQString(strDescription) + QStringLiteral(" (") +
           SplitPatterns(ToQString(strPatterns)).join(u' ') + u')';
}

}  // namespace

CFileChooserDialog::CFileChooserDialog(QWidget* pParent) : QFileDialog(pParent) {
    // Must stay set: the name field and the type list are looked up as child widgets by object
    // name, and a native dialog has none to find.
    setOption(QFileDialog::DontUseNativeDialog);
    // Clears the one flag and keeps the rest of Qt's filter; "*.vrn" then lists "A.VRN" too.
    setFilter(filter() & ~QDir::CaseSensitive);
}

void CFileChooserDialog::SetFilters(
    const std::vector<std::pair<std::string, std::string>>& filters) {
    // Each filter carries its patterns twice: in the description as the user reads them and
    // in Qt's form after it; the list shows the description only.
    setOption(QFileDialog::HideNameFilterDetails);
    QStringList qtFilters;
    for (const auto& [strDescription, strPatterns] : filters) {
        qtFilters << QtFilter(strDescription, strPatterns);
    }
    setNameFilters(qtFilters);
    if (!qtFilters.isEmpty()) {
        selectNameFilter(qtFilters.front());
    }
}

QStringList CFileChooserDialog::FilterDescriptions() const {
    QStringList descriptions;
    if (auto* pTypes = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < pTypes->count(); ++i) {
            descriptions << pTypes->itemText(i);
        }
    }
    return descriptions;
}

QString CFileChooserDialog::FileNameText() const {
    auto* pEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return pEdit != nullptr ? pEdit->text() : QString();
}

void CFileChooserDialog::SetFileNameText(const QString& text) {
    if (auto* pEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        pEdit->setText(text);
    }
}

void CFileChooserDialog::accept() {
    // "*.vrn;*.001" in the name field is a filter for the list, never a file name.
    const QString text = FileNameText();
    // Directory mode goes straight on to Qt, as a folder's name may hold these characters.
    // Otherwise returning without QFileDialog::accept keeps the dialog open, so exec goes on while
    // the list shows the new selection.
    if (fileMode() != QFileDialog::Directory && HasWildcard(text)) {
        if (auto* pModel = findChild<QFileSystemModel*>()) {
            pModel->setNameFilters(SplitPatterns(text));
        }
        return;
    }
    QFileDialog::accept();
}

std::unique_ptr<CFileChooserDialog> MakeOpenFileDialog(QWidget* pParent,
                                                       const OpenFileRequest& request) {
    // The unique_ptr owns the dialog although it may have a parent too: it has to be released
    // before the parent is destroyed, or the dialog would be deleted twice.
    auto pDialog = std::make_unique<CFileChooserDialog>(pParent);
    pDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Neither the file nor its folder has to exist: the engines report what they cannot open.
    pDialog->setFileMode(QFileDialog::AnyFile);
    pDialog->setWindowTitle(ToQString(request.m_strTitle));
    if (!request.m_strFolder.empty()) {
        pDialog->setDirectory(ToQString(request.m_strFolder));
    }
    pDialog->SetFilters(request.m_filters);
    pDialog->SetFileNameText(ToQString(request.m_strFileName));
    return pDialog;
}

std::unique_ptr<CFileChooserDialog> MakeFolderDialog(QWidget* pParent,
                                                     const FolderRequest& request) {
    auto pDialog = std::make_unique<CFileChooserDialog>(pParent);
    pDialog->setAcceptMode(QFileDialog::AcceptOpen);
    pDialog->setFileMode(QFileDialog::Directory);
    // Qt heeds ShowDirsOnly only in Directory mode, so the two settings belong together.
    pDialog->setOption(QFileDialog::ShowDirsOnly);
    pDialog->setWindowTitle(ToQString(request.m_strTitle));
    if (!request.m_strRoot.empty()) {
        pDialog->setDirectory(ToQString(request.m_strRoot));
    }
    return pDialog;
}

std::unique_ptr<CFileChooserDialog> MakeSaveFileDialog(QWidget* pParent,
                                                       const SaveFileRequest& request) {
    auto pDialog = std::make_unique<CFileChooserDialog>(pParent);
    // No title of its own: the desktop's title for saving.
    pDialog->setAcceptMode(QFileDialog::AcceptSave);
    pDialog->setFileMode(QFileDialog::AnyFile);
    // Added to a name without a dot: with "vrn", "backup" comes back as "backup.vrn" while
    // "backup.old" stays.
    pDialog->setDefaultSuffix(ToQString(request.m_strDefaultExt));
    // An empty folder means the process's current directory here; the other two dialogs stay in
    // Qt's starting folder in that case.
    pDialog->setDirectory(request.m_strFolder.empty() ? QDir::currentPath()
                                                      : ToQString(request.m_strFolder));
    pDialog->SetFilters(request.m_filters);
    pDialog->SetFileNameText(ToQString(request.m_strFileName));
    return pDialog;
}

std::string NormalizeChosenFolder(const QString& path) {
    // Works on the text alone: "/data//sets/../old/" becomes "/data/old", and symbolic links are
    // not resolved.
    return QDir::cleanPath(path).toStdString();
}

std::optional<std::string> ChooseOpenFile(QWidget* pParent, const OpenFileRequest& request) {
    // The hook's answer is returned as it is; no dialog is built, so the wildcard check plays no
    // part.
    if (OpenFileHook hook = TakeOpenFileHook()) {
        return hook(request);
    }
    const auto pDialog = MakeOpenFileDialog(pParent, request);
    // An accepted dialog is still checked for an empty selection, since front() needs an element.
    if (pDialog->exec() != QDialog::Accepted || pDialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return pDialog->selectedFiles().front().toStdString();
}

std::optional<std::string> ChooseFolder(QWidget* pParent, const FolderRequest& request) {
    if (FolderHook hook = TakeFolderHook()) {
        const std::optional<std::string> chosen = hook(request);
        if (!chosen) {
            return std::nullopt;
        }
        return NormalizeChosenFolder(QString::fromStdString(*chosen));
    }
    const auto pDialog = MakeFolderDialog(pParent, request);
    if (pDialog->exec() != QDialog::Accepted || pDialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return NormalizeChosenFolder(pDialog->selectedFiles().front());
}

std::optional<SaveFileChoice> ChooseSaveFile(QWidget* pParent, const SaveFileRequest& request) {
    if (SaveFileHook hook = TakeSaveFileHook()) {
        return hook(request);
    }
    const auto pDialog = MakeSaveFileDialog(pParent, request);
    if (pDialog->exec() != QDialog::Accepted || pDialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = pDialog->selectedFiles().front();
    // For "/data/backup.vrn" the choice holds that path and "backup.vrn"; a hook has to fill in
    // both itself.
    return SaveFileChoice{path.toStdString(), QFileInfo(path).fileName().toStdString()};
}

}  // namespace vrn::ui
