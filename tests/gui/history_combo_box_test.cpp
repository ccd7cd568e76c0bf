/*
 * Exercises the history of an editable combo box: the order and limit of its entries, loading and
 * saving through a profile section, and adding by focus change or drop. The fixture gives each
 * test a temporary profile, a small window and a history object attached to the window's combo
 * box. Tests act on the object or on the combo box and read the outcome from the list, the edit
 * text or the profile. Entries are written when the object is destroyed, so tests of saving reset
 * it before they look. Tests that depend on the focus show and activate the window first.
 */
#include "ui/history_combo_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "gui_test_support.h"
#include "platform/profile.h"
#include "support/temp_dir.h"

namespace vrn::ui {
namespace {

constexpr char kSection[] = "File History";

// A dialog with an editable combo box and a button to move the focus to.
struct Window {
    // Owns the layout, the combo box and the button through Qt's parent relation, so the two
    // pointers below are valid only as long as this object lives.
    QDialog dialog;
    QComboBox* combo = nullptr;
    QPushButton* button = nullptr;

    Window() {
        auto* layout = new QVBoxLayout(&dialog);
        combo = new QComboBox(&dialog);
        combo->setEditable(true);
        button = new QPushButton("x", &dialog);
        layout->addWidget(combo);
        layout->addWidget(button);
    }
};

class HistoryComboBoxTest : public ::testing::Test {
  protected:
    test::TempDir m_dir;
    Profile m_profile{m_dir / "VRN.INI"};
    Window m_window;
    // Declared last and so destroyed first: it may still write its entries while the combo box,
    // the profile and the directory exist.
    std::unique_ptr<CHistoryComboBox> m_box;

    void SetUp() override {
        // Nothing here may reach the user's own profile.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_dir.Path()));
        m_box = std::make_unique<CHistoryComboBox>(kSection, m_profile);
        m_box->SubclassDlgItem(m_window.combo);
    }

    // Reads the rows of the list only; the edit text is separate and is checked through
    // currentText().
    QStringList Entries() const {
        QStringList entries;
        for (int i = 0; i < m_window.combo->count(); ++i) {
            entries << m_window.combo->itemText(i);
        }
        return entries;
    }

    void Show() {
        m_window.dialog.show();
        m_window.dialog.activateWindow();
        // Focus events need an active window. A failure here ends Show() only, not the test that
        // called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window.dialog));
    }

