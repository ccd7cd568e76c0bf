#pragma once

#include <QFileDialog>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "engine/window_services.h"
#include "ui/test_hooks.h"

namespace vrn::ui {

// The desktop's file and folder choosers, built from Qt's own (non-native) dialog so that they
// look and behave the same on every desktop. File names match the filters without regard to
// letter case, and a wildcard typed into the name field filters the list instead of being
// returned as a name.
class CFileChooserDialog : public QFileDialog {
  public:
    explicit CFileChooserDialog(QWidget* pParent);

    // Description and pattern-list pairs ("*.vrn;*.001"); the list shows the descriptions as
    // given and the first is selected.
    void SetFilters(const std::vector<std::pair<std::string, std::string>>& filters);
    // The descriptions the filter list shows.
    QStringList FilterDescriptions() const;
    // The text of the file-name field.
    QString FileNameText() const;
    void SetFileNameText(const QString& text);

  protected:
    void accept() override;
};

// The dialogs as they open; the Choose functions run them.
std::unique_ptr<CFileChooserDialog> MakeOpenFileDialog(QWidget* pParent,
                                                       const OpenFileRequest& request);
std::unique_ptr<CFileChooserDialog> MakeFolderDialog(QWidget* pParent,
                                                     const FolderRequest& request);
std::unique_ptr<CFileChooserDialog> MakeSaveFileDialog(QWidget* pParent,
                                                       const SaveFileRequest& request);

// The chosen path, nullopt when the user cancels. A waiting test hook answers instead.
std::optional<std::string> ChooseOpenFile(QWidget* pParent, const OpenFileRequest& request);
// A folder without a trailing "/", except the root "/" itself.
std::optional<std::string> ChooseFolder(QWidget* pParent, const FolderRequest& request);
// The chooser has asked before an existing file is replaced; a bare name gets the default
// extension.
std::optional<SaveFileChoice> ChooseSaveFile(QWidget* pParent, const SaveFileRequest& request);

// A folder as the folder chooser gives it back.
std::string NormalizeChosenFolder(const QString& path);

}  // namespace vrn::ui
