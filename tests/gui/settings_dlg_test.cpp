/*
 * Checks how stored options pass into the settings dialog, how its controls act on each other, and
 * what comes back. Most tests go through Edit: a scripted action runs inside the modal dialog,
 * notes what it sees in local variables and ends the dialog, and the checks follow once
 * EditSettings has returned. Options are written only when OK accepts the input; a refused size or
 * percentage shows a message and leaves the dialog open. One rule recurs: the batch box is enabled
 * only with the header off and a naming scheme other than the fourth, and it is unchecked whenever
 * it becomes disabled. The last tests use CSettingsDlg directly, without a modal loop.
 */
#include "ui/settings_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <vector>

#include "engine/window_services.h"
#include "gui_test_support.h"
#include "res/dialog_templates.h"
#include "ui/dialog_builder.h"
#include "ui/test_hooks.h"

namespace vrn::ui {
namespace {

QCheckBox* Header(QWidget* dialog) {
    return FindControl<QCheckBox>(dialog, IDC_SETTINGS_HEADER);
}
QCheckBox* Batch(QWidget* dialog) {
    return FindControl<QCheckBox>(dialog, IDC_SETTINGS_BATCH);
}
// The position of the checked button within its group, which is the number the options store: 0
// for the first scheme up to 3 for keeping the name, and -1 when no button is checked.
int Naming(QWidget* dialog) {
    return CheckedRadioIndex(*FindRadioGroup(dialog, IDC_SETTINGS_NAMING_VRN));
}
void Click(QWidget* dialog, int nId) {
    QTest::mouseClick(FindControl<QAbstractButton>(dialog, nId), Qt::LeftButton);
}

// In the order of the stored numbers, so kNamingIds[n] is the button for m_nNaming == n. The data
// exchange test indexes it that way.
constexpr int kNamingIds[] = {IDC_SETTINGS_NAMING_VRN, IDC_SETTINGS_NAMING_EXT,
                              IDC_SETTINGS_NAMING_NUMBER, IDC_SETTINGS_NAMING_KEEP};

// Runs EditSettings on the options; the action works the open dialog and ends it.
bool Edit(AppOptions& options, std::function<void(QWidget*)> action) {
    // Has to be arranged first: EditSettings does not return until the dialog has ended, so
    // nothing after it could work the controls.
    test::WhenModal(std::move(action));
    return EditSettings(nullptr, options);
}

TEST(SettingsDlgTest, StoredDefaultsShowHeaderOnAndBatchOffAndDisabled) {
    AppOptions options;  // naming 0, header on, batch on
    // These start as the opposite of what is expected, or as impossible values, so an action that
    // never ran fails the checks.
    bool bChecked = false;
    bool bBatchChecked = true;
    bool bBatchEnabled = true;
    int nNaming = -1;
    int nFocus = 0;
    std::string strTitle;
    EXPECT_TRUE(Edit(options, [&](QWidget* dialog) {
        strTitle = test::Utf8(dialog->windowTitle());
        bChecked = Header(dialog)->isChecked();
        bBatchChecked = Batch(dialog)->isChecked();
        bBatchEnabled = Batch(dialog)->isEnabled();
        nNaming = Naming(dialog);
        nFocus = ControlId(QApplication::focusWidget());
        test::PressKey(*dialog, Qt::Key_Return);  // Enter presses OK
    }));
    EXPECT_EQ(strTitle, "設定");
    EXPECT_TRUE(bChecked);
    EXPECT_FALSE(bBatchChecked);
    EXPECT_FALSE(bBatchEnabled);
    EXPECT_EQ(nNaming, 0);
    EXPECT_EQ(nFocus, IDC_SETTINGS_HEADER);
    EXPECT_EQ(options.m_nNaming, 0);
    EXPECT_EQ(options.m_bHeader, 1);
    // Stored as on, but the header was on too, so the box was shown unchecked and OK wrote that
    // back: 1 becomes 0 without the user touching it.
    EXPECT_EQ(options.m_bMakeBatch, 0);
}

TEST(SettingsDlgTest, HeaderOffEnablesTheBatchBoxButLeavesItUnchecked) {
    // Schemes 0 to 2 only; the fourth keeps the batch box disabled whatever the header says, and
    // has its own test below.
    for (int nNaming = 0; nNaming < 3; ++nNaming) {
        AppOptions options;
        options.m_nNaming = nNaming;
        bool bEnabled = false;
        bool bChecked = true;
        EXPECT_TRUE(Edit(options, [&](QWidget* dialog) {
            Click(dialog, IDC_SETTINGS_HEADER);
            bEnabled = Batch(dialog)->isEnabled();
            // Read before the click below. The stored batch value is on, yet enabling the box does
            // not bring the tick back; the user has to set it.
            bChecked = Batch(dialog)->isChecked();
            Click(dialog, IDC_SETTINGS_BATCH);  // the user checks it again
            Click(dialog, IDOK);
        })) << nNaming;
        EXPECT_TRUE(bEnabled) << nNaming;
        EXPECT_FALSE(bChecked) << nNaming;
        EXPECT_EQ(options.m_nNaming, nNaming);
        EXPECT_EQ(options.m_bHeader, 0);
        EXPECT_EQ(options.m_bMakeBatch, 1);
    }
}

TEST(SettingsDlgTest, KeepingTheNameDisablesTheBatchBoxEvenWithoutHeader) {
    // The members are in the order batch, header, naming. With the header off and naming 1 the
    // rule has no objection, so the stored tick is shown as it is.
    AppOptions options{1, 0, 1};  // batch on, header off, naming 1
    bool bOpenEnabled = false;
    bool bOpenChecked = false;
    bool bEnabled = true;
    bool bChecked = true;
    bool bBackEnabled = false;
    bool bBackChecked = true;
    EXPECT_TRUE(Edit(options, [&](QWidget* dialog) {
        bOpenEnabled = Batch(dialog)->isEnabled();
        bOpenChecked = Batch(dialog)->isChecked();
        Click(dialog, IDC_SETTINGS_NAMING_KEEP);
        bEnabled = Batch(dialog)->isEnabled();
        bChecked = Batch(dialog)->isChecked();
        Click(dialog, IDC_SETTINGS_NAMING_NUMBER);
        bBackEnabled = Batch(dialog)->isEnabled();
        bBackChecked = Batch(dialog)->isChecked();  // the rule unchecked it: stays so
        // Back to the fourth scheme, so that OK stores naming 3 along with the batch value the
        // rule forces to 0.
        Click(dialog, IDC_SETTINGS_NAMING_KEEP);
        Click(dialog, IDOK);
    }));
    EXPECT_TRUE(bOpenEnabled);
    EXPECT_TRUE(bOpenChecked);
    EXPECT_FALSE(bEnabled);
    EXPECT_FALSE(bChecked);
    EXPECT_TRUE(bBackEnabled);
    EXPECT_FALSE(bBackChecked);
    EXPECT_EQ(options.m_nNaming, 3);
    EXPECT_EQ(options.m_bHeader, 0);
    EXPECT_EQ(options.m_bMakeBatch, 0);
}

TEST(SettingsDlgTest, EveryWayOutButOkChangesNothing) {
    // Each way out is tried after the same edits. Accepted, they would have stored header 0 and
    // naming 0 instead of 1 and 2, so a value that slips through shows in those two.
    const std::vector<std::function<void(QWidget*)>> endings = {
        [](QWidget* dialog) { Click(dialog, IDCANCEL); },
        [](QWidget* dialog) { test::PressKey(*dialog, Qt::Key_Escape); },
        [](QWidget* dialog) { test::PressCloseBox(*dialog); },
    };
    for (std::size_t i = 0; i < endings.size(); ++i) {
        AppOptions options{1, 1, 2};
        EXPECT_FALSE(Edit(options, [&](QWidget* dialog) {
            Click(dialog, IDC_SETTINGS_HEADER);
            Click(dialog, IDC_SETTINGS_BATCH);
            Click(dialog, IDC_SETTINGS_NAMING_VRN);
            endings[i](dialog);
        })) << i;
        EXPECT_EQ(options.m_bMakeBatch, 1) << i;
        EXPECT_EQ(options.m_bHeader, 1) << i;
        EXPECT_EQ(options.m_nNaming, 2) << i;
    }
}

// Mnemonics typed quickly, with no pause between the keys, then Enter for OK: each key finds
// the dialog as the keys before it left it, the batch rule included.
TEST(SettingsDlgTest, MnemonicsTypedQuicklyActInTheirOrder) {
    struct Case {
        const char* m_pszKeys;
        std::vector<Qt::Key> m_keys;
        AppOptions m_result;  // batch, header, naming
    };
    // From header on and naming 0, digit n picks scheme n - 1. In "H 4 B" the 4 disables the batch
    // box, so B does nothing. In "4 H 2 B H" the box stays disabled after H because of the 4, the
    // 2 enables it, B checks it, and the last H turns the header on and unchecks it again: batch
    // 0, header 1, naming 1.
    const std::vector<Case> cases = {
        {"H B", {Qt::Key_H, Qt::Key_B}, AppOptions{1, 0, 0}},
        {"H B 3", {Qt::Key_H, Qt::Key_B, Qt::Key_3}, AppOptions{1, 0, 2}},
        {"H 4 B", {Qt::Key_H, Qt::Key_4, Qt::Key_B}, AppOptions{0, 0, 3}},
        {"4 H 2 B H", {Qt::Key_4, Qt::Key_H, Qt::Key_2, Qt::Key_B, Qt::Key_H}, AppOptions{0, 1, 1}},
    };
    for (const Case& c : cases) {
        AppOptions options;  // naming 0, header on, batch on (shown off)
        EXPECT_TRUE(Edit(options, [&](QWidget* dialog) {
            for (Qt::Key key : c.m_keys) {
                test::PressKey(*dialog, key, Qt::AltModifier);
            }
            test::PressKey(*dialog, Qt::Key_Return);
        })) << c.m_pszKeys;
        EXPECT_EQ(options.m_bMakeBatch, c.m_result.m_bMakeBatch) << c.m_pszKeys;
        EXPECT_EQ(options.m_bHeader, c.m_result.m_bHeader) << c.m_pszKeys;
        EXPECT_EQ(options.m_nNaming, c.m_result.m_nNaming) << c.m_pszKeys;
    }
}

TEST(SettingsDlgTest, NamingOutsideTheSchemesShowsNoButtonAndGivesMinusOne) {
    // The valid numbers are 0 to 3, so 4 is the first one past the end, next to a distant value
    // and a negative one.
    for (int nStored : {7, -1, 4}) {
        AppOptions options{0, 0, nStored};
        int nShown = 0;
        bool bBatchEnabled = false;
        EXPECT_TRUE(Edit(options, [&](QWidget* dialog) {
            nShown = Naming(dialog);
            for (int nId : kNamingIds) {
                EXPECT_FALSE(FindControl<QAbstractButton>(dialog, nId)->isChecked());
            }
            bBatchEnabled = Batch(dialog)->isEnabled();
            Click(dialog, IDOK);
        }));
        EXPECT_EQ(nShown, -1);
        EXPECT_TRUE(bBatchEnabled);  // not the fourth scheme, header off
        // OK reads the group back, and with no button checked that gives -1: a stored 7 or 4 is
        // not preserved.
        EXPECT_EQ(options.m_nNaming, -1) << nStored;
    }
}

QLineEdit* SizeField(QWidget* dialog) {
    return FindControl<QLineEdit>(dialog, IDC_SETTINGS_CUSTOM_SIZE);
}

// The custom size: reached with Alt+Z, typed in the forms a user knows, shown back in the
// largest whole unit; a text that is no size, or 4 GiB and more with headers, keeps the
// dialog open with a message, and the options stay as they were until OK takes a good one.
TEST(SettingsDlgTest, CustomSizeIsTypedCheckedAndKept) {
    constexpr std::int64_t kMiB = 1024 * 1024;
    // The messages are compared in full, line breaks included, so a change of wording in the
    // dialog has to be made here as well.
    const char* kNoSize =
        "指定サイズが正しくありません。\n25M、4095M、1.5G、700000 のように、バイト数かK、M、G "
        "(1024の累乗) を付けた数を入力して下さい。";
    const char* kTooLarge =
        "指定サイズが大きすぎます。\nヘッダ情報を付けて分割するときは、4GB未満のサイズを指定して"
        "下さい。";
    struct Case {
        const char* m_pszTyped;
        bool m_bHeaderOff;
        std::vector<std::string> m_boxes;  // the messages on the first OK
        std::int64_t m_nKept;              // after OK (the field then holding "25M" if refused)
    };
    // With headers on, 4095M passes and 4G is refused, while the same 4G is stored as 4096 MiB
    // once the header is off. 1.5G is 1.5 * 1024 = 1536 MiB. An empty field is accepted and stores
    // 0, but a typed 0 is refused like the unknown unit in 25X.
    const std::vector<Case> cases = {
        {"25M", false, {}, 25 * kMiB},
        {"4095M", false, {}, 4095 * kMiB},
        {"1.5G", false, {}, 1536 * kMiB},
        {"700000", false, {}, 700000},
        {"", false, {}, 0},
        {"25X", false, {kNoSize}, 25 * kMiB},
        {"0", false, {kNoSize}, 25 * kMiB},
        {"4G", false, {kTooLarge}, 25 * kMiB},
        {"4G", true, {}, 4096 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszTyped);
        AppOptions options;
        // Differs from each expected result, so a size that was never written back is noticed; it
        // also gives the field a known first text, 3M.
        options.m_nCustomSize = 3 * kMiB;
        std::string strShown;
        int nFocus = 0;
        std::vector<std::string> boxes;
        bool bOpenAfterBox = false;
        EXPECT_TRUE(Edit(options, [&](QWidget* dialog) {
            strShown = test::Utf8(SizeField(dialog)->text());
            if (c.m_bHeaderOff) {
                Click(dialog, IDC_SETTINGS_HEADER);
            }
            test::PressKey(*dialog, Qt::Key_Z, Qt::AltModifier);
            nFocus = ControlId(QApplication::focusWidget());
            // The field still holds 3M, and the typed text has to replace it, not join it.
            SizeField(dialog)->clear();
            QTest::keyClicks(SizeField(dialog), QString::fromUtf8(c.m_pszTyped));
            // Stands in for the message box, which would otherwise wait for a user in the middle
            // of the action. It records the text and answers OK.
            SetMessageBoxHook(
                [&](const std::string& strText, const std::string& strCaption, unsigned nStyle) {
                    boxes.push_back(strText);
                    EXPECT_EQ(strCaption, "ｴﾗｰ");
                    EXPECT_EQ(nStyle, MB_OK | MB_ICONHAND);
                    return int(IDOK);
                });
            Click(dialog, IDOK);
            // Taken back before the retry, as the hook refers to variables of this round that end
            // with it.
            TakeMessageBoxHook();
            // A refused OK leaves the dialog running, so the action has to supply a good size and
            // press OK again or Edit would not return. That is why the refused rows expect 25 MiB.
            if (!boxes.empty()) {
                bOpenAfterBox = dialog->isVisible();
                SizeField(dialog)->setText("25M");
                Click(dialog, IDOK);
            }
        }));
        EXPECT_EQ(strShown, "3M");
        EXPECT_EQ(nFocus, IDC_SETTINGS_CUSTOM_SIZE);
        EXPECT_EQ(boxes, c.m_boxes);
        EXPECT_EQ(bOpenAfterBox, !c.m_boxes.empty());
        EXPECT_EQ(options.m_nCustomSize, c.m_nKept);
    }
}

QLineEdit* PercentField(QWidget* dialog) {
    return FindControl<QLineEdit>(dialog, IDC_SETTINGS_RECOVERY_PERCENT);
}

// The recovery files: off by default with 10 %, turned on with Alt+R, the redundancy reached
// with Alt+P and enabled only while they are on; a redundancy outside 1-100 keeps the dialog
// open with a message.
TEST(SettingsDlgTest, RecoveryOptionAndRedundancyAreChosenAndChecked) {
    const char* kBadPercent = "冗長度が正しくありません。\n1 から 100 の数を入力して下さい。";
    struct Case {
        const char* m_pszTyped;
        bool m_bTurnOn;
        std::vector<std::string> m_boxes;
        int m_bRecovery;
        int m_nPercent;  // after OK (the field then holding "20" if refused)
    };
    // 1 and 100 are the outermost values accepted, 0 and 101 the first ones refused. The refused
    // rows are retried with 20 and therefore store 20. The last row leaves recovery off and types
    // nothing, so the default of 10 stays.
    const std::vector<Case> cases = {
        {"25", true, {}, 1, 25},
        {"1", true, {}, 1, 1},
        {"100", true, {}, 1, 100},
        {"0", true, {kBadPercent}, 1, 20},
        {"101", true, {kBadPercent}, 1, 20},
        {"", true, {kBadPercent}, 1, 20},
        {"x", true, {kBadPercent}, 1, 20},
        {nullptr, false, {}, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszTyped ? c.m_pszTyped : "(off)");
        AppOptions options;
        std::string strShown;
        bool bShownChecked = true;
        bool bEnabledOff = true;
        bool bEnabledOn = false;
        int nFocus = 0;
        std::vector<std::string> boxes;
        EXPECT_TRUE(Edit(options, [&](QWidget* dialog) {
            auto* box = FindControl<QCheckBox>(dialog, IDC_SETTINGS_RECOVERY);
            strShown = test::Utf8(PercentField(dialog)->text());
            bShownChecked = box->isChecked();
            // Read before Alt+R, while recovery is still off; bEnabledOn takes the same reading
            // after it.
            bEnabledOff = PercentField(dialog)->isEnabled();
            if (c.m_bTurnOn) {
                // Has to come before Alt+P: the percentage field is disabled until recovery is on,
                // and a disabled field cannot take the focus.
                test::PressKey(*dialog, Qt::Key_R, Qt::AltModifier);
                bEnabledOn = PercentField(dialog)->isEnabled();
                test::PressKey(*dialog, Qt::Key_P, Qt::AltModifier);
                nFocus = ControlId(QApplication::focusWidget());
                PercentField(dialog)->clear();
                QTest::keyClicks(PercentField(dialog), QString::fromUtf8(c.m_pszTyped));
            }
            SetMessageBoxHook([&](const std::string& strText, const std::string&, unsigned) {
                boxes.push_back(strText);
                return int(IDOK);
            });
            Click(dialog, IDOK);
            TakeMessageBoxHook();
            // As with the size, a refused percentage keeps the dialog open, and a valid one is
            // needed to end it.
            if (!boxes.empty()) {
                PercentField(dialog)->setText("20");
                Click(dialog, IDOK);
            }
        }));
        EXPECT_EQ(strShown, "10");
        EXPECT_FALSE(bShownChecked);
        EXPECT_FALSE(bEnabledOff);
        // The row that leaves recovery off never sets these two, so they would still hold their
        // starting values.
        if (c.m_bTurnOn) {
            EXPECT_TRUE(bEnabledOn);
            EXPECT_EQ(nFocus, IDC_SETTINGS_RECOVERY_PERCENT);
        }
        EXPECT_EQ(boxes, c.m_boxes);
        EXPECT_EQ(options.m_bRecovery, c.m_bRecovery);
        EXPECT_EQ(options.m_nRecoveryPercent, c.m_nPercent);
    }
}

// The dialog grew for the recovery controls: they lie below the others, inside it.
TEST(SettingsDlgTest, RecoveryControlsLieBelowTheOthersInsideTheDialog) {
    CSettingsDlg dialog;
    dialog.show();
    const QRect size = FindControl<QWidget>(&dialog, IDC_SETTINGS_CUSTOM_SIZE)->geometry();
    for (const int nId : {IDC_SETTINGS_RECOVERY, IDC_SETTINGS_RECOVERY_PERCENT_LABEL,
                          IDC_SETTINGS_RECOVERY_PERCENT}) {
        const QRect control = FindControl<QWidget>(&dialog, nId)->geometry();
        // QRect::bottom is top + height - 1: a size field at 100 with a height of 20 ends at 119,
        // so these controls have to start at 120 or lower.
        EXPECT_GT(control.top(), size.bottom()) << nId;
        EXPECT_LE(control.bottom(), dialog.height()) << nId;
        EXPECT_LE(control.right(), dialog.width()) << nId;
    }
}

// UpdateData(false) carries the members into the controls and UpdateData(true) carries the
// controls back into the members. Neither needs the dialog to be shown or run.
TEST(SettingsDlgTest, DataExchangeBothWays) {
    CSettingsDlg dialog;
    EXPECT_EQ(dialog.m_nNaming, -1);
    EXPECT_EQ(dialog.m_bHeader, 0);
    EXPECT_EQ(dialog.m_bBatch, 0);
    // Null until data has first been exchanged; after that it points to the batch box, as checked
    // below the loop.
    EXPECT_EQ(dialog.m_btnBatch, nullptr);

    // Header values: 0 off, 1 and 2 on, anything else off and set to 0.
    const std::pair<int, bool> headers[] = {
        {0, false}, {1, true}, {2, true}, {3, false}, {-1, false}};
    for (const auto& [nValue, bOn] : headers) {
        dialog.m_bHeader = nValue;
        dialog.UpdateData(false);
        EXPECT_EQ(Header(&dialog)->isChecked(), bOn) << nValue;
        // Showing a value leaves a valid one alone, so 2 is still 2 here and becomes 1 only when
        // the checked box is read back. A 3 is replaced by 0 at once.
        EXPECT_EQ(dialog.m_bHeader, (nValue < 0 || nValue > 2) ? 0 : nValue);
        dialog.UpdateData(true);
        EXPECT_EQ(dialog.m_bHeader, bOn ? 1 : 0);
    }
    EXPECT_EQ(dialog.m_btnBatch, Batch(&dialog));

    for (int nNaming = 0; nNaming < 4; ++nNaming) {
        dialog.m_nNaming = nNaming;
        dialog.UpdateData(false);
        EXPECT_TRUE(FindControl<QAbstractButton>(&dialog, kNamingIds[nNaming])->isChecked());
        // Overwritten so that the number checked next can only have come from the radio buttons.
        dialog.m_nNaming = -1;
        dialog.UpdateData(true);
        EXPECT_EQ(dialog.m_nNaming, nNaming);
    }
}

}  // namespace
}  // namespace vrn::ui