    // Sends the enter event and then the drop, the order a real drag has, straight to the target.
    // sendEvent() returns after the event is handled, so the data can live on the stack.
    void Drop(const QList<QUrl>& urls, QWidget* target) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint pos = target->rect().center();
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
};

TEST_F(HistoryComboBoxTest, AddPutsMostRecentFirstAndSelectsIt) {
    for (const char* text : {"/a", "/b", "/c"}) {
        m_box->AddToHistory(text);
    }
    EXPECT_EQ(Entries(), (QStringList{"/c", "/b", "/a"}));
    EXPECT_EQ(m_window.combo->currentIndex(), 0);
    EXPECT_EQ(m_window.combo->currentText(), "/c");
    // An empty text is not added, so the count stays at 3.
    m_box->AddToHistory("");
    EXPECT_EQ(Entries().size(), 3);
}

TEST_F(HistoryComboBoxTest, SameTextInOtherCaseMovesToTheTopInTheNewCase) {
    // Six entries, then the file, then five more put the file at index 5 of 12. That is below the
    // limit of 20, so the unchanged count later can only mean that the old entry was replaced.
    for (int i = 0; i < 6; ++i) {
        m_box->AddToHistory(QString("/x%1").arg(i));
    }
    m_box->AddToHistory("/DATA/A.TXT");
    for (int i = 6; i < 11; ++i) {
        m_box->AddToHistory(QString("/x%1").arg(i));
    }
    ASSERT_EQ(Entries().indexOf("/DATA/A.TXT"), 5);
    const int nCount = m_window.combo->count();
    m_box->AddToHistory("/data/a.txt");
    EXPECT_EQ(m_window.combo->count(), nCount);
    EXPECT_EQ(Entries().front(), "/data/a.txt");
    EXPECT_FALSE(Entries().contains("/DATA/A.TXT"));
    EXPECT_EQ(m_window.combo->currentText(), "/data/a.txt");
}

TEST_F(HistoryComboBoxTest, TwentyFirstEntryDropsTheOldestAndTwentyAreWritten) {
    // Adds /t0 to /t20, one more than the list holds. The newest, /t20, is at the front, and /t0
    // is dropped, which leaves /t1 at the back.
    for (int i = 0; i < 21; ++i) {
        m_box->AddToHistory(QString("/t%1").arg(i));
    }
    ASSERT_EQ(m_window.combo->count(), 20);
    EXPECT_EQ(Entries().front(), "/t20");
    EXPECT_EQ(Entries().back(), "/t1");
    m_box.reset();  // the window closes
    for (int i = 0; i < 20; ++i) {
        // Key numbers follow the list from the top: Hist0 holds /t20 and Hist19 holds /t1.
        EXPECT_EQ(m_profile.GetString(kSection, "Hist" + std::to_string(i), "-"),
                  "/t" + std::to_string(20 - i));
    }
    // Getting the default back shows that no twenty-first key was written.
    EXPECT_EQ(m_profile.GetString(kSection, "Hist20", "-"), "-");
}

TEST_F(HistoryComboBoxTest, InsertionNeverSorts) {
    // Added in this order, newest first reads /a, /c, /b, which differs from the sorted /a, /b,
    // /c.
    for (const char* text : {"/b", "/c", "/a"}) {
        m_box->AddToHistory(text);
    }
    EXPECT_EQ(Entries(), (QStringList{"/a", "/c", "/b"}));
}

TEST_F(HistoryComboBoxTest, LoadKeepsOrderAndTheEditText) {
    m_profile.WriteString(kSection, "Hist0", "/home/u/b.dat");
    m_profile.WriteString(kSection, "Hist1", "/home/u/a.dat");
    // Qt selects the first item added to an empty combo box, which would overwrite this text, so
    // loading has to preserve it.
    m_window.combo->setEditText("/start/value");
    m_box->LoadHistory();
    EXPECT_EQ(Entries(), (QStringList{"/home/u/b.dat", "/home/u/a.dat"}));
    EXPECT_EQ(m_window.combo->currentText(), "/start/value");
}

TEST_F(HistoryComboBoxTest, LoadSkipsGapsAndRepeats) {
    m_profile.WriteString(kSection, "Hist0", "/one");
    // Hist1 is left out on purpose: a missing key must not end the loading. "/ONE" repeats "/one"
    // in another case, and the earlier spelling stays.
    m_profile.WriteString(kSection, "Hist2", "/three");
    m_profile.WriteString(kSection, "Hist3", "/ONE");
    m_box->LoadHistory();
    EXPECT_EQ(Entries(), (QStringList{"/one", "/three"}));
}

TEST_F(HistoryComboBoxTest, KeysBeyondTheListStayAndAnEmptyListWritesNothing) {
    m_profile.WriteString(kSection, "Hist5", "/old");
    const std::string before = test::ReadFileBytes(m_profile.Path());
    // Nothing was loaded or added, so the list is empty and the file must stay the same byte for
    // byte.
    m_box.reset();
    EXPECT_EQ(test::ReadFileBytes(m_profile.Path()), before);

    m_box = std::make_unique<CHistoryComboBox>(kSection, m_profile);
    m_box->SubclassDlgItem(m_window.combo);
    // One entry writes Hist0 alone; the older Hist5 is neither cleared nor overwritten.
    m_box->AddToHistory("/new");
    m_box.reset();
    EXPECT_EQ(m_profile.GetString(kSection, "Hist0", ""), "/new");
    EXPECT_EQ(m_profile.GetString(kSection, "Hist5", ""), "/old");
}

TEST_F(HistoryComboBoxTest, LeavingTheBoxAddsTheTypedText) {
    Show();
    m_window.combo->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(m_window.combo, "/typed/path");
    // Moving the focus away is what adds the text; typing alone does not.
    m_window.button->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Entries(), (QStringList{"/typed/path"}));

