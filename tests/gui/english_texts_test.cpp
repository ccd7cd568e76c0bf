// The desktop in English: the dialogs' texts, the string table, the standard buttons and the
// mnemonics come from the English catalogue, and the Japanese source texts come back with C.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue_support.h"
#include "engine/window_services.h"
#include "gui_test_support.h"
#include "platform/profile.h"
#include "platform/translation.h"
#include "res/dialog_templates.h"
#include "res/string_table.h"
#include "support/temp_dir.h"
#include "ui/dialog_builder.h"
#include "ui/main_dlg.h"
#include "ui/message_box.h"
#include "ui/settings_dlg.h"
#include "ui/test_hooks.h"

namespace vrn::ui {
namespace {

using test::Utf8;

// gettext answers a text it has no entry for with the very pointer it was given.
bool InCatalogue(std::string_view text) {
    // The copy gives gettext a terminated string. It also has to be one named object, so that both
    // c_str() calls below yield the same pointer.
    const std::string strSource(text);
    // Compares addresses, not characters, so an entry whose translation reads the same as its
    // source still counts as present.
    return Tr(strSource.c_str()) != strSource.c_str();
}

TEST(EnglishTextsTest, EveryTextOfTheTemplatesAndTheStringTableIsInTheCatalogue) {
    const test::EnglishTexts english;
    ASSERT_TRUE(english.Active()) << english.Reason();
    std::vector<std::string_view> texts;
    for (const DialogTemplate& dialog : AllDialogTemplates()) {
        texts.push_back(dialog.m_strCaption);
        for (const ControlTemplate& control : dialog.m_controls) {
            texts.push_back(control.m_strText);
        }
        for (const InitItem& item : dialog.m_initItems) {
            texts.push_back(item.m_strText);
        }
    }
    for (const std::string_view text : texts) {
        // Controls without a text are left out: gettext answers an empty text with the catalogue's
        // header, which says nothing about a translation.
        if (!text.empty()) {
            EXPECT_TRUE(InCatalogue(text)) << text;
        }
    }
    for (const unsigned nId : {IDS_ABOUTBOX, IDS_PROGRESS_CAPTION}) {
        EXPECT_NE(LoadResourceString(nId), std::string_view()) << nId;
    }
    EXPECT_EQ(LoadResourceString(IDS_ABOUTBOX), "&About Morvella...");
    EXPECT_EQ(LoadResourceString(IDS_PROGRESS_CAPTION), "Progress");
}

// Both texts keep their '&', because the controls return it as part of the text.
struct ShownText {
    int m_nId;
    const char* m_pszJapanese;
    const char* m_pszEnglish;
};

// The main dialog's texts, the size list's entries in order.
const std::vector<ShownText> kMainTexts = {
    {IDC_MAIN_SPLIT, "分割(&S)", "&Split"},
    {IDC_MAIN_MERGE, "結合(&M)", "&Merge"},
    {IDC_MAIN_SIZE_LABEL, "分割ｻｲｽﾞ(&I):", "P&iece size:"},
    {IDC_MAIN_FILE_LABEL, "分割するﾌｧｲﾙ(&F):", "&File to split:"},
    {IDC_MAIN_FOLDER_LABEL, "分割先(&D):", "&Destination folder:"},
    {IDC_MAIN_START, "開始(&T)", "S&tart"},
    {IDC_MAIN_OPTIONS, "設定(&O)...", "&Options..."},
};
// Japanese first, English second. The position in this vector is the index in the combo box, so
// the order matters; entries after these are not compared.
const std::vector<std::pair<const char*, const char*>> kSizeEntries = {
    {"自動", "Automatic"},
    {"1.44MB ﾌﾛｯﾋﾟｰ", "1.44MB floppy"},
    {"1.2MB ﾌﾛｯﾋﾟｰ", "1.2MB floppy"},
    {"720KB ﾌﾛｯﾋﾟｰ", "720KB floppy"},
    {"3MB(Nifty ﾊﾞｲﾅﾘﾒｰﾙ)", "3MB (binary mail)"},
};

// Tries a button first, then a label. The fallback text turns a missing control into a readable
// mismatch instead of a null access.
QString ControlText(const QWidget& dialog, int nId) {
    if (auto* button = FindControl<QAbstractButton>(&dialog, nId)) {
        return button->text();
    }
    if (auto* label = FindControl<QLabel>(&dialog, nId)) {
        return label->text();
    }
    return QStringLiteral("(no control)");
}

// Checks a new main dialog against one language, first in its split state and then, after
// OnMerge(), in its merge state. The caller sets the language beforehand; this function only
// chooses which column to expect.
void ExpectMainTexts(bool bEnglish) {
    test::TempDir dir;
    Profile profile(dir / "VRN.INI");
    AppOptions options;
    CMainDlg dialog(options, profile);
    dialog.show();
    // Has to run before OnMerge(), which replaces the file and folder labels listed in kMainTexts.
    for (const ShownText& text : kMainTexts) {
        EXPECT_EQ(Utf8(ControlText(dialog, text.m_nId)),
                  bEnglish ? text.m_pszEnglish : text.m_pszJapanese)
            << text.m_nId;
    }
    auto* sizes = FindControl<QComboBox>(&dialog, IDC_MAIN_SIZE);
    ASSERT_NE(sizes, nullptr);
    // itemText() gives an empty string for an index past the end, so a list that is too short
    // fails here as a mismatch.
    for (std::size_t i = 0; i < kSizeEntries.size(); ++i) {
        EXPECT_EQ(Utf8(sizes->itemText(static_cast<int>(i))),
                  bEnglish ? kSizeEntries[i].second : kSizeEntries[i].first);
    }
    EXPECT_EQ(Utf8(sizes->toolTip()), bEnglish ? "The size of each piece" : "分割時のﾌｧｲﾙｻｲｽﾞ");
    dialog.OnMerge();
    EXPECT_EQ(
        Utf8(ControlText(dialog, IDC_MAIN_FILE_LABEL)),
        bEnglish ? "&First piece or merge batch file:" : "結合する第1ﾌｧｲﾙ/結合用ﾊﾞｯﾁﾌｧｲﾙ(&F):");
    EXPECT_EQ(Utf8(ControlText(dialog, IDC_MAIN_FOLDER_LABEL)),
              bEnglish ? "&Destination folder:" : "結合先(&D):");
    const auto pMenu = dialog.MakeContextMenu();
    // front() must not be called on an empty list, so this check stops the function first.
    ASSERT_FALSE(pMenu->actions().isEmpty());
    EXPECT_EQ(Utf8(pMenu->actions().front()->text()),
              bEnglish ? "&About Morvella..." : "ﾊﾞｰｼﾞｮﾝ情報(&A)...");
}

TEST(EnglishTextsTest, TheMainDialogIsEnglishAndJapaneseAgainAfterwards) {
    {
        // Lives only in this block. Its end brings the Japanese texts back before the second
        // check, which builds a dialog of its own; no open dialog is expected to change its
        // language.
        const test::EnglishTexts english;
        ASSERT_TRUE(english.Active()) << english.Reason();
        ExpectMainTexts(true);
    }
    ExpectMainTexts(false);
}

TEST(EnglishTextsTest, EveryCaptionIsEnglish) {
    const std::map<int, std::string> captions = {
        {IDD_ABOUTBOX, "About Morvella"},
        {IDD_MAIN_DIALOG, "Morvella"},
        {IDD_COMMAND_HELP, "Command Line"},
        {IDD_SETTINGS, "Settings"},
    };
    const test::EnglishTexts english;
    ASSERT_TRUE(english.Active()) << english.Reason();
    for (const auto& [nId, strCaption] : captions) {
        QDialog dialog;
        // The result is dereferenced directly, so the map above may list only ids that have a
        // template.
        BuildDialog(dialog, *FindDialogTemplate(nId));
        EXPECT_EQ(Utf8(dialog.windowTitle()), strCaption) << nId;
    }
}

TEST(EnglishTextsTest, TheSettingsRefuseASizeInEnglish) {
    const test::EnglishTexts english;
    ASSERT_TRUE(english.Active()) << english.Reason();
    CSettingsDlg dialog;
    dialog.m_strCustomSize = "25 apples";
    dialog.UpdateData(false);
    std::string strShown;
    // The hook answers in place of a real message box, so accept() does not wait for a user, and
    // the text is kept for the comparison below.
    SetMessageBoxHook([&strShown](const std::string& strText, const std::string&, unsigned) {
        strShown = strText;
        return IDOK;
    });
    // The call goes through the base class, where accept() is public; as it is virtual, an
    // override in the settings dialog still runs.
    static_cast<QDialog&>(dialog).accept();  // OK, as the button or Enter press it
    EXPECT_EQ(
        strShown,
        "The custom size is not valid.\nEnter a byte count, or a number followed by K, M or G "
        "(powers of 1024), such as 25M, 4095M, 1.5G or 700000.");
    // Shows that the refused size also kept the dialog from closing with OK, not just that a
    // message appeared.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// The mnemonic letters of a dialog's texts, lower case, one per text that has one.
std::vector<QChar> Mnemonics(const QWidget& dialog) {
    std::vector<QChar> letters;
    const auto add = [&letters](const QString& text) {
        // The bound i + 1 < size() keeps text[i + 1] valid, so a lone '&' at the end is ignored.
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == u'&') {
                // A doubled "&&" stands for a drawn ampersand and has no mnemonic.
                if (text[i + 1] != u'&') {
                    letters.push_back(text[i + 1].toLower());
                }
                // Steps over the character after the '&', so the second half of "&&" is not taken
                // for a new mark. In "a&&b&c" the pair at 1 and 2 is skipped and the mark at 4
                // gives 'c'.
                ++i;
            }
        }
    };
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        add(button->text());
    }
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // Without a buddy the label has no mnemonic, whatever its text contains.
        if (label->buddy() != nullptr) {
            add(label->text());
        }
    }
    return letters;
}

