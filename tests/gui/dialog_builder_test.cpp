/*
 * Builds real Qt dialogs from the resource templates and checks what a user would meet: texts,
 * pixel geometry, fonts, focus, mnemonics, Tab order and radio groups. Templates come from
 * FindDialogTemplate or AllDialogTemplates, BuildDialog fills a QDialog from one, and FindControl
 * gets the widgets back by template id. Tests that type keys first show the dialog and wait until
 * it is active, because focus and shortcuts depend on that. Many tests loop over all templates
 * with a new dialog for each, so that state left by one does not reach the next.
 */
#include "ui/dialog_builder.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <vector>

#include "engine/window_services.h"
#include "gui_test_support.h"
#include "res/dialog_templates.h"

namespace vrn::ui {
namespace {

using test::Utf8;

// The control that has the focus, as a template id (an edit field counts as its combo box).
int FocusedId() {
    // The focus can sit on an inner widget without an id, such as the line edit of an editable
    // combo box. Climbing the parents reaches the control that has one; 0 means that no control of
    // a template has the focus.
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        if (const int nId = ControlId(widget); nId != 0) {
            return nId;
        }
    }
    return 0;
}

// Holds one dialog per test. Tests that go through several templates make their own dialogs, as
// m_dialog is built once at most.
class DialogBuilderTest : public ::testing::Test {
  protected:
    // The assertion stops this helper before a null template is dereferenced, but not the test
    // that called it.
    void Build(int nTemplate) {
        const DialogTemplate* dialogTemplate = FindDialogTemplate(nTemplate);
        ASSERT_NE(dialogTemplate, nullptr);
        BuildDialog(m_dialog, *dialogTemplate);
    }
    // Focus and key handling need an active window, and the window system activates it some time
    // after the request, hence the wait.
    void ShowActive() {
        m_dialog.show();
        m_dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
    }
    QDialog m_dialog;
};

// The lookup must hand out the element of the table itself and not a copy, so addresses are
// compared. The order of templates and controls is fixed too, since the Tab order is expected to
// follow it.
TEST(DialogTemplatesTest, EveryTemplateIsFoundAndKeepsItsControlsInOrder) {
    const std::vector<int> ids = {IDD_ABOUTBOX, IDD_MAIN_DIALOG, IDD_PROGRESS, IDD_COMMAND_HELP,
                                  IDD_SETTINGS};
    std::vector<int> found;
    for (const DialogTemplate& dialogTemplate : AllDialogTemplates()) {
        found.push_back(dialogTemplate.m_nId);
        EXPECT_EQ(FindDialogTemplate(dialogTemplate.m_nId), &dialogTemplate);
    }
    EXPECT_EQ(found, ids);
    // An id that no template has gives null, which Build relies on.
    EXPECT_EQ(FindDialogTemplate(101), nullptr);
    // The settings dialog's ids are not in naming order.
    const auto controls = FindDialogTemplate(IDD_SETTINGS)->m_controls;
    std::vector<int> order;
    for (const ControlTemplate& control : controls) {
        order.push_back(control.m_nId);
    }
    EXPECT_EQ(order, (std::vector<int>{1029, 1030, 1031, 1033, -1, 1032, 1, 2, 1001, 1034, 1035,
                                       1036, 1037, 1038, 1039, -1}));
}

TEST_F(DialogBuilderTest, EveryControlOfEveryTemplateIsFoundByItsId) {
    for (const DialogTemplate& dialogTemplate : AllDialogTemplates()) {
        QDialog dialog;
        BuildDialog(dialog, dialogTemplate);
        EXPECT_EQ(Utf8(dialog.windowTitle()), dialogTemplate.m_strCaption);
        for (const ControlTemplate& control : dialogTemplate.m_controls) {
            // Static controls share the id -1 (the settings dialog has two), so an id lookup could
            // not tell them apart.
            if (control.m_nId != IDC_STATIC) {
                EXPECT_NE(FindControl<QWidget>(&dialog, control.m_nId), nullptr)
                    << dialogTemplate.m_nId << "/" << control.m_nId;
            }
        }
    }
}

TEST_F(DialogBuilderTest, UsesTheJapaneseDialogFont) {
    Build(IDD_MAIN_DIALOG);
    // QFontInfo tells which font the system really took, while the font itself just repeats the
    // request. Either of the two families will do.
    const QFontInfo info(m_dialog.font());
    EXPECT_TRUE(info.family() == "MS PGothic" || info.family() == "IPAPGothic")
        << Utf8(info.family());
    EXPECT_EQ(m_dialog.font().pointSize(), 9);
}

TEST_F(DialogBuilderTest, ConvertsDialogUnitsWithTheFontsMetrics) {
    Build(IDD_MAIN_DIALOG);
    const DialogUnits units = MeasureDialogUnits(m_dialog.font());
    const QFontMetrics metrics(m_dialog.font());
    EXPECT_EQ(units.m_nBaseY, metrics.height());
    // The average width of the 52 letters, as dialog units define the horizontal base. The
    // measured base is a whole number, so it may differ from the average by up to half a pixel.
    const double dAverage =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    EXPECT_NEAR(units.m_nBaseX, dAverage, 0.5);

    // A unit is a quarter of the base width across and an eighth of the base height down. Adding
    // half the divisor rounds to the nearest pixel: with a base width of 7, 50 units are (350 + 2)
    // / 4 = 88, where plain division would give 87.
    EXPECT_EQ(units.ToPixels(128, 100, 50, 14),
              QRect((128 * units.m_nBaseX + 2) / 4, (100 * units.m_nBaseY + 4) / 8,
                    (50 * units.m_nBaseX + 2) / 4, (14 * units.m_nBaseY + 4) / 8));
    EXPECT_EQ(FindControl<QPushButton>(&m_dialog, IDC_MAIN_START)->geometry(),
              units.ToPixels(128, 100, 50, 14));
    EXPECT_EQ(FindControl<QLabel>(&m_dialog, IDC_MAIN_FILE_LABEL)->geometry(),
              units.ToPixels(7, 40, 225, 8));
    // A combo box keeps its place and width; the template height is that of its open list.
    const QRect combo = FindControl<QComboBox>(&m_dialog, IDC_MAIN_FILE)->geometry();
    // The height is left out of the comparison, since the 100 units of the template are an upper
    // limit for the closed box.
    EXPECT_EQ(combo.topLeft(), units.ToPixels(7, 50, 208, 100).topLeft());
    EXPECT_EQ(combo.width(), units.ToPixelsX(208));
    EXPECT_LE(combo.height(), units.ToPixelsY(100));

    EXPECT_EQ(m_dialog.size(), QSize(units.ToPixelsX(239), units.ToPixelsY(121)));
    // Equal limits mean that the user cannot resize the dialog, which the fixed geometry of the
    // controls needs.
    EXPECT_EQ(m_dialog.minimumSize(), m_dialog.maximumSize());
}

TEST_F(DialogBuilderTest, KeepsTextsWithTheirMnemonicsAndFillsTheSizeList) {
    Build(IDD_MAIN_DIALOG);
    // The ampersand stays in the text, because Qt takes the mnemonic from it.
    EXPECT_EQ(Utf8(FindControl<QRadioButton>(&m_dialog, IDC_MAIN_SPLIT)->text()), "分割(&S)");
    EXPECT_EQ(Utf8(FindControl<QPushButton>(&m_dialog, IDC_MAIN_OPTIONS)->text()), "設定(&O)...");
    EXPECT_EQ(Utf8(FindControl<QLabel>(&m_dialog, IDC_MAIN_FILE_LABEL)->text()),
              "分割するﾌｧｲﾙ(&F):");

    auto* sizes = FindControl<QComboBox>(&m_dialog, IDC_MAIN_SIZE);
    ASSERT_NE(sizes, nullptr);
    // The size is chosen from the list and cannot be typed, while the file box takes typed and
    // dropped paths.
    EXPECT_FALSE(sizes->isEditable());
    EXPECT_TRUE(FindControl<QComboBox>(&m_dialog, IDC_MAIN_FILE)->isEditable());
    EXPECT_TRUE(FindControl<QComboBox>(&m_dialog, IDC_MAIN_FILE)->acceptDrops());
    std::vector<std::string> entries;
    for (int i = 0; i < sizes->count(); ++i) {
        entries.push_back(Utf8(sizes->itemText(i)));
    }
    EXPECT_EQ(entries,
              (std::vector<std::string>{"自動", "1.44MB ﾌﾛｯﾋﾟｰ", "1.2MB ﾌﾛｯﾋﾟｰ", "720KB ﾌﾛｯﾋﾟｰ",
                                        "3MB(Nifty ﾊﾞｲﾅﾘﾒｰﾙ)", "ｻｲｽﾞ指定"}));
    // Filling a combo box with addItem would select the first entry. Here nothing may be selected
    // until the caller picks a size.
    EXPECT_EQ(sizes->currentIndex(), -1);
}

TEST_F(DialogBuilderTest, NoPrefixLabelShowsItsTextAsItIs) {
    Build(IDD_ABOUTBOX);
    bool bFound = false;
    // Searched by its text and counted as found, so that the test cannot pass by checking no label
    // at all.
    for (QLabel* label : m_dialog.findChildren<QLabel*>()) {
        if (label->text() == "Morvella Version 1.41") {
            bFound = true;
            // QLabel treats an ampersand as a mnemonic marker just when it has a buddy. Without
            // one the text appears unchanged.
            EXPECT_EQ(label->buddy(), nullptr);
        }
    }
    EXPECT_TRUE(bFound);
}

TEST_F(DialogBuilderTest, OneLineLabelsShowTheirWholeTextInsideTheDialog) {
    for (const DialogTemplate& dialogTemplate : AllDialogTemplates()) {
        QDialog dialog;
        BuildDialog(dialog, dialogTemplate);
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // Wrapped labels may be narrower than their text, and empty ones have nothing to show.
            if (label->text().isEmpty() || label->wordWrap()) {
                continue;
            }
            // With a buddy the marker is not drawn, so its width must not count. Without a buddy
            // the ampersand is visible and does.
            const QString shown =
                label->buddy() != nullptr ? StripMnemonic(label->text()) : label->text();
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(shown))
                << Utf8(label->text());
            EXPECT_GE(label->x(), 0);
            EXPECT_LE(label->geometry().right(), dialog.width()) << Utf8(label->text());
        }
    }
    // The version line is one line: it does not wrap.
    Build(IDD_ABOUTBOX);
    for (QLabel* label : m_dialog.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->wordWrap() && label->text().startsWith("Morvella"));
    }
}