    // Tabbing out of an empty box adds nothing.
    m_window.combo->setFocus(Qt::TabFocusReason);
    m_window.combo->setEditText("");
    QTest::keyClick(m_window.combo, Qt::Key_Tab);
    EXPECT_EQ(Entries(), (QStringList{"/typed/path"}));
}

TEST_F(HistoryComboBoxTest, EnterDoesNotAppendTheText) {
    Show();
    m_window.combo->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(m_window.combo, "/entered");
    // By default an editable QComboBox appends its text to the list on Return; the history must
    // suppress that.
    QTest::keyClick(m_window.combo, Qt::Key_Return);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(HistoryComboBoxTest, TypingDoesNotCompleteFromTheList) {
    m_box->AddToHistory("/abc.txt");
    Show();
    m_window.combo->setFocus(Qt::TabFocusReason);
    // Adding the entry also selected it, so the edit text is cleared before typing.
    m_window.combo->setEditText("");
    QTest::keyClicks(m_window.combo, "/a");
    // Qt's usual inline completion would have extended "/a" to "/abc.txt".
    EXPECT_EQ(m_window.combo->currentText(), "/a");
}

TEST_F(HistoryComboBoxTest, DropTakesTheFirstLocalFile) {
    // Only supplies paths: the files named below are never created, so the drop is accepted
    // without them existing.
    test::TempDir files;
    const QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString(files / "first.dat")),
                           QUrl::fromLocalFile(QString::fromStdString(files / "second.dat")),
                           QUrl::fromLocalFile(QString::fromStdString(files / "third.dat"))};
    // The line edit covers most of the combo box and receives events of its own, so it is tested
    // apart from the frame.
    Drop(urls, m_window.combo->lineEdit());
    const QString first = QString::fromStdString(files / "first.dat");
    EXPECT_EQ(m_window.combo->currentText(), first);
    EXPECT_EQ(Entries(), (QStringList{first}));

    // On the box's own frame too, and a folder is taken just like a file.
    Drop({QUrl::fromLocalFile(QString::fromStdString(files.Path()))}, m_window.combo);
    EXPECT_EQ(m_window.combo->currentText(), QString::fromStdString(files.Path()));
    EXPECT_EQ(Entries().size(), 2);
}

TEST_F(HistoryComboBoxTest, DropWithoutLocalFileChangesNothing) {
    m_window.combo->setEditText("/kept");
    Drop({QUrl("https://example.org/a.dat")}, m_window.combo->lineEdit());
    EXPECT_EQ(m_window.combo->currentText(), "/kept");
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(HistoryComboBoxTest, SelectStringPicksTheFirstEntryBeginningWithTheText) {
    m_box->AddToHistory("/abd.txt");
    m_box->AddToHistory("/ABC.txt");
    // Adding left "/ABC.txt" in the edit text, so it is changed first to make the selection
    // visible.
    m_window.combo->setEditText("/a");
    // The list is /ABC.txt, /abd.txt. Case is ignored, so "/a" fits both and the upper one, index
    // 0, is taken.
    EXPECT_EQ(m_box->SelectString("/a"), 0);
    EXPECT_EQ(m_window.combo->currentText(), "/ABC.txt");
    m_window.combo->setEditText("/q");
    // Without a match the result is -1 and the edit text stays as it was.
    EXPECT_EQ(m_box->SelectString("/q"), -1);
    EXPECT_EQ(m_window.combo->currentText(), "/q");
}

TEST_F(HistoryComboBoxTest, NoSectionMeansNoProfile) {
    CHistoryComboBox box("", m_profile);
    // Declared after the history object, so this combo box is destroyed before it.
    Window other;
    box.SubclassDlgItem(other.combo);
    m_profile.WriteString("", "Hist0", "/x");
    box.LoadHistory();
    EXPECT_EQ(other.combo->count(), 0);
}

TEST_F(HistoryComboBoxTest, BoxDestroyedFirstWhileFocusedIsHarmless) {
    // Held by pointer so that the test can destroy the window while the history object, a local
    // variable, lives on.
    auto window = std::make_unique<Window>();
    CHistoryComboBox box(kSection, m_profile);
    box.SubclassDlgItem(window->combo);
    box.AddToHistory("/kept/in/memory");
    window->dialog.show();
    window->dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->dialog));
    window->combo->setFocus(Qt::TabFocusReason);
    window.reset();  // the box goes, with the focus in it, before its history object
    EXPECT_EQ(box.Combo(), nullptr);
    // With the combo box gone, adding and OnDestroy() must do nothing. The profile file is
    // therefore never created, although an entry had been added earlier.
    box.AddToHistory("/ignored");
    box.OnDestroy();
    EXPECT_FALSE(test::Exists(m_profile.Path()));
}

}  // namespace
}  // namespace vrn::ui
