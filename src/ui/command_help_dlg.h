#pragma once

#include <QDialog>

namespace vrn::ui {

// Explains the command line. "通常起動(&E)" (also Enter) answers IDOK: start as usual;
// "終了(&X)", Esc and the close box answer IDCANCEL: end the program.
class CCommandHelpDlg : public QDialog {
  public:
    explicit CCommandHelpDlg(QWidget* pParent = nullptr);
    int DoModal();
};

}  // namespace vrn::ui