// Buttons, check boxes and radio buttons keep their template size; their texts must fit it
// in the fonts of this desktop.
TEST_F(DialogBuilderTest, ButtonTextsFitTheirButtons) {
    for (const DialogTemplate& dialogTemplate : AllDialogTemplates()) {
        QDialog dialog;
        BuildDialog(dialog, dialogTemplate);
        dialog.show();
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
            const QString shown = StripMnemonic(button->text());
            // A push button has its text inside a frame, for which 6 pixels are kept: a text of 44
            // pixels needs a button at least 50 wide. Check boxes and radio buttons use the size
            // hint, which already includes the indicator.
            if (qobject_cast<QPushButton*>(button) != nullptr) {
                // The text inside the button's frame.
                EXPECT_LE(button->fontMetrics().horizontalAdvance(shown) + 6, button->width())
                    << Utf8(shown);
            } else {
                // Indicator, gap and text.
                EXPECT_LE(button->sizeHint().width(), button->width()) << Utf8(shown);
            }
            EXPECT_LE(button->geometry().right(), dialog.width()) << Utf8(shown);
            EXPECT_GE(button->height(), button->fontMetrics().height()) << Utf8(shown);
        }
    }
}

// Controls that grew to show their texts still keep clear of each other; only frames hold
// other controls.
TEST_F(DialogBuilderTest, ControlsDoNotOverlap) {
    // Used in failure messages alone: labels are easier to recognise by their text than by their
    // object name.
    const auto Name = [](const QWidget* widget) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        return Utf8(label != nullptr ? label->text() : widget->objectName());
    };
    for (const DialogTemplate& dialogTemplate : AllDialogTemplates()) {
        QDialog dialog;
        BuildDialog(dialog, dialogTemplate);
        std::vector<QWidget*> controls;
        // Direct children alone, since the inner parts of a combo box lie on top of it by design.
        // Group boxes and horizontal lines are left out as well. A QLabel is also a QFrame, but it
        // is kept because its shape is not HLine.
        for (QWidget* widget : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (ControlId(widget) != 0 && qobject_cast<QGroupBox*>(widget) == nullptr &&
                !(qobject_cast<QFrame*>(widget) != nullptr &&
                  static_cast<QFrame*>(widget)->frameShape() == QFrame::HLine)) {
                controls.push_back(widget);
            }
        }
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // Starting at i + 1 compares a pair once and no control with itself.
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << dialogTemplate.m_nId << ": " << Name(controls[i]) << " / "
                    << Name(controls[j]);
            }
        }
    }
}

