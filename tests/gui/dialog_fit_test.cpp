// Every dialog in both languages: each control shows its whole text, no two controls overlap,
// and nothing lies outside the dialog. The English dialogs grow where their texts need room;
// the Japanese ones keep the templates' geometry (the other GUI tests pin it).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "catalogue_support.h"
#include "gui_test_support.h"
#include "platform/profile.h"
#include "res/dialog_templates.h"
#include "support/temp_dir.h"
#include "ui/about_dlg.h"
#include "ui/command_help_dlg.h"
#include "ui/dialog_builder.h"
#include "ui/main_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/settings_dlg.h"

namespace vrn::ui {
namespace {

using test::Utf8;

// What a dialog needs around it: a profile of its own and options with a size of one's own,
// so that the size list shows its longest entry.
struct Surroundings {
    // Members are initialised in the order they are declared, so the directory exists before
    // m_profile builds a path in it, and it is removed only after the profile is gone.
    test::TempDir m_dir;
    Profile m_profile{m_dir / "VRN.INI"};
    AppOptions m_options;

    Surroundings() { m_options.m_nCustomSize = 25LL * 1024 * 1024; }
};

// m_make builds a new dialog at each call and hands it to the caller. It may use the Surroundings
// passed in, so those have to outlive the dialog.
struct DialogCase {
    const char* m_pszName;
    std::function<std::unique_ptr<QDialog>(Surroundings&)> m_make;
};

// Both members are set before show(), so whatever the dialog prepares when it appears already sees
// the wanted operation. The table below passes 0 for split and 1 for merge.
std::unique_ptr<QDialog> ShownMain(Surroundings& around, int nOperation) {
    auto dialog = std::make_unique<CMainDlg>(around.m_options, around.m_profile);
    dialog->m_nOperation = nOperation;
    dialog->m_nSize = 0;
    dialog->show();
    return dialog;
}

const std::vector<DialogCase>& DialogCases() {
    // The table is built once and shared by both tests. It holds factories and no widgets, so a
    // dialog made in one language is never measured in the other.
    static const std::vector<DialogCase> cases = {
        {"main dialog, split", [](Surroundings& around) { return ShownMain(around, 0); }},
        {"main dialog, merge", [](Surroundings& around) { return ShownMain(around, 1); }},
        {"settings",
         [](Surroundings&) -> std::unique_ptr<QDialog> {
             auto dialog = std::make_unique<CSettingsDlg>();
             dialog->m_strCustomSize = "4095M";
             dialog->UpdateData(false);
             return dialog;
         }},
        {"progress",
         [](Surroundings&) -> std::unique_ptr<QDialog> {
             auto dialog = std::make_unique<CProgressDlg>(nullptr);
             dialog->OpenProgress();
             return dialog;
         }},
        {"version", [](Surroundings&) { return std::make_unique<CAboutDlg>(); }},
        {"command line", [](Surroundings&) { return std::make_unique<CCommandHelpDlg>(); }},
    };
    return cases;
}

// The room a control's style gives its text, and the text as it is drawn.
struct TextRoom {
    // The text without its mnemonic mark, because the '&' takes no width on the screen.
    QString m_shown;
    QRect m_room;
};

// Fills the style option by hand, as initStyleOption() is protected in Qt's button classes, and
// asks the style for the rectangle left to the contents. The caller names the element because each
// kind of button reserves different room: check boxes and radio buttons lose the width of their
// indicator.
TextRoom ButtonRoom(const QAbstractButton& button, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return {StripMnemonic(button.text()),
            button.style()->subElementRect(element, &option, &button)};
}

// The problems of one control's text, empty when it shows whole.
std::vector<std::string> TextProblems(QWidget& widget) {
    // The casts below pick the measurement by widget type. A control that matches none of them,
    // such as an editable combo box, gives an empty list and so counts as fitting.
    std::vector<std::string> problems;
    const QFontMetrics metrics(widget.font());
    // Compares widths only, in the widget's own font. A text of 120 pixels in a room of 100 is
    // reported; one of exactly 100 fits.
    const auto expectRoom = [&](const QString& shown, const QRect& room) {
        const int nNeeded = metrics.horizontalAdvance(shown);
        if (nNeeded > room.width()) {
            problems.push_back("\"" + Utf8(shown) + "\" needs " + std::to_string(nNeeded) +
                               " pixels, has " + std::to_string(room.width()));
        }
    };
    if (auto* box = qobject_cast<QGroupBox*>(&widget)) {
        // initFrom() fills just the general fields such as state, rectangle and palette, so the
        // title, the sub-controls and the line width have to be set here.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.lineWidth = 1;
        // Only the left edge of this rectangle is used, and the same margin is kept on the right.
        // A label starting at 8 in a box 200 wide leaves 200 - 2 * 8 = 184 pixels.
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        // The title starts where the style puts it and must end inside the frame.
        expectRoom(StripMnemonic(box->title()),
                   QRect(label.left(), 0, box->width() - 2 * label.left(), 1));
    } else if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        const TextRoom room = ButtonRoom(*button, QStyle::SE_PushButtonContents);
        expectRoom(room.m_shown, room.m_room);
    } else if (auto* check = qobject_cast<QCheckBox*>(&widget)) {
        const TextRoom room = ButtonRoom(*check, QStyle::SE_CheckBoxContents);
        expectRoom(room.m_shown, room.m_room);
    } else if (auto* radio = qobject_cast<QRadioButton*>(&widget)) {
        const TextRoom room = ButtonRoom(*radio, QStyle::SE_RadioButtonContents);
        expectRoom(room.m_shown, room.m_room);
    } else if (auto* label = qobject_cast<QLabel*>(&widget);
               label != nullptr && !label->text().isEmpty()) {
        // QLabel reads '&' as a mnemonic mark only when it has a buddy. Without one the character
        // is drawn, so it must be measured too.
        const QString shown =
            label->buddy() != nullptr ? StripMnemonic(label->text()) : label->text();
        // A wrapped text breaks to fit the width, so what can run out is the height: the lines
        // needed at the present width must fit the label.
        if (label->wordWrap()) {
            const int nHeight = label->heightForWidth(label->width());
            if (nHeight > label->height()) {
                problems.push_back("\"" + Utf8(shown) + "\" needs " + std::to_string(nHeight) +
                                   " pixels down, has " + std::to_string(label->height()));
            }
        } else {
            expectRoom(shown, label->contentsRect());
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(&widget);
               combo != nullptr && !combo->isEditable()) {
        // Every entry is measured, not just the current one, since the user may select any of
        // them. The option's editable flag is false by default, which suits the boxes that reach
        // this branch.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
            expectRoom(combo->itemText(i), field);
        }
    }
    return problems;
}

// Takes direct children only, which leaves out the inner parts of compound widgets and puts all
// geometries in the dialog's coordinates. isHidden() is used rather than isVisible() because some
// factories never show their dialog: its children are then not visible, yet not hidden either.
std::vector<QWidget*> Controls(const QDialog& dialog) {
    std::vector<QWidget*> controls;
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (ControlId(child) != 0 && !child->isHidden()) {
            controls.push_back(child);
        }
    }
    return controls;
}