// Gives one list per template, in template order, and the main dialog in its merge state last,
// since its labels differ there. The order is the same at every call, so callers can compare two
// results index by index.
std::vector<std::vector<QChar>> MnemonicsOfEveryDialog() {
    std::vector<std::vector<QChar>> all;
    for (const DialogTemplate& dialogTemplate : AllDialogTemplates()) {
        QDialog dialog;
        BuildDialog(dialog, dialogTemplate);
        all.push_back(Mnemonics(dialog));
    }
    test::TempDir dir;
    Profile profile(dir / "VRN.INI");
    AppOptions options;
    CMainDlg main(options, profile);
    main.show();
    main.OnMerge();
    all.push_back(Mnemonics(main));
    return all;
}

TEST(EnglishTextsTest, EveryMnemonicStaysAndIsUniqueInItsDialog) {
    // Collected before the English texts are switched on, as they stay on until the test ends.
    const std::vector<std::vector<QChar>> japanese = MnemonicsOfEveryDialog();
    const test::EnglishTexts english;
    ASSERT_TRUE(english.Active()) << english.Reason();
    const std::vector<std::vector<QChar>> inEnglish = MnemonicsOfEveryDialog();
    ASSERT_EQ(inEnglish.size(), japanese.size());
    for (std::size_t i = 0; i < inEnglish.size(); ++i) {
        // A different count means that a translation lost or gained a mnemonic.
        EXPECT_EQ(inEnglish[i].size(), japanese[i].size()) << "dialog " << i;
        const std::set<QChar> unique(inEnglish[i].begin(), inEnglish[i].end());
        // The set drops repeats: the letters s, m, s leave 2 of 3, and the sizes differ.
        EXPECT_EQ(unique.size(), inEnglish[i].size()) << "dialog " << i;
    }
}

