#pragma once

#include <QWidget>
#include <string>

class QCoreApplication;

namespace vrn::ui {

// Loads Qt's own Japanese translation (qtbase_ja), which gives the standard buttons their
// Japanese texts. TRUE when it is installed; a second call keeps the first.
bool InstallJapaneseTranslation(QCoreApplication& app);

// Gives the standard buttons the language of the program's own texts: Qt's Japanese where the
// catalogue leaves the Japanese source texts (C, POSIX, ja_*, a language without a catalogue),
// Qt's own English where it is English. Takes the catalogue as it is now, so a second call after
// a change of language follows it. FALSE when Japanese is wanted and qtbase_ja is missing.
bool InstallQtTranslation(QCoreApplication& app);

// A message box in the desktop's style, owned by the owner's window (none when nullptr).
// The style holds the buttons (MB_OK, MB_OKCANCEL, MB_YESNO, MB_RETRYCANCEL) and the icon
// (MB_ICONHAND, MB_ICONQUESTION, MB_ICONINFORMATION); the answer is IDOK, IDCANCEL, IDYES,
// IDNO or IDRETRY. A waiting test hook answers in place of the window.
int ShowMessageBox(QWidget* owner, const std::string& strText, const std::string& strCaption,
                   unsigned nStyle);

}  // namespace vrn::ui
