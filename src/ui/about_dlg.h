#pragma once

#include <QDialog>

namespace vrn::ui {

// The program's name, version and copyright line. OK answers IDOK, Esc and the close box
// IDCANCEL; the caller ignores the answer.
class CAboutDlg : public QDialog {
  public:
    explicit CAboutDlg(QWidget* pParent = nullptr);
    int DoModal();
};

}  // namespace vrn::ui