std::string Describe(const QWidget& widget) {
    return std::string(widget.metaObject()->className()) + " " + std::to_string(ControlId(&widget));
}

// Only a group box may contain another control, and only entirely; one that sticks out of the
// frame still counts as overlapping. The test has a direction, so the caller tries both.
bool Surrounds(const QWidget& frame, const QWidget& inner) {
    return qobject_cast<const QGroupBox*>(&frame) != nullptr &&
           frame.geometry().contains(inner.geometry());
}

void ExpectTheDialogFits(QDialog& dialog, const std::string& strWhere) {
    const std::vector<QWidget*> controls = Controls(dialog);
    // With no controls the loops below would pass without checking anything. ASSERT leaves this
    // function only, and the calling test goes on with its next dialog.
    ASSERT_FALSE(controls.empty()) << strWhere;
    for (QWidget* control : controls) {
        for (const std::string& problem : TextProblems(*control)) {
            ADD_FAILURE() << strWhere << ": " << Describe(*control) << ": " << problem;
        }
        EXPECT_TRUE(dialog.rect().contains(control->geometry()))
            << strWhere << ": " << Describe(*control) << " lies outside the dialog";
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // Starting at i + 1 visits each pair once: 4 controls give 6 pairs. Rectangles that merely
        // touch do not intersect, so columns 0 to 9 and 10 to 19 are accepted.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QWidget& a = *controls[i];
            const QWidget& b = *controls[j];
            if (a.geometry().intersects(b.geometry()) && !Surrounds(a, b) && !Surrounds(b, a)) {
                ADD_FAILURE() << strWhere << ": " << Describe(a) << " and " << Describe(b)
                              << " overlap";
            }
        }
    }
}

TEST(DialogFitTest, EveryControlShowsItsTextInJapanese) {
    for (const DialogCase& dialogCase : DialogCases()) {
        // New for each case and declared before the dialog, so the dialog is destroyed first.
        Surroundings around;
        const std::unique_ptr<QDialog> dialog = dialogCase.m_make(around);
        ExpectTheDialogFits(*dialog, std::string(dialogCase.m_pszName) + " (Japanese)");
    }
}

TEST(DialogFitTest, EveryControlShowsItsTextInEnglish) {
    // Must stay alive for the whole test, because the dialogs take their texts as they are built.
    // If the English texts are not active the test stops, rather than measuring the wrong
    // language.
    const test::EnglishTexts english;
    ASSERT_TRUE(english.Active()) << english.Reason();
    for (const DialogCase& dialogCase : DialogCases()) {
        Surroundings around;
        const std::unique_ptr<QDialog> dialog = dialogCase.m_make(around);
        ExpectTheDialogFits(*dialog, std::string(dialogCase.m_pszName) + " (English)");
    }
}

}  // namespace
}  // namespace vrn::ui