// A button's text as the user reads it.
std::string VisibleText(const QAbstractButton* button) {
    // The bracketed form goes first: "分割(&S)" becomes "分割", and "&Split" then loses just its '&'.
    // In the other order "(S)" would be left behind.
    QString text = button->text();
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(u'&');
    return Utf8(text);
}

std::vector<std::string> ButtonsShown(unsigned nStyle) {
    std::vector<std::string> shown;
    // Has to be set up before ShowMessageBox(), which does not return until the box closes. The
    // action then runs from a timer inside the box's own event loop, so the reference to shown is
    // still valid.
    test::WhenModal([&shown](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        std::vector<QAbstractButton*> buttons;
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            buttons.push_back(button);
        }
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        for (QAbstractButton* button : buttons) {
            shown.push_back(VisibleText(button));
        }
        // Closes the box so that ShowMessageBox() returns. The texts are copied before this, while
        // the buttons still exist.
        box->reject();
    });
    ShowMessageBox(nullptr, "text", "caption", nStyle);
    // Sorted by text, so the comparison does not depend on the order in which the platform lays
    // out its buttons.
    std::sort(shown.begin(), shown.end());
    return shown;
}

struct ButtonCase {
    unsigned m_nStyle;
    std::vector<std::string> m_english;  // sorted
};

TEST(EnglishTextsTest, StandardButtonsFollowTheLanguage) {
    const std::vector<ButtonCase> cases = {
        {MB_OK, {"OK"}},
        {MB_OKCANCEL, {"Cancel", "OK"}},
        {MB_YESNO, {"No", "Yes"}},
        {MB_RETRYCANCEL, {"Cancel", "Retry"}},
    };
    // Taken before any English is active, as the reference for the check after the block.
    std::vector<std::vector<std::string>> japanese;
    for (const ButtonCase& c : cases) {
        japanese.push_back(ButtonsShown(c.m_nStyle));
    }
    {
        const test::EnglishTexts english;
        ASSERT_TRUE(english.Active()) << english.Reason();
        for (const ButtonCase& c : cases) {
            EXPECT_EQ(ButtonsShown(c.m_nStyle), c.m_english) << c.m_nStyle;
        }
    }
    // Japanese again, as before.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ButtonsShown(cases[i].m_nStyle), japanese[i]) << cases[i].m_nStyle;
        if (cases[i].m_nStyle != MB_OK) {  // "OK" in both
            // Without this the test would also pass if the buttons never changed with the
            // language.
            EXPECT_NE(japanese[i], cases[i].m_english) << cases[i].m_nStyle;
        }
    }
}

}  // namespace
}  // namespace vrn::ui