TEST_F(DialogBuilderTest, LabelMnemonicLeadsToTheNextControl) {
    Build(IDD_MAIN_DIALOG);
    const std::vector<std::pair<int, int>> buddies = {{IDC_MAIN_SIZE_LABEL, IDC_MAIN_SIZE},
                                                      {IDC_MAIN_FILE_LABEL, IDC_MAIN_FILE},
                                                      {IDC_MAIN_FOLDER_LABEL, IDC_MAIN_FOLDER}};
    for (const auto& [nLabel, nBuddy] : buddies) {
        // The label's mnemonic moves the focus to its buddy, so a wrong link would send the key to
        // another control.
        EXPECT_EQ(FindControl<QLabel>(&m_dialog, nLabel)->buddy(),
                  FindControl<QWidget>(&m_dialog, nBuddy));
    }
    ShowActive();
    // D and F are the mnemonics of the folder and file labels. The focus lands in the edit field
    // of the combo box, which FocusedId reports as the box.
    QTest::keyClick(&m_dialog, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(FocusedId(), IDC_MAIN_FOLDER);
    QTest::keyClick(&m_dialog, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(FocusedId(), IDC_MAIN_FILE);
}

// Every button of every dialog that has a mnemonic: the key acts as a click does, at once and
// with the focus on the button, so that a key typed right after it finds the new state and the
// control that was left has seen the focus go.
TEST_F(DialogBuilderTest, MnemonicClicksTheButtonAtOnceWithTheFocusOnIt) {
    int nButtons = 0;
    for (const DialogTemplate& dialogTemplate : AllDialogTemplates()) {
        for (const ControlTemplate& control : dialogTemplate.m_controls) {
            // Empty for a text without a marker. The length is passed along, so the text need not
            // end in a null character.
            const QKeySequence mnemonic = QKeySequence::mnemonic(
                QString::fromUtf8(control.m_strText.data(), qsizetype(control.m_strText.size())));
            // A label's mnemonic moves the focus and clicks nothing, so it has no place here.
            if (mnemonic.isEmpty() || control.m_kind == ControlKind::Label) {
                continue;
            }
            SCOPED_TRACE(std::to_string(dialogTemplate.m_nId) + "/" +
                         std::to_string(control.m_nId));
            ++nButtons;
            // A new dialog for each button, because a mnemonic may close the dialog or change its
            // check marks.
            QDialog dialog;
            BuildDialog(dialog, dialogTemplate);
            auto* button = FindControl<QAbstractButton>(&dialog, control.m_nId);
            ASSERT_NE(button, nullptr);
            dialog.show();
            dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            const bool bWasChecked = button->isChecked();
            int nClicks = 0;
            QWidget* focusAtClick = nullptr;
            // Buttons 1 and 2 close the dialog on their click, before this sees it.
            QObject::connect(button, &QAbstractButton::pressed, &dialog,
                             [&] { focusAtClick = QApplication::focusWidget(); });
            QObject::connect(button, &QAbstractButton::clicked, &dialog, [&] { ++nClicks; });
            // The key goes to whatever has the focus at the start, as it would from a user. No
            // events are processed by hand afterwards, so the checks below hold just if the click
            // happened within this call.
            QTest::keySequence(QApplication::focusWidget(), mnemonic);
            EXPECT_EQ(nClicks, 1);
            EXPECT_EQ(focusAtClick, button);
            EXPECT_FALSE(button->isDown());
            if (button->isCheckable()) {
                // Radio buttons start with none on, so the key turns one on; a check box changes
                // to its other state. Either way one click inverts it.
                EXPECT_EQ(button->isChecked(), !bWasChecked);
            }
        }
    }
    // Guards the loop itself: if the filter above skipped buttons by mistake, the other checks
    // would still pass.
    EXPECT_EQ(nButtons, 14);  // main 4, command help 2, settings 8
}

TEST_F(DialogBuilderTest, TabVisitsTheTabStopControlsInTemplateOrder) {
    struct Case {
        int m_nTemplate;
        std::vector<int> m_order;
    };
    // The first id is where the focus starts once the dialog is active, and the last repeats it to
    // show that Tab wraps around. The command help has two stops, hence 1, 2, 1.
    const std::vector<Case> cases = {
        {IDD_MAIN_DIALOG, {1004, 1003, 1008, 1011, 1012, 1005, 1006, 1004}},
        {IDD_SETTINGS, {1032, 1, 2, 1001, 1034, 1036, 1037, 1039, 1032}},
        {IDD_COMMAND_HELP, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        QDialog dialog;
        BuildDialog(dialog, *FindDialogTemplate(c.m_nTemplate));
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // The starting focus is recorded without a key press, so n expected ids take n - 1 Tabs.
        std::vector<int> order = {FocusedId()};
        for (std::size_t i = 1; i < c.m_order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.push_back(FocusedId());
        }
        EXPECT_EQ(order, c.m_order) << c.m_nTemplate;
    }
}

// A radio button that has had the focus (by a click or by its mnemonic) stays out of the Tab
// order, and every button keeps its kind for assistive technology.
TEST_F(DialogBuilderTest, RadioButtonsStayRadioButtonsOutOfTheTabOrder) {
    struct Case {
        int m_nTemplate;
        int m_nFirstRadio;
        std::vector<int> m_order;  // Tab from the first control of the list
    };
    // The same rounds as in the test above, but for the main dialog begun at 1003. No radio button
    // appears in them.
    const std::vector<Case> cases = {
        {IDD_MAIN_DIALOG, IDC_MAIN_SPLIT, {1003, 1008, 1011, 1012, 1005, 1006, 1004, 1003}},
        {IDD_SETTINGS, IDC_SETTINGS_NAMING_VRN, {1032, 1, 2, 1001, 1034, 1036, 1037, 1039, 1032}},
    };
    for (const Case& c : cases) {
        QDialog dialog;
        BuildDialog(dialog, *FindDialogTemplate(c.m_nTemplate));
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QButtonGroup* group = FindRadioGroup(&dialog, c.m_nFirstRadio);
        ASSERT_NE(group, nullptr);
        for (QAbstractButton* radio : group->buttons()) {
            SCOPED_TRACE(Utf8(radio->text()));
            // Assistive technology sees the control through this interface, so the role is checked
            // before and after the click.
            QAccessibleInterface* access = QAccessible::queryAccessibleInterface(radio);
            ASSERT_NE(access, nullptr);
            EXPECT_EQ(access->role(), QAccessible::RadioButton);
            // Qt by default lets Tab reach the checked radio button of a group. Clicking each one
            // in turn would bring that back if the dialog did not hold it off.
            QTest::mouseClick(radio, Qt::LeftButton);
            EXPECT_TRUE(radio->hasFocus());
            EXPECT_TRUE(radio->isChecked());
            EXPECT_EQ(access->role(), QAccessible::RadioButton);
            EXPECT_TRUE(access->state().checked);
            // Puts the focus back at a known start. Otherwise the round would begin at the radio
            // button just clicked and the list would be shifted.
            FindControl<QWidget>(&dialog, c.m_order.front())->setFocus(Qt::OtherFocusReason);
            std::vector<int> order = {FocusedId()};
            for (std::size_t i = 1; i < c.m_order.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                order.push_back(FocusedId());
            }
            EXPECT_EQ(order, c.m_order) << c.m_nTemplate;
        }
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->role(), QAccessible::CheckBox);
        }
    }
}

TEST_F(DialogBuilderTest, DefaultButtonsAndCloseButtons) {
    Build(IDD_SETTINGS);
    EXPECT_TRUE(FindControl<QPushButton>(&m_dialog, IDOK)->isDefault());
    EXPECT_FALSE(FindControl<QPushButton>(&m_dialog, IDCANCEL)->isDefault());
    ShowActive();
    // Cancel needs no handler from the test: the built dialog closes itself with Rejected.
    QTest::mouseClick(FindControl<QPushButton>(&m_dialog, IDCANCEL), Qt::LeftButton);
    EXPECT_EQ(m_dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(m_dialog.isVisible());

    // A second dialog, as m_dialog already holds the controls of the settings.
    QDialog main;
    BuildDialog(main, *FindDialogTemplate(IDD_MAIN_DIALOG));
    EXPECT_TRUE(FindControl<QPushButton>(&main, IDC_MAIN_START)->isDefault());
    EXPECT_FALSE(FindControl<QPushButton>(&main, IDC_MAIN_OPTIONS)->isDefault());
}

TEST_F(DialogBuilderTest, RadioGroupStartsWithNoneOnAndTakesClicks) {
    Build(IDD_SETTINGS);
    QButtonGroup* group = FindRadioGroup(&m_dialog, IDC_SETTINGS_NAMING_VRN);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->buttons().size(), 4);
    // The ids in the group are indexes from 0 in template order, so button 3 is the fourth and
    // last.
    EXPECT_EQ(group->button(3), FindControl<QAbstractButton>(&m_dialog, IDC_SETTINGS_NAMING_KEEP));
    EXPECT_EQ(CheckedRadioIndex(*group), -1);

    CheckRadioIndex(*group, 2);
    EXPECT_EQ(CheckedRadioIndex(*group), 2);
    // An index outside the group switches all four off, which reads back as -1. Index 2 was on
    // before, so this shows a real change.
    CheckRadioIndex(*group, 7);
    EXPECT_EQ(CheckedRadioIndex(*group), -1);

    // The group box lies under the buttons: a click reaches them.
    ShowActive();
    QTest::mouseClick(group->button(1), Qt::LeftButton);
    EXPECT_EQ(CheckedRadioIndex(*group), 1);
    QTest::mouseClick(group->button(0), Qt::LeftButton);
    EXPECT_EQ(CheckedRadioIndex(*group), 0);
    QTest::mouseClick(group->button(0), Qt::LeftButton);  // a second click keeps it on
    EXPECT_EQ(CheckedRadioIndex(*group), 0);
}

TEST_F(DialogBuilderTest, ControlFactoryReplacesAStandardWidget) {
    int nCalls = 0;
    // The factory is asked once for each of the 13 controls. Null leaves the control to the
    // standard widget, and a returned widget takes its place.
    BuildDialog(m_dialog, *FindDialogTemplate(IDD_MAIN_DIALOG),
                [&nCalls](const ControlTemplate& control, QWidget* parent) -> QWidget* {
                    ++nCalls;
                    if (control.m_nId != IDC_MAIN_FILE) {
                        return nullptr;
                    }
                    auto* combo = new QComboBox(parent);
                    combo->setEditable(true);
                    combo->setObjectName("custom");
                    return combo;
                });
    EXPECT_EQ(nCalls, 13);
    auto* combo = FindControl<QComboBox>(&m_dialog, IDC_MAIN_FILE);
    ASSERT_NE(combo, nullptr);
    // The builder sets its own object name over the factory's, made from the id 1003. The
    // replacement is thereby found by id like a standard control, and the label before it gets it
    // as its buddy.
    EXPECT_EQ(combo->objectName(), "idc_1003");
    EXPECT_EQ(FindControl<QLabel>(&m_dialog, IDC_MAIN_FILE_LABEL)->buddy(), combo);
}

// A single marker goes and the character after it stays. A doubled one stands for a literal
// ampersand and becomes one, and a marker at the very end is dropped although nothing follows it.
TEST(StripMnemonicTest, RemovesMarkersAndKeepsDoubledAmpersands) {
    EXPECT_EQ(StripMnemonic("分割(&S)"), "分割(S)");
    EXPECT_EQ(StripMnemonic("A&&B"), "A&B");
    EXPECT_EQ(StripMnemonic("end&"), "end");
    EXPECT_EQ(StripMnemonic("plain"), "plain");
}

}  // namespace
}  // namespace vrn::ui
