// The command help and version dialogs, and the application icon they show.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "engine/window_services.h"
#include "gui_test_support.h"
#include "ui/about_dlg.h"
#include "ui/app_icon.h"
#include "ui/command_help_dlg.h"
#include "ui/dialog_builder.h"

namespace vrn::ui {
namespace {

using test::Utf8;

// Looks through labels at any depth below the dialog and wants the whole text to match, so a
// changed space or bracket counts as missing.
bool HasLabel(const QWidget* dialog, const std::string& strText) {
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (Utf8(label->text()) == strText) {
            return true;
        }
    }
    return false;
}

// One way to leave a modal dialog: a name for failure messages, the action that does it, and the
// result DoModal must give.
struct Ending {
    const char* m_strName;
    std::function<void(QWidget*)> m_action;
    int m_nResult;
};

// Enter and the first button give IDOK; Esc and the close box give the same IDCANCEL as the second
// button, so callers cannot tell those three apart.
const std::vector<Ending>& HelpEndings() {
    static const std::vector<Ending> endings = {
        {"Enter", [](QWidget* dialog) { test::PressKey(*dialog, Qt::Key_Return); }, IDOK},
        {"通常起動", [](QWidget* d) { FindControl<QPushButton>(d, IDOK)->click(); }, IDOK},
        {"終了", [](QWidget* d) { FindControl<QPushButton>(d, IDCANCEL)->click(); }, IDCANCEL},
        {"Esc", [](QWidget* dialog) { test::PressKey(*dialog, Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](QWidget* dialog) { test::PressCloseBox(*dialog); }, IDCANCEL},
    };
    return endings;
}

TEST(CommandHelpDlgTest, EachWayOutGivesItsResult) {
    for (const Ending& ending : HelpEndings()) {
        CCommandHelpDlg dialog;
        // Set before DoModal, which blocks until the action has ended the dialog. Each ending gets
        // a dialog of its own.
        test::WhenModal(ending.m_action);
        EXPECT_EQ(dialog.DoModal(), ending.m_nResult) << ending.m_strName;
    }
}

TEST(CommandHelpDlgTest, ShowsTheCommandLineTexts) {
    CCommandHelpDlg dialog;
    EXPECT_EQ(Utf8(dialog.windowTitle()), "ｺﾏﾝﾄﾞ説明");
    EXPECT_EQ(Utf8(FindControl<QPushButton>(&dialog, IDOK)->text()), "通常起動(&E)");
    EXPECT_EQ(Utf8(FindControl<QPushButton>(&dialog, IDCANCEL)->text()), "終了(&X)");
    // Being the default button is what lets Enter end the dialog with IDOK.
    EXPECT_TRUE(FindControl<QPushButton>(&dialog, IDOK)->isDefault());
    EXPECT_TRUE(HasLabel(&dialog, "VRN [/S] [/M] [/H] [/?] [/n(0～4)] [File] [Folder]"));
    EXPECT_TRUE(HasLabel(&dialog, "〃"));
    EXPECT_TRUE(HasLabel(&dialog, "自由"));
    EXPECT_TRUE(HasLabel(
        &dialog,
        "※ ﾌｧｲﾙ名に空白文字が入る場合は、そのﾌｧｲﾙ名をﾀﾞﾌﾞﾙｸｫｰﾃｰｼｮﾝ(\")で、括ってください。"));
}

TEST(AboutDlgTest, ShowsNameVersionAndIconAndEndsWithOkOrEsc) {
    CAboutDlg dialog;
    EXPECT_EQ(Utf8(dialog.windowTitle()), "ﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_TRUE(HasLabel(&dialog, "Morvella Version 1.41"));
    bool bIcon = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // A label that shows only text has a null pixmap, so one label with a picture is enough.
        bIcon = bIcon || !label->pixmap().isNull();
    }
    EXPECT_TRUE(bIcon);

    const std::vector<Ending> endings = {
        {"Enter", [](QWidget* d) { test::PressKey(*d, Qt::Key_Return); }, IDOK},
        {"Esc", [](QWidget* d) { test::PressKey(*d, Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](QWidget* d) { test::PressCloseBox(*d); }, IDCANCEL},
    };
    for (const Ending& ending : endings) {
        CAboutDlg about;
        test::WhenModal(ending.m_action);
        EXPECT_EQ(about.DoModal(), ending.m_nResult) << ending.m_strName;
    }
}

TEST(AppIconTest, HasEverySize) {
    const QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    for (int nSize : {16, 32, 48, 64, 128, 256}) {
        const QPixmap pixmap = icon.pixmap(nSize, nSize);
        // QIcon scales a larger picture down but never up, so a missing 256 would come out
        // smaller. A missing 16 could be filled from 32, which is why the number of sizes is
        // checked as well.
        EXPECT_EQ(pixmap.size(), QSize(nSize, nSize)) << nSize;
    }
    EXPECT_EQ(icon.availableSizes().size(), 6);
}

}  // namespace
}  // namespace vrn::ui
