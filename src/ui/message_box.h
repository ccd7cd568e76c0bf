#pragma once

#include <QWidget>
#include <string>

class QCoreApplication;

namespace vrn::ui {

// Loads Qt's own Japanese translation (qtbase_ja), which gives the standard buttons their
// Japanese texts. TRUE when it is installed; a second call keeps the first.
bool InstallJapaneseTranslation(QCoreApplication& app);

// A message box in the desktop's style, owned by the owner's window (none when nullptr).
// The style holds the buttons (MB_OK, MB_OKCANCEL, MB_YESNO, MB_RETRYCANCEL) and the icon
// (MB_ICONHAND, MB_ICONQUESTION, MB_ICONINFORMATION); the answer is IDOK, IDCANCEL, IDYES,
// IDNO or IDRETRY. A waiting test hook answers in place of the window.
int ShowMessageBox(QWidget* owner, const std::string& strText, const std::string& strCaption,
                   unsigned nStyle);

}  // namespace vrn::ui
