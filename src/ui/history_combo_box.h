#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

class QComboBox;
class QEvent;
class QMimeData;

namespace vrn {
class Profile;
}

namespace vrn::ui {

// The recent-texts list of a combo box with an edit field: up to 20 texts, most recent first,
// unique regardless of letter case, kept in a profile section as Hist0..Hist19. It attaches to
// a combo box that already exists on a dialog, adds the edit text when the box loses the focus,
// takes a file dropped from a file manager, and writes the list when it is destroyed (with the
// dialog that owns it).
class CHistoryComboBox : public QObject {
  public:
    static constexpr int kMaxEntries = 20;

    CHistoryComboBox(std::string strSection, const Profile& profile);
    ~CHistoryComboBox() override;
    CHistoryComboBox(const CHistoryComboBox&) = delete;
    CHistoryComboBox& operator=(const CHistoryComboBox&) = delete;

    // Takes over the dialog's combo box (which stays owned by the dialog).
    void SubclassDlgItem(QComboBox* pCombo);
    // The attached box; nullptr once it is gone or while it is being destroyed.
    QComboBox* Combo() const;

    const std::string& Section() const { return m_strSection; }

    // Puts the text at the top of the list and shows it in the edit field.
    void AddToHistory(const QString& text);
    // Fills the list from the profile; the edit field keeps its text.
    void LoadHistory();
    // Writes the list into the profile; the destructor does it unless it has been done.
    void OnDestroy();

    // SelectComboString on the attached box.
    int SelectString(const QString& text);

  protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

  private:
    void OnKillFocus();
    void OnDropFiles(const QString& strPath);

    std::string m_strSection;
    const Profile& m_profile;
    QPointer<QObject> m_pCombo;  // checked with qobject_cast: safe while it is destroyed
    bool m_bWritten = false;
};

// Selects the first entry of the combo box that begins with the text, ignoring case, and shows
// it in the edit field. The entry's index, or -1 when none begins with it (nothing changes then).
int SelectComboString(QComboBox& combo, const QString& text);

// The path of the first local file or folder in dropped data; empty when there is none.
QString FirstDroppedPath(const QMimeData* pData);

}  // namespace vrn::ui
