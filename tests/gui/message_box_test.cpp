/*
 * Tests the message box and the hooks that can answer it or the file and folder choosers in place
 * of a user. ShowMessageBox does not return until it has an answer, so a test that needs a real
 * window first passes test::WhenModal a callback, which inspects the box and clicks or types while
 * the call is still running. Other tests arm a hook instead, and the hook's return value becomes
 * the answer. A hook is good for one use, so the tests also check that its slot is empty
 * afterwards.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <vector>

#include "engine/window_services.h"
#include "gui_test_support.h"
#include "ui/test_hooks.h"

namespace vrn::ui {
namespace {

using test::Utf8;

// A button's text as the user reads it: without a mnemonic like "(&Y)" or "&".
std::string VisibleText(const QAbstractButton* button) {
    QString text = button->text();
    // The whole "(&Y)" group has to go before the bare ampersands: "はい(&Y)" becomes "はい" and "&OK"
    // becomes "OK". In the other order "(Y)" would be left behind, because the pattern needs the
    // ampersand.
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(u'&');
    return Utf8(text);
}

// One style with its expected look and answers. The two lists run in parallel, so m_answers needs
// an entry for each label. The first label must be that of the default button. An empty m_buttons
// would make the test loop check nothing.
struct BoxCase {
    unsigned m_nStyle;
    QMessageBox::Icon m_icon;
    std::vector<std::string> m_buttons;  // in the order shown
    std::vector<int> m_answers;          // of each button
};

class MessageBoxStyleTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxStyleTest, ShowsTheJapaneseButtonsAndIconAndAnswersForEachButton) {
    const BoxCase& c = GetParam();
    // A click ends the box, so each button gets a pass with a fresh one. MB_OKCANCEL takes two
    // passes: "OK" must give IDOK, then "キャンセル" must give IDCANCEL.
    for (std::size_t nPress = 0; nPress < c.m_buttons.size(); ++nPress) {
        // The callback copies what it sees into these locals because the box is checked only after
        // ShowMessageBox has returned. Their starting values also make the checks fail if the
        // callback never fills them.
        std::vector<std::string> shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        std::string strTitle;
        std::string strText;
        bool bDefaultFirst = false;
        test::WhenModal([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // A failed ASSERT here leaves only the lambda, not the test body.
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            strTitle = Utf8(box->windowTitle());
            strText = Utf8(box->text());
            std::vector<QAbstractButton*> buttons;
            // Buttons in the order the user sees them.
            for (QPushButton* button : box->findChildren<QPushButton*>()) {
                buttons.push_back(button);
            }
            std::sort(buttons.begin(), buttons.end(),
                      [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
            for (QAbstractButton* button : buttons) {
                shown.push_back(VisibleText(button));
            }
            bDefaultFirst = box->defaultButton() != nullptr &&
                            VisibleText(box->defaultButton()) == c.m_buttons.front();
            // Clicking comes last, once everything has been read, since it closes the box.
            for (QAbstractButton* button : buttons) {
                if (VisibleText(button) == c.m_buttons[nPress]) {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        });
        const int nAnswer = ShowMessageBox(nullptr, "本文", "ｴﾗｰ", c.m_nStyle);
        EXPECT_EQ(nAnswer, c.m_answers[nPress]) << c.m_buttons[nPress];
        EXPECT_EQ(icon, c.m_icon);
        EXPECT_EQ(strTitle, "ｴﾗｰ");
        EXPECT_EQ(strText, "本文");
        std::vector<std::string> expected = c.m_buttons;
        std::vector<std::string> sortedShown = shown;
        // Both lists are sorted, so this compares which labels appear and how often, not their
        // left-to-right placement.
        std::sort(expected.begin(), expected.end());
        std::sort(sortedShown.begin(), sortedShown.end());
        EXPECT_EQ(sortedShown, expected);
        EXPECT_TRUE(bDefaultFirst);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxStyleTest,
    ::testing::Values(BoxCase{MB_OK | MB_ICONINFORMATION, QMessageBox::Information, {"OK"}, {IDOK}},
                      BoxCase{MB_OK | MB_ICONHAND, QMessageBox::Critical, {"OK"}, {IDOK}},
                      BoxCase{MB_OKCANCEL | MB_ICONINFORMATION,
                              QMessageBox::Information,
                              {"OK", "キャンセル"},
                              {IDOK, IDCANCEL}},
                      BoxCase{MB_YESNO | MB_ICONQUESTION,
                              QMessageBox::Question,
                              {"はい", "いいえ"},
                              {IDYES, IDNO}},
                      BoxCase{MB_RETRYCANCEL | MB_ICONHAND,
                              QMessageBox::Critical,
                              {"再試行", "キャンセル"},
                              {IDRETRY, IDCANCEL}}));

// Escape must pick the refusing button where there is one, such as IDNO for MB_YESNO. With MB_OK
// the only possible answer is IDOK.
TEST(MessageBoxTest, EscapeGivesTheAnswerThatChangesNothing) {
    const std::vector<std::pair<unsigned, int>> cases = {
        {MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL}, {MB_YESNO, IDNO}};
    for (const auto& [nStyle, nAnswer] : cases) {
        test::WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(ShowMessageBox(nullptr, "t", "c", nStyle), nAnswer) << nStyle;
    }
}

TEST(MessageBoxTest, AnswersOnADisabledOwner) {
    // The progress window keeps the main window disabled while an engine asks its questions.
    QWidget owner;
    owner.show();
    owner.setEnabled(false);
    // Starts false so that the check below also fails if the callback never runs.
    bool bEnabled = false;
    test::WhenModal([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        bEnabled = box->isEnabled() && box->button(QMessageBox::Yes)->isEnabled();
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessageBox(&owner, "t", "確認", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_TRUE(bEnabled);
    // Showing the box must not re-enable the owner as a side effect.
    EXPECT_FALSE(owner.isEnabled());
}

TEST(MessageBoxTest, HookAnswersOnceWithoutAWindow) {
    std::vector<std::tuple<std::string, std::string, unsigned>> seen;
    ASSERT_TRUE(SetMessageBoxHook(
        [&](const std::string& strText, const std::string& strCaption, unsigned nStyle) {
            seen.emplace_back(strText, strCaption, nStyle);
            // Runs inside ShowMessageBox, so it proves that no modal window is up when the hook is
            // asked.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            return IDRETRY;
        }));
    EXPECT_EQ(ShowMessageBox(nullptr, "入れてください", "情報", MB_RETRYCANCEL | MB_ICONHAND),
              IDRETRY);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_tuple(std::string("入れてください"), std::string("情報"),
                                       unsigned{MB_RETRYCANCEL | MB_ICONHAND}));
    // Used once: the slot is empty again.
    EXPECT_FALSE(static_cast<bool>(TakeMessageBoxHook()));
}

// The first hook arms a second while it is still running. This works only if the slot is emptied
// before the hook is called; clearing it afterwards would drop the new hook, and the second box
// would not get IDNO.
TEST(MessageBoxTest, HookMayArmTheNextOne) {
    int nCalls = 0;
    SetMessageBoxHook([&](const std::string&, const std::string&, unsigned) {
        ++nCalls;
        SetMessageBoxHook([&](const std::string&, const std::string&, unsigned) {
            ++nCalls;
            return IDNO;
        });
        return IDYES;
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "a", "確認", MB_YESNO), IDYES);
    EXPECT_EQ(ShowMessageBox(nullptr, "b", "確認", MB_YESNO), IDNO);
    EXPECT_EQ(nCalls, 2);
}

// Taking a chooser hook hands it to the caller and empties its slot, so a second take gives an
// empty function. Each hook is called directly here, without opening a chooser.
TEST(TestHooksTest, ChooserSlotsAreTakenOnce) {
    SetOpenFileHook([](const OpenFileRequest& request) -> std::optional<std::string> {
        return request.m_strTitle + "/a";
    });
    // An empty optional is a valid hook result and must come through as it is.
    SetFolderHook([](const FolderRequest&) -> std::optional<std::string> { return std::nullopt; });
    SetSaveFileHook([](const SaveFileRequest& request) -> std::optional<SaveFileChoice> {
        return SaveFileChoice{request.m_strFolder + "/" + request.m_strFileName,
                              request.m_strFileName};
    });
    OpenFileHook open = TakeOpenFileHook();
    ASSERT_TRUE(static_cast<bool>(open));
    EXPECT_EQ(open(OpenFileRequest{"t", "*.*", "", {}}), "t/a");
    EXPECT_FALSE(static_cast<bool>(TakeOpenFileHook()));
    FolderHook folder = TakeFolderHook();
    ASSERT_TRUE(static_cast<bool>(folder));
    EXPECT_EQ(folder(FolderRequest{}), std::nullopt);
    EXPECT_FALSE(static_cast<bool>(TakeFolderHook()));
    SaveFileHook save = TakeSaveFileHook();
    ASSERT_TRUE(static_cast<bool>(save));
    SaveFileRequest request;
    request.m_strFolder = "/tmp";
    // Only the folder was set, so "Merge.bat" comes from the default m_strFileName of
    // SaveFileRequest: "/tmp" + "/" + "Merge.bat". Changing that default breaks this check.
    EXPECT_EQ(save(request)->m_strPathName, "/tmp/Merge.bat");
    EXPECT_FALSE(static_cast<bool>(TakeSaveFileHook()));
}

}  // namespace
}  // namespace vrn::ui
