/*
 * Works the main dialog as a user does, with clicks, keys and drops on its real controls, and
 * checks the fields, the histories, the message boxes and the files a job leaves behind. A test
 * first prepares options, profile and files, then Open builds and shows the dialog on them. A
 * click on Start comes back when the job is over, so the answers to its boxes must be arranged
 * beforehand, with BoxScript or test::WhenModal. Hooks are global and outlive the dialog, so
 * TearDown takes them away. The last tests build the file choosers alone and look at what they
 * list.
 */
#include "ui/main_dlg.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QAccessible>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/piece_size.h"
#include "engine/engine_messages.h"
#include "engine/question.h"
#include "gui_test_support.h"
#include "platform/profile.h"
#include "res/dialog_templates.h"
#include "support/temp_dir.h"
#include "ui/dialog_builder.h"
#include "ui/file_choosers.h"
#include "ui/test_hooks.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* pOut) {
    *pOut << '"' << text.toStdString() << '"';
}

namespace vrn::ui {
namespace {

// One message box as the hook received it; m_nStyle holds the MB_ flags for its buttons and icon.
struct Box {
    std::string m_strText;
    std::string m_strCaption;
    unsigned m_nStyle = 0;
};

// Answers the message boxes of a run in order and records them. A box beyond the script is a
// failure and gets the answer that ends the job.
class BoxScript {
  public:
    using Answer = std::function<int(const Box&)>;

    BoxScript() : m_state(std::make_shared<State>()) {}

    // Answers are used in the order of the calls. The hook is in place from the first call on; a
    // script without answers installs none.
    BoxScript& Then(Answer answer) {
        m_state->m_answers.push_back(std::move(answer));
        Install(m_state);
        return *this;
    }
    BoxScript& Then(int nAnswer) {
        return Then([nAnswer](const Box&) { return nAnswer; });
    }

    const std::vector<Box>& Boxes() const { return m_state->m_boxes; }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Box& box : m_state->m_boxes) {
            texts.push_back(box.m_strText);
        }
        return texts;
    }
    // True once the scripted answers are used up, so a box that never came shows as false here. A
    // box too many is reported by the hook itself.
    bool Done() const { return m_state->m_answers.empty(); }

  private:
    // Shared between the script and the installed hook, so a hook that is still in place when the
    // script object has gone out of scope finds valid data.
    struct State {
        std::deque<Answer> m_answers;
        std::vector<Box> m_boxes;
    };

    static void Install(const std::shared_ptr<State>& state) {
        SetMessageBoxHook(
            [state](const std::string& strText, const std::string& strCaption, unsigned nStyle) {
                const Box box{strText, strCaption, nStyle};
                state->m_boxes.push_back(box);
                if (state->m_answers.empty()) {
                    ADD_FAILURE() << "unexpected message box: " << strText;
                    // The box alone does not carry its kind; the stop question is told by its
                    // text here, in the test.
                    const bool bYesNo = (nStyle & MB_TYPEMASK) == MB_YESNO;
                    // The kind is needed just to let StopAnswer pick the answer that ends the job.
                    // A Yes/No box that is not the stop question counts as an overwrite question,
                    // and a box with other buttons as information.
                    const QuestionKind kind = strText == kTextAbortQuestion ? QuestionKind::Stop
                                              : bYesNo ? QuestionKind::Overwrite
                                                       : QuestionKind::Information;
                    return StopAnswer({kind, strText, strCaption, nStyle, {}});
                }
                // The answer is taken off the queue before it runs: it may show a box of its own,
                // which must find the next answer at the front, or throw, which must not leave a
                // used answer behind.
                Answer answer = std::move(state->m_answers.front());
                state->m_answers.pop_front();
                Install(state);  // the next box of the run, which the answer may show
                return answer(box);
            });
    }

    std::shared_ptr<State> m_state;
};

// Holds the dialog with the profile and options it works on. These are declared before m_dlg and
// so outlive it.
class MainDlgTest : public ::testing::Test {
  protected:
    test::TempDir m_dir;
    Profile m_profile{m_dir / "VRN.INI"};
    AppOptions m_options;
    std::unique_ptr<CMainDlg> m_dlg;

    // Points the configuration folder into the temporary directory, so that settings looked up
    // there are not those of the user running the tests.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_dir.Path())); }

    void TearDown() override {
        // The dialog goes before the hooks, so that a box shown while it is destroyed would still
        // meet a hook instead of waiting for a user.
        m_dlg.reset();
        TakeMessageBoxHook();
        TakeOpenFileHook();
        TakeFolderHook();
        TakeSaveFileHook();
    }

    // nOperation is 0 for split and 1 for merge; nSize is an index into the size list. The options
    // and the profile entries a test needs must be set before this call.
    void Open(int nOperation = 0, int nSize = 0, const std::string& strFile = "",
              const std::string& strFolder = "") {
        m_dlg = std::make_unique<CMainDlg>(m_options, m_profile);
        // Set before show(), because the dialog puts these start values into its controls on the
        // way to the screen.
        m_dlg->m_nOperation = nOperation;
        m_dlg->m_nSize = nSize;
        m_dlg->m_strFile = strFile;
        m_dlg->m_strFolder = strFolder;
        m_dlg->show();
        m_dlg->activateWindow();
        // Clicks and keys need a window that is really on the screen, which the window system
        // brings about some time after show().
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    template <class T>
    T* Control(int nId) const {
        T* control = FindControl<T>(m_dlg.get(), nId);
        EXPECT_NE(control, nullptr) << nId;
        return control;
    }
    QComboBox* FileCombo() const { return Control<QComboBox>(IDC_MAIN_FILE); }
    QComboBox* FolderCombo() const { return Control<QComboBox>(IDC_MAIN_FOLDER); }
    QComboBox* SizeList() const { return Control<QComboBox>(IDC_MAIN_SIZE); }
    QString Label(int nId) const { return Control<QLabel>(nId)->text(); }
    void Click(int nId) const { QTest::mouseClick(Control<QAbstractButton>(nId), Qt::LeftButton); }

    // Checks what a mode switch changes: the two labels, the size list and its label, which a
    // merge does not use and disables, and both radio buttons.
    void ExpectMode(bool bMerge) const {
        EXPECT_EQ(Label(IDC_MAIN_FILE_LABEL),
                  bMerge ? "結合する第1ﾌｧｲﾙ/結合用ﾊﾞｯﾁﾌｧｲﾙ(&F):" : "分割するﾌｧｲﾙ(&F):");
        EXPECT_EQ(Label(IDC_MAIN_FOLDER_LABEL), bMerge ? "結合先(&D):" : "分割先(&D):");
        EXPECT_EQ(SizeList()->isEnabled(), !bMerge);
        EXPECT_EQ(Control<QLabel>(IDC_MAIN_SIZE_LABEL)->isEnabled(), !bMerge);
        EXPECT_EQ(Control<QRadioButton>(IDC_MAIN_MERGE)->isChecked(), bMerge);
        EXPECT_EQ(Control<QRadioButton>(IDC_MAIN_SPLIT)->isChecked(), !bMerge);
    }

    // The state a box of a running job should find.
    void ExpectJobWindows() const {
        // Called from inside an answer, while the job is still waiting for it; after the click on
        // Start has returned, this state is over.
        EXPECT_TRUE(m_dlg->m_progressDlg.isVisible());
        EXPECT_EQ(m_dlg->m_progressDlg.windowTitle(), "経過");
        EXPECT_FALSE(m_dlg->isEnabled());
    }
    void ExpectIdle() const {
        EXPECT_FALSE(m_dlg->m_progressDlg.isVisible());
        EXPECT_TRUE(m_dlg->isEnabled());
    }
};

TEST_F(MainDlgTest, StartsInSplitModeWithTheStartValues) {
    Open(0, 2, "/home/u/big.dat", "/media/usb");
    ExpectMode(false);
    EXPECT_EQ(SizeList()->count(), 6);
    EXPECT_EQ(SizeList()->itemText(4), "3MB(Nifty ﾊﾞｲﾅﾘﾒｰﾙ)");
    EXPECT_EQ(SizeList()->itemText(5), "ｻｲｽﾞ指定");  // no size set yet
    EXPECT_EQ(SizeList()->currentIndex(), 2);
    EXPECT_EQ(FileCombo()->currentText(), "/home/u/big.dat");
    EXPECT_EQ(FolderCombo()->currentText(), "/media/usb");
    EXPECT_EQ(m_dlg->windowTitle(), "Morvella");
    // Split mode starts in the size list. Merge mode, where that list is disabled, starts in the
    // file box.
    EXPECT_EQ(QApplication::focusWidget(), SizeList());
    EXPECT_EQ(SizeList()->toolTip(), "分割時のﾌｧｲﾙｻｲｽﾞ");
    EXPECT_EQ(Control<QPushButton>(IDC_MAIN_BROWSE_FILE)->toolTip(), "分割/結合ﾌｧｲﾙ参照");
    EXPECT_EQ(Control<QPushButton>(IDC_MAIN_BROWSE_FOLDER)->toolTip(), "分割/結合先参照");
    EXPECT_FALSE(m_dlg->windowIcon().isNull());
}

TEST_F(MainDlgTest, StartsInMergeModeBeforeTheHistoriesLoad) {
    // A start text that also begins a history entry stays as given: the lists load after it.
    m_profile.WriteString("File History", "Hist0", "/media/a/setup001.VRN.old");
    Open(1, 3, "/media/a/setup001.VRN", "/home/u/out");
    ExpectMode(true);
    EXPECT_EQ(SizeList()->currentIndex(), 3);
    EXPECT_EQ(FileCombo()->currentText(), "/media/a/setup001.VRN");
    // The one entry shows that the history did load, although the text above was not replaced by
    // it.
    EXPECT_EQ(FileCombo()->count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), FileCombo());
}

TEST_F(MainDlgTest, SizeOutOfRangeSelectsNothing) {
    // The list has six entries, 0 to 5, so 7 lies beyond its end.
    Open(0, 7);
    EXPECT_EQ(SizeList()->currentIndex(), -1);
    // Reads the controls back into the members; a list without a selection gives -1, and the 7 is
    // not kept.
    m_dlg->UpdateData(true);
    EXPECT_EQ(m_dlg->m_nSize, -1);
}

TEST_F(MainDlgTest, ModeSwitchKeepsTheSize) {
    Open(0, 4);
    Click(IDC_MAIN_MERGE);
    ExpectMode(true);
    EXPECT_EQ(m_dlg->m_nOperation, 1);
    EXPECT_EQ(SizeList()->currentIndex(), 4);
    Click(IDC_MAIN_SPLIT);
    ExpectMode(false);
    EXPECT_EQ(SizeList()->currentIndex(), 4);
    EXPECT_EQ(m_dlg->m_nSize, 4);
    // The button that is already on applies the same labels again.
    Click(IDC_MAIN_SPLIT);
    ExpectMode(false);
    EXPECT_EQ(SizeList()->currentIndex(), 4);
}

TEST_F(MainDlgTest, ExchangeSelectsTheFirstEntryBeginningWithTheText) {
    m_profile.WriteString("File History", "Hist0", "/home/u/abc.txt");
    m_profile.WriteString("Directory History", "Hist0", "/media/usb");
    Open();
    // A mode switch exchanges the fields with the members, and on the way the text is matched with
    // the history as a beginning, whatever its letter case: "/home/u/A" becomes "/home/u/abc.txt".
    // "/elsewhere" begins no entry and stays.
    FileCombo()->setEditText("/home/u/A");
    FolderCombo()->setEditText("/elsewhere");
    Click(IDC_MAIN_MERGE);
    EXPECT_EQ(FileCombo()->currentText(), "/home/u/abc.txt");
    EXPECT_EQ(FolderCombo()->currentText(), "/elsewhere");
    // An empty text is the beginning of any entry, but must not select one.
    FileCombo()->setEditText("");
    Click(IDC_MAIN_SPLIT);
    EXPECT_EQ(FileCombo()->currentText(), "");
}

// One row of the table: the mode, the two field texts and the error expected. With both fields
// empty the error names the source, so that field is checked first.
struct EmptyFieldCase {
    const char* m_pszName;
    int m_nOperation;
    const char* m_pszFile;
    const char* m_pszFolder;
    const char* m_pszText;
};

class MainDlgEmptyFieldTest : public MainDlgTest,
                              public ::testing::WithParamInterface<EmptyFieldCase> {};

TEST_P(MainDlgEmptyFieldTest, StartRefusesAnEmptyField) {
    const EmptyFieldCase& c = GetParam();
    Open(c.m_nOperation, 1, c.m_pszFile, c.m_pszFolder);
    BoxScript boxes;
    // The progress window must not be there yet: the fields are checked before the job starts.
    boxes.Then([this](const Box&) {
        EXPECT_FALSE(m_dlg->m_progressDlg.isVisible());
        return int(IDOK);
    });
    Click(IDC_MAIN_START);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].m_strText, c.m_pszText);
    EXPECT_EQ(boxes.Boxes()[0].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(boxes.Boxes()[0].m_nStyle, unsigned(MB_OK | MB_ICONHAND));
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainDlgEmptyFieldTest,
    ::testing::Values(
        EmptyFieldCase{"SplitBothEmpty", 0, "", "", "分割するファイルを入力してください。"},
        EmptyFieldCase{"MergeBothEmpty", 1, "", "", "結合する第１ファイルを入力してください。"},
        EmptyFieldCase{"SplitNoDestination", 0, "/tmp/a.dat", "", "分割先を入力してください。"},
        EmptyFieldCase{"MergeNoDestination", 1, "/tmp/a.001", "", "結合先を入力してください。"}),
    [](const auto& testInfo) { return std::string(testInfo.param.m_pszName); });

TEST_F(MainDlgTest, EnterPressesStart) {
    Open();
    BoxScript boxes;
    // Nothing is filled in, so the error about the missing source is the sign that Enter pressed
    // Start.
    boxes.Then(IDOK);
    FileCombo()->setFocus();
    QTest::keyClick(FileCombo(), Qt::Key_Return);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"分割するファイルを入力してください。"});
}

TEST_F(MainDlgTest, EscapeEndsTheDialog) {
    Open();
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->result(), QDialog::Rejected);
}

TEST_F(MainDlgTest, CloseBoxEndsTheDialogAndTheHistoriesAreWritten) {
    Open();
    FileCombo()->setEditText("/home/u/one.dat");
    // Leaving a box is what puts its text into the history, so the focus is moved away by hand, as
    // Tab would do it. The folder box below gets the same treatment.
    FileCombo()->setFocus(Qt::TabFocusReason);
    Control<QPushButton>(IDC_MAIN_START)->setFocus(Qt::TabFocusReason);
    FolderCombo()->setEditText("/media/usb");
    FolderCombo()->setFocus(Qt::TabFocusReason);
    SizeList()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(test::PressCloseBox(*m_dlg));
    // The dialog is destroyed before the profile is read, so that whatever it writes at its end is
    // there.
    m_dlg.reset();
    EXPECT_EQ(m_profile.GetString("File History", "Hist0", ""), "/home/u/one.dat");
    EXPECT_EQ(m_profile.GetString("Directory History", "Hist0", ""), "/media/usb");
}

TEST_F(MainDlgTest, FileDroppedOnABoxGoesIntoItsFieldAndHistory) {
    Open();
    EXPECT_FALSE(m_dlg->acceptDrops());  // only the two boxes take files
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile("/home/u/dropped.dat"), QUrl::fromLocalFile("/home/u/second.dat")});
    // The drop goes to the line edit inside the combo box, the widget that lies under the mouse
    // when a user drops on the text.
    QWidget* target = FolderCombo()->lineEdit();
    // Two files are dragged at once; the first goes into the field and the second is ignored, as
    // the single history entry below shows.
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Nothing checks whether it is a folder.
    EXPECT_EQ(FolderCombo()->currentText(), "/home/u/dropped.dat");
    EXPECT_EQ(FolderCombo()->count(), 1);
    EXPECT_EQ(FileCombo()->count(), 0);
}

TEST_F(MainDlgTest, BrowseFileOffersTheFiltersOfTheMode) {
    Open();
    std::vector<OpenFileRequest> requests;
    // A path stands for a file chosen by the user; the empty optional of the second hook stands
    // for a cancelled chooser.
    SetOpenFileHook([&](const OpenFileRequest& request) {
        requests.push_back(request);
        return std::optional<std::string>("/home/u/setup.exe");
    });
    Click(IDC_MAIN_BROWSE_FILE);
    Click(IDC_MAIN_MERGE);
    SetOpenFileHook([&](const OpenFileRequest& request) {
        requests.push_back(request);
        return std::optional<std::string>();
    });
    Click(IDC_MAIN_BROWSE_FILE);
    ASSERT_EQ(requests.size(), 2u);

    EXPECT_EQ(requests[0].m_strTitle, "分割ﾌｧｲﾙ選択");
    // The name field starts with a wildcard and not with a name; merge mode offers the pieces' own
    // extensions there.
    EXPECT_EQ(requests[0].m_strFileName, "*.*");
    ASSERT_EQ(requests[0].m_filters.size(), 4u);
    EXPECT_EQ(requests[0].m_filters[0].first, "すべてのﾌｧｲﾙ (*.*)");
    EXPECT_EQ(requests[0].m_filters[1].first, "圧縮ﾌｧｲﾙ (*.lzh;*.zip;*.arj;*.??_)");
    EXPECT_EQ(requests[0].m_filters[1].second, "*.lzh;*.zip;*.arj;*.??_");
    EXPECT_EQ(requests[0].m_filters[3].first, "ﾃｷｽﾄﾌｧｲﾙ (*.txt)");

    EXPECT_EQ(requests[1].m_strTitle, "結合ﾌｧｲﾙ選択");
    EXPECT_EQ(requests[1].m_strFileName, "*.vrn;*.001");
    ASSERT_EQ(requests[1].m_filters.size(), 6u);
    EXPECT_EQ(requests[1].m_filters[0].first, "Morvella ﾌｧｲﾙ (*.vrn;*.001)");
    EXPECT_EQ(requests[1].m_filters[0].second, "*.vrn;*.001");
    EXPECT_EQ(requests[1].m_filters[1].first, "ﾊﾞｯﾁ ﾌｧｲﾙ (*.bat)");
    EXPECT_EQ(requests[1].m_filters[2].first, "すべてのﾌｧｲﾙ (*.*)");

    // The chosen file went into the field and the history; the cancelled chooser changed
    // nothing.
    EXPECT_EQ(FileCombo()->currentText(), "/home/u/setup.exe");
    ASSERT_EQ(FileCombo()->count(), 1);
    EXPECT_EQ(FileCombo()->itemText(0), "/home/u/setup.exe");
}

TEST_F(MainDlgTest, BrowseFolderGivesTheRootWithItsSlashAndOthersWithout) {
    Open();
    std::vector<FolderRequest> requests;
    // A trailing slash is cut off, "/media/usb/" becoming "/media/usb". The root is the exception,
    // since nothing would be left of it.
    for (const auto& [strChosen, strExpected] : std::vector<std::pair<std::string, std::string>>{
             {"/", "/"}, {"/media/usb/", "/media/usb"}, {"/home/u/out", "/home/u/out"}}) {
        SetFolderHook([&, strChosen](const FolderRequest& request) {
            requests.push_back(request);
            return std::optional<std::string>(strChosen);
        });
        Click(IDC_MAIN_BROWSE_FOLDER);
        EXPECT_EQ(FolderCombo()->currentText().toStdString(), strExpected);
        // The newest choice stands at the top of the history.
        EXPECT_EQ(FolderCombo()->itemText(0).toStdString(), strExpected);
    }
    Click(IDC_MAIN_MERGE);
    SetFolderHook([&](const FolderRequest& request) {
        requests.push_back(request);
        return std::optional<std::string>();
    });
    Click(IDC_MAIN_BROWSE_FOLDER);
    EXPECT_EQ(FolderCombo()->currentText(), "/home/u/out");
    // Three different folders were chosen; the cancelled chooser added no fourth.
    EXPECT_EQ(FolderCombo()->count(), 3);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].m_strTitle, "ﾌｧｲﾙの分割先を選択してください。");
    EXPECT_EQ(requests[3].m_strTitle, "ﾌｧｲﾙの結合先を選択してください。");
}

TEST_F(MainDlgTest, ContextMenuOpensTheVersionDialog) {
    Open();
    const auto menu = m_dlg->MakeContextMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "ﾊﾞｰｼﾞｮﾝ情報(&A)...");
    QString title;
    // Arranged before the action is triggered, because trigger() does not come back until the
    // version dialog is closed.
    test::WhenModal([&](QWidget* window) {
        title = window->windowTitle();
        static_cast<QDialog*>(window)->reject();
    });
    menu->actions()[0]->trigger();
    EXPECT_EQ(title, "ﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_TRUE(m_dlg->isVisible());
}

TEST_F(MainDlgTest, SettingsButtonChangesTheOptionsOnlyWithOk) {
    Open();
    QString title;
    test::WhenModal([&](QWidget* window) {
        title = window->windowTitle();
        QTest::mouseClick(FindControl<QAbstractButton>(window, IDC_SETTINGS_HEADER),
                          Qt::LeftButton);
        static_cast<QDialog*>(window)->reject();
    });
    // The header option was switched off in the dialog, but Cancel dropped the change, so it is
    // still 1.
    Click(IDC_MAIN_OPTIONS);
    EXPECT_EQ(title, "設定");
    EXPECT_EQ(m_options.m_bHeader, 1);

    test::WhenModal([&](QWidget* window) {
        QTest::mouseClick(FindControl<QAbstractButton>(window, IDC_SETTINGS_HEADER),
                          Qt::LeftButton);
        QTest::mouseClick(FindControl<QAbstractButton>(window, IDOK), Qt::LeftButton);
    });
    Click(IDC_MAIN_OPTIONS);
    // The second dialog opened with the option still on, so one click turns 1 into 0. Had the
    // cancelled click been kept, the result would be 1.
    EXPECT_EQ(m_options.m_bHeader, 0);
}

// The "..." buttons and the progress bar are named for assistive technology; the buttons by
// their tooltips.
TEST_F(MainDlgTest, ControlsWithoutATextHaveAccessibleNames) {
    Open();
    for (const int nId : {IDC_MAIN_BROWSE_FILE, IDC_MAIN_BROWSE_FOLDER}) {
        auto* button = Control<QPushButton>(nId);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->text(QAccessible::Name), button->toolTip()) << nId;
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    // The progress window exists along with the dialog, also before a job is started, so its bar
    // can be looked up here.
    auto* bar = FindControl<QProgressBar>(&m_dlg->m_progressDlg, IDC_PROGRESS_BAR);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), "経過");
}

// The size list's last entry shows the whole of the size set in the settings in the list's
// width: today's text where it fits, a shorter form of the size where it does not.
TEST_F(MainDlgTest, TheCustomSizeEntryFitsTheList) {
    struct Case {
        std::int64_t m_nBytes;
        const char* m_pszText;  // nullptr: any text that fits and names the size
    };
    // Whole numbers of MB or KB that fit have a fixed text: 700 * 1024 is 716800 bytes and gives
    // 700KB. 700000 and 1457664 are not whole KB. 1 << 50 is a whole 1073741824MB, too long to
    // demand word for word, so such sizes just have to fit.
    const Case cases[] = {
        {0, "ｻｲｽﾞ指定"},
        {25 * 1024 * 1024, "ｻｲｽﾞ指定 (25MB)"},
        {1536LL * 1024 * 1024, "ｻｲｽﾞ指定 (1536MB)"},
        {4095LL * 1024 * 1024, "ｻｲｽﾞ指定 (4095MB)"},
        {700 * 1024, "ｻｲｽﾞ指定 (700KB)"},
        {700000, nullptr},
        {1457664, nullptr},
        {(std::int64_t{1} << 32) - 1, nullptr},
        {(std::int64_t{1} << 50) - 1, nullptr},
        {std::int64_t{1} << 50, nullptr},
        {1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_nBytes);
        // The dialog is opened anew for each size, so that the entry is built from this value.
        m_options.m_nCustomSize = c.m_nBytes;
        Open();
        QComboBox* list = SizeList();
        const QString text = list->itemText(kCustomSizeIndex);
        if (c.m_pszText != nullptr) {
            EXPECT_EQ(text, c.m_pszText);
        } else {
            EXPECT_TRUE(text.startsWith("ｻｲｽﾞ指定 (")) << test::Utf8(text);
        }
        list->setCurrentIndex(kCustomSizeIndex);
        // Describes the list to the style as it is drawn with this entry selected, to learn the
        // room the text gets.
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = false;
        option.currentText = text;
        // The part of the list left for the text, without frame and arrow; the text's width in the
        // list's own font must not exceed it.
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, list);
        EXPECT_LE(QFontMetrics(list->font()).horizontalAdvance(text), field.width())
            << test::Utf8(text);
        m_dlg.reset();
    }
}

// After every box of a job, the progress window is the active window again with the focus on
// its ｷｬﾝｾﾙ: Esc and Enter reach it, not the disabled dialog behind it.
TEST_F(MainDlgTest, TheProgressWindowIsActiveAgainAfterEveryBox) {
    Open();
    CProgressDlg& progress = m_dlg->m_progressDlg;
    // Opened by hand, without a job, so that the test can call Ask itself and look at the windows
    // between two questions.
    ASSERT_TRUE(progress.OpenProgress());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&progress));
    // A question, the button the user clicks on it and the code Ask must return for that button.
    struct Case {
        Question m_question;
        QMessageBox::StandardButton m_button;
        int m_nAnswer;
    };
    const Case cases[] = {
        {{QuestionKind::Stop, kTextAbortQuestion, "確認", MB_YESNO | MB_ICONQUESTION, {}},
         QMessageBox::No,
         IDNO},
        {{QuestionKind::RetryAfterError,
          "ﾃﾞｨｽｸの空き容量が不足しています。",
          "ｴﾗｰ",
          MB_RETRYCANCEL | MB_ICONHAND,
          {}},
         QMessageBox::Retry,
         IDRETRY},
        {{QuestionKind::Overwrite, "上書きしますか？", "確認", MB_YESNO | MB_ICONQUESTION, {}},
         QMessageBox::Yes,
         IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_question.m_strText);
        // Each question is asked twice, since one key is tried after each box.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            // Arranged before Ask, which returns only when the box has been answered.
            test::WhenModal([&](QWidget* window) {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr);
                QTest::mouseClick(box->button(c.m_button), Qt::LeftButton);
            });
            EXPECT_EQ(m_dlg->Ask(c.m_question), c.m_nAnswer);
            // The window system hands the activation back some time after the box has closed, so
            // this waits for it, for two seconds at most.
            EXPECT_TRUE(QTest::qWaitFor([&] { return progress.isActiveWindow(); }, 2000));
            EXPECT_EQ(QApplication::activeWindow(), &progress);
            // Enter reaches Cancel just when that button has the focus; an active window alone
            // would be enough for Esc but not for Enter.
            EXPECT_EQ(QApplication::focusWidget(), FindControl<QPushButton>(&progress, IDCANCEL));
            ASSERT_NE(QApplication::activeWindow(), nullptr);
            // The key goes to whatever window is active and not to the progress window by name, so
            // a wrong active window would show as a missing cancel flag.
            test::PressKey(*QApplication::activeWindow(), key);
            EXPECT_TRUE(progress.TakeCancelFlag()) << key;
        }
    }
    // The save chooser of a batch file likewise.
    test::WhenModal([](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
    SaveFileRequest request;
    request.m_strFolder = m_dir.Path();
    EXPECT_FALSE(m_dlg->ChooseSaveFile(request).has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress.isActiveWindow(); }, 2000));
    test::PressKey(*QApplication::activeWindow(), Qt::Key_Escape);
    EXPECT_TRUE(progress.TakeCancelFlag());
    // No job is running that would close the window, so the test does it.
    progress.DestroyWindow();
}

// A file a little larger than two floppies of 1.44MB, split with headers.
class MainDlgJobTest : public MainDlgTest {
  protected:
    std::string m_strSource;
    std::string m_strPieces;
    std::string m_bytes;

    void SetUp() override {
        // The base comes first: it sets the configuration folder that the dialog will use.
        MainDlgTest::SetUp();
        test::MakeDir(m_dir / "src");
        m_strPieces = m_dir / "pieces";
        test::MakeDir(m_strPieces);
        m_strSource = m_dir / "src/setup.exe";
        // 2 * 1457664 + 5000 is 2920328 bytes, which gives two full pieces and a short third.
        // Piece(3) on the disk therefore tells whether a split ran to its end.
        m_bytes = test::PatternBytes(2 * 1457664 + 5000, 7);
        test::WriteFileBytes(m_strSource, m_bytes);
    }

    // Two zeros are fixed in the name, so n must be a single digit: 2 gives setup002.VRN.
    std::string Piece(int n) const { return m_strPieces + "/setup00" + std::to_string(n) + ".VRN"; }
};

TEST_F(MainDlgJobTest, WholeSplitFromTheStartButton) {
    m_options = AppOptions{0, 1, 0};  // headers, no batch file
    // With the second piece in the way, one overwrite question comes up in the course of the job.
    test::WriteFileBytes(Piece(2), "stale");
    Open(0, 1, m_strSource, m_strPieces);
    BoxScript boxes;
    boxes
        .Then([this](const Box& box) {
            EXPECT_EQ(box.m_strText, OverwriteQuestionText(Piece(2)));
            ExpectJobWindows();
            return int(IDYES);
        })
        .Then([this](const Box&) {
            // The engine closes the progress window before its completion message.
            EXPECT_FALSE(m_dlg->m_progressDlg.isVisible());
            return int(IDOK);
        });
    // Comes back when the job is over, so the checks below see its final state.
    Click(IDC_MAIN_START);
    EXPECT_TRUE(boxes.Done());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].m_strText, "ファイルの分割が終了しました。");
    EXPECT_EQ(boxes.Boxes()[1].m_strCaption, "情報");
    ExpectIdle();
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(test::Exists(Piece(n))) << n;
    }
    // The header counts towards the piece: the file as a whole is as large as the size chosen.
    EXPECT_EQ(std::filesystem::file_size(Piece(1)), 1457664u);
    // The launcher adds nothing to the histories.
    EXPECT_EQ(FileCombo()->count(), 0);
}

// A large job in small pieces: every chunk is a third of a percent point of the file, yet the
// real progress window ends the job at the whole bar.
TEST_F(MainDlgJobTest, ProgressBarOfALargeJobReachesTheEnd) {
    m_options = AppOptions{0, 0, 0};  // no headers, no batch file
    const std::string strBig = m_dir / "src/big.bin";
    test::WriteFileBytes(strBig, "");
    // Extends the empty file to 40 MB without writing data; it reads back as zeros.
    ASSERT_EQ(::truncate(strBig.c_str(), 40 * 1024 * 1024), 0);
    Open(0, 3, strBig, m_strPieces);
    std::vector<int> values;
    // Connected before the click, so that no step of the bar is missed.
    QObject::connect(FindControl<QProgressBar>(&m_dlg->m_progressDlg, IDC_PROGRESS_BAR),
                     &QProgressBar::valueChanged,
                     [&values](int nValue) { values.push_back(nValue); });
    QString strPercent;
    BoxScript boxes;
    boxes.Then([&](const Box&) {
        // The label keeps its last text after the progress window has closed, so it can still be
        // read while the completion message is up.
        strPercent = FindControl<QLabel>(&m_dlg->m_progressDlg, IDC_PROGRESS_PERCENT)->text();
        return int(IDOK);
    });
    Click(IDC_MAIN_START);
    ASSERT_TRUE(boxes.Done());
    EXPECT_EQ(boxes.Boxes()[0].m_strText, "ファイルの分割が終了しました。");
    ASSERT_FALSE(values.empty());
    // Qt sends valueChanged for a real change only, so in a list that never goes back the values
    // all differ, and the 50 asked for below are 50 different percentages.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_GE(values.size(), 50u);  // moved all the way, one point after another
    EXPECT_EQ(values.back(), 100);
    EXPECT_EQ(strPercent, "100%");
}

// Enter in the source box starts the job without leaving the box: its text is not added to
// the history, also while the job's window disables the dialog.
TEST_F(MainDlgJobTest, EnterInTheBoxStartsTheJobWithoutAddingTheText) {
    m_options = AppOptions{0, 1, 0};
    // The source is left empty here and typed below, because a text counts for the history by how
    // its box is left.
    Open(0, 1, "", m_strPieces);
    FileCombo()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(FileCombo(), QString::fromStdString(m_strSource));
    BoxScript boxes;
    // Checked here while the completion message is open, and again once the dialog has the
    // keyboard back.
    boxes.Then([this](const Box&) {
        EXPECT_EQ(FileCombo()->count(), 0);
        return int(IDOK);
    });
    QTest::keyClick(FileCombo(), Qt::Key_Return);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"ファイルの分割が終了しました。"});
    EXPECT_TRUE(test::Exists(Piece(3)));
    EXPECT_EQ(FileCombo()->count(), 0);
    EXPECT_EQ(FileCombo()->currentText().toStdString(), m_strSource);
    // The keyboard is back in the box.
    EXPECT_EQ(m_dlg->focusWidget(), FileCombo());
}

// Ways of leaving the source box once a text has been typed in it.
enum class LeaveBy { StartKey, StartClick, SplitKey, MergeKey, SettingsKey, SettingsClick };

// A way of leaving the box, with the name its test case gets.
struct LeaveCase {
    const char* m_pszName;
    LeaveBy m_by;
};

class MainDlgLeaveBoxTest : public MainDlgJobTest,
                            public ::testing::WithParamInterface<LeaveCase> {};

// Every way of leaving the box adds its text to the history, also the ones that start the job
// or open the settings at once; only Enter inside the box does not (tested above). A mnemonic
// acts before the next key: nothing here waits for it.
TEST_P(MainDlgLeaveBoxTest, AddsTheTypedTextAndActsAtOnce) {
    const LeaveBy by = GetParam().m_by;
    const bool bJob = by == LeaveBy::StartKey || by == LeaveBy::StartClick;
    const bool bSettings = by == LeaveBy::SettingsKey || by == LeaveBy::SettingsClick;
    m_options = AppOptions{0, 1, 0};
    Open(0, 1, "", m_strPieces);
    FileCombo()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(FileCombo(), QString::fromStdString(m_strSource));
    BoxScript boxes;
    // A job ends with one completion message. The other ways show no message box, so they get no
    // script.
    if (bJob) {
        boxes.Then(IDOK);
    }
    bool bSettingsShown = false;
    if (bSettings) {
        // The settings dialog waits for the user inside the key press or click that opens it, so
        // its handler is arranged first; it notes the title and cancels.
        test::WhenModal([&](QWidget* window) {
            bSettingsShown = window->windowTitle() == "設定";
            static_cast<QDialog*>(window)->reject();
        });
    }
    switch (by) {
        case LeaveBy::StartKey:
            test::PressKey(*m_dlg, Qt::Key_T, Qt::AltModifier);
            break;
        case LeaveBy::StartClick:
            Click(IDC_MAIN_START);
            break;
        // Split mode is already on, so this changes no mode; the key still takes the focus out of
        // the box, and that adds the text.
        case LeaveBy::SplitKey:
            test::PressKey(*m_dlg, Qt::Key_S, Qt::AltModifier);
            break;
        case LeaveBy::MergeKey:
            test::PressKey(*m_dlg, Qt::Key_M, Qt::AltModifier);
            break;
        case LeaveBy::SettingsKey:
            test::PressKey(*m_dlg, Qt::Key_O, Qt::AltModifier);
            break;
        case LeaveBy::SettingsClick:
            Click(IDC_MAIN_OPTIONS);
            break;
    }
    if (bJob) {
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"ファイルの分割が終了しました。"});
        EXPECT_TRUE(test::Exists(Piece(3)));
        ExpectIdle();
    }
    // Holds in both directions: the settings came up when asked for, and did not for the other
    // ways.
    EXPECT_EQ(bSettingsShown, bSettings);
    // MergeKey is the one way that switches to merge mode; all the others leave the dialog in
    // split mode.
    ExpectMode(by == LeaveBy::MergeKey);
    ASSERT_EQ(FileCombo()->count(), 1);
    EXPECT_EQ(FileCombo()->itemText(0).toStdString(), m_strSource);
    EXPECT_EQ(FileCombo()->currentText().toStdString(), m_strSource);
    EXPECT_EQ(FolderCombo()->count(), 0);  // never entered
}

INSTANTIATE_TEST_SUITE_P(Table, MainDlgLeaveBoxTest,
                         ::testing::Values(LeaveCase{"StartKey", LeaveBy::StartKey},
                                           LeaveCase{"StartClick", LeaveBy::StartClick},
                                           LeaveCase{"SplitKey", LeaveBy::SplitKey},
                                           LeaveCase{"MergeKey", LeaveBy::MergeKey},
                                           LeaveCase{"SettingsKey", LeaveBy::SettingsKey},
                                           LeaveCase{"SettingsClick", LeaveBy::SettingsClick}),
                         [](const auto& testInfo) {
                             // The table's name becomes part of the test's name; Google Test wants
                             // it unique and made of letters, digits and underscores.
                             return std::string(testInfo.param.m_pszName);
                         });

// Keys typed quickly after Alt+M, with no pause: Tab already finds the merge mode (the size
// list disabled) and leads to the source box, where the text lands; nothing changes later.
TEST_F(MainDlgTest, TypingRightAfterTheMergeKeyFindsTheMergeMode) {
    Open(0, 1);
    ASSERT_EQ(QApplication::focusWidget(), SizeList());
    const QString typed = QStringLiteral("/media/usb/setup001.VRN");
    test::PressKey(*m_dlg, Qt::Key_M, Qt::AltModifier);
    test::PressKey(*m_dlg, Qt::Key_Tab);
    for (const QChar letter : typed) {
        // The focused widget is looked up for each letter, as a real keyboard would find it. If
        // the focus were in the wrong place or moved while typing, letters would be missing from
        // the box.
        QTest::keyClick(QApplication::focusWidget(), char(letter.unicode()));
    }
    // Run twice, at once and after a pause, so that a late effect of Alt+M, such as a second
    // switch or a lost text, would be noticed.
    const auto expectTyped = [&] {
        ExpectMode(true);
        EXPECT_EQ(FileCombo()->currentText(), typed);
        EXPECT_EQ(SizeList()->currentIndex(), 1);
        EXPECT_EQ(FileCombo()->count(), 0);  // the box has not been left
    };
    expectTyped();
    QTest::qWait(250);  // longer than any animated click
    expectTyped();
}

// Whatever escapes an engine is reported in a message box of the dialog, and the dialog is
// the user's again: enabled, the progress window gone, Start working.
TEST_F(MainDlgJobTest, AFailureThatEscapesTheEngineIsShownAndTheDialogIsEnabled) {
    m_options = AppOptions{0, 1, 0};
    test::WriteFileBytes(Piece(1), "stale");
    Open(0, 1, m_strSource, m_strPieces);
    BoxScript boxes;
    boxes
        .Then([this](const Box&) -> int {
            ExpectJobWindows();
            // The exception leaves the answer to the overwrite question in the middle of the job,
            // and plays the part of any failure the engine does not turn into a message itself.
            throw std::runtime_error("medium gone");
        })
        .Then([this](const Box&) {
            // The dialog must be usable again by the time the error is shown, not just after it
            // has been closed.
            ExpectIdle();
            return int(IDOK);
        });
    Click(IDC_MAIN_START);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_NE(boxes.Boxes()[1].m_strText.find("medium gone"), std::string::npos);
    EXPECT_EQ(boxes.Boxes()[1].m_strCaption, "ｴﾗｰ");
    EXPECT_EQ(boxes.Boxes()[1].m_nStyle, unsigned(MB_OK | MB_ICONHAND));
    ExpectIdle();

    BoxScript again;
    // The old first piece is still there, so the second run asks about it again: Yes to overwrite
    // it, then OK for the completion message.
    again.Then(IDYES).Then(IDOK);
    Click(IDC_MAIN_START);
    EXPECT_EQ(again.Texts().back(), "ファイルの分割が終了しました。");
    ExpectIdle();
}

// Without hooks: the real message boxes of a running job take the user's answer although
// the main dialog that owns them is disabled.
TEST_F(MainDlgJobTest, RealMessageBoxesOfAJobCanBeAnswered) {
    m_options = AppOptions{0, 1, 0};
    test::WriteFileBytes(Piece(1), "stale");
    Open(0, 1, m_strSource, m_strPieces);
    std::vector<QString> texts;
    // Makes a handler that notes the box's text and clicks the given button. The button is copied
    // into the handler, because the handler runs after this call has returned; texts is taken by
    // reference and lives as long as the test.
    const auto answer = [&](QMessageBox::StandardButton button) {
        return [&, button](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            texts.push_back(box->text());
            EXPECT_TRUE(box->isEnabled());
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        };
    };
    test::WhenModal([&](QWidget* window) {
        EXPECT_FALSE(m_dlg->isEnabled());
        EXPECT_EQ(window->windowTitle(), "確認");
        answer(QMessageBox::Yes)(window);
        // Arranged after the first box has been answered, so that it waits for the completion
        // message and not for the overwrite question.
        test::WhenModal(answer(QMessageBox::Ok));
    });
    Click(IDC_MAIN_START);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].toStdString(), OverwriteQuestionText(Piece(1)));
    EXPECT_EQ(texts[1], "ファイルの分割が終了しました。");
    ExpectIdle();
    EXPECT_TRUE(test::Exists(Piece(3)));
}

TEST_F(MainDlgJobTest, WholeMergeFromTheStartButtonAsksForAMissingPiece) {
    m_options = AppOptions{0, 1, 0};
    // The pieces to merge are made by a real split in the same dialog.
    Open(0, 1, m_strSource, m_strPieces);
    BoxScript split;
    split.Then(IDOK);
    Click(IDC_MAIN_START);
    ASSERT_EQ(split.Texts(), std::vector<std::string>{"ファイルの分割が終了しました。"});

    const std::string strAway = m_dir / "away.VRN";
    // Moves the second piece out of the folder, as if its medium were not inserted.
    std::filesystem::rename(Piece(2), strAway);
    test::MakeDir(m_dir / "merged");
    // The mode is switched before the fields are filled, because the switch exchanges the fields
    // with the dialog's members.
    Click(IDC_MAIN_MERGE);
    FileCombo()->setEditText(QString::fromStdString(Piece(1)));
    FolderCombo()->setEditText(QString::fromStdString(m_dir / "merged"));
    BoxScript merge;
    merge
        .Then([&](const Box& box) {
            EXPECT_EQ(box.m_strText, MediumQuestionText(Piece(2)));
            ExpectJobWindows();
            // The piece is put back before the answer, like a user who inserts the medium and then
            // presses OK; the merge looks again and goes on from there.
            std::filesystem::rename(strAway, Piece(2));
            return int(IDOK);
        })
        .Then(IDOK);
    Click(IDC_MAIN_START);
    ASSERT_EQ(merge.Boxes().size(), 2u);
    EXPECT_EQ(merge.Boxes()[1].m_strText, "ファイルの結合が終了しました。");
    ExpectIdle();
    // The merged file has its old name and the very bytes of the source.
    EXPECT_EQ(test::ReadFileBytes(m_dir / "merged/setup.exe"), m_bytes);
}

TEST_F(MainDlgJobTest, BatchFileFromTheSaveChooserDrivesAMerge) {
    m_options = AppOptions{1, 0, 0};  // batch file, no headers
    Open(0, 1, m_strSource, m_strPieces);
    std::vector<SaveFileRequest> requests;
    // Takes the place of the save chooser and picks a name in other letter case than the one
    // offered, so that the check below sees whether the chosen name is used.
    SetSaveFileHook([&](const SaveFileRequest& request) {
        requests.push_back(request);
        const std::string strPath = m_strPieces + "/MERGE.BAT";
        return std::optional<SaveFileChoice>(SaveFileChoice{strPath, "MERGE.BAT"});
    });
    BoxScript split;
    split.Then(IDOK);
    Click(IDC_MAIN_START);
    ASSERT_EQ(split.Texts(), std::vector<std::string>{"ファイルの分割が終了しました。"});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_strFileName, "Merge.bat");
    EXPECT_EQ(requests[0].m_strFolder, m_strPieces);
    ASSERT_TRUE(test::Exists(m_strPieces + "/MERGE.BAT"));

    test::MakeDir(m_dir / "merged");
    Click(IDC_MAIN_MERGE);
    // The batch file is given as the source in place of the first piece, and the merge must find
    // the pieces through it.
    FileCombo()->setEditText(QString::fromStdString(m_strPieces + "/MERGE.BAT"));
    FolderCombo()->setEditText(QString::fromStdString(m_dir / "merged"));
    BoxScript merge;
    merge.Then(IDOK);
    Click(IDC_MAIN_START);
    EXPECT_EQ(merge.Texts(), std::vector<std::string>{"ファイルの結合が終了しました。"});
    EXPECT_EQ(test::ReadFileBytes(m_dir / "merged/setup.exe"), m_bytes);
    ExpectIdle();
}

// Cancel pressed on the progress window while a question of the job is open; the copier
// asks before it stops.
TEST_F(MainDlgJobTest, CancelOnTheProgressWindowAnsweredNoAndYes) {
    for (const bool bStop : {false, true}) {
        SCOPED_TRACE(bStop ? "Yes" : "No");
        m_options = AppOptions{0, 1, 0};
        // Brings up the overwrite question, the moment at which Cancel is clicked.
        test::WriteFileBytes(Piece(1), "stale");
        Open(0, 1, m_strSource, m_strPieces);
        BoxScript boxes;
        boxes.Then([this](const Box&) {
            ExpectJobWindows();
            QTest::mouseClick(FindControl<QPushButton>(&m_dlg->m_progressDlg, IDCANCEL),
                              Qt::LeftButton);
            EXPECT_TRUE(m_dlg->m_progressDlg.isVisible());  // Cancel only asks
            // Yes here means overwrite and go on. The Cancel clicked meanwhile is remembered, and
            // the stop question follows as a box of its own.
            return int(IDYES);
        });
        boxes.Then([this, bStop](const Box& box) {
            EXPECT_EQ(box.m_strText, kTextAbortQuestion);
            EXPECT_EQ(box.m_strCaption, "確認");
            ExpectJobWindows();
            return bStop ? int(IDYES) : int(IDNO);
        });
        // After No the job runs on to its completion message. After Yes no further box may come,
        // and one that did would be reported as unexpected.
        if (!bStop) {
            boxes.Then(IDOK);
        }
        Click(IDC_MAIN_START);
        EXPECT_TRUE(boxes.Done());
        ExpectIdle();
        // The third piece is written last, so it exists just when the job was not stopped.
        EXPECT_EQ(test::Exists(Piece(3)), !bStop);
        if (!bStop) {
            EXPECT_EQ(boxes.Texts().back(), "ファイルの分割が終了しました。");
        }
        m_dlg.reset();
        // Clears the folder, so that the next round meets the stale first piece alone. Removing a
        // piece that was never written is no error.
        for (int n = 1; n <= 3; ++n) {
            std::filesystem::remove(Piece(n));
        }
    }
}

// The choosers themselves, as the user meets them.
class ChooserTest : public ::testing::Test {
  protected:
    test::TempDir m_dir;

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_dir.Path()));
        // The names mix upper and lower case, so that a filter that minds the letter case would
        // miss some of them.
        for (const char* pszName :
             {"MERGE.BAT", "join.bat", "setup001.VRN", "setup.001", "notes.txt"}) {
            test::WriteFileBytes(m_dir / pszName, "x");
        }
    }

    // The names the chooser lists once its folder has been read and filtered; waits a while
    // for the expected names.
    static QStringList Listed(CFileChooserDialog& dialog, const std::string& strFolder,
                              const QStringList& expected) {
        // The model that Qt's own file dialog keeps inside it; a native dialog has no list to read
        // this way.
        auto* model = dialog.findChild<QFileSystemModel*>();
        EXPECT_NE(model, nullptr);
        if (model == nullptr) {
            return {};
        }
        const QModelIndex root = model->index(QString::fromStdString(strFolder));
        QStringList names;
        const auto read = [&] {
            names.clear();
            for (int i = 0; i < model->rowCount(root); ++i) {
                names << model->fileName(model->index(i, 0, root));
            }
            // Sorted by character code, which puts capitals first: "MERGE.BAT" comes before
            // "join.bat", and the expected lists must be written in that order.
            names.sort();
            return names == expected;
        };
        // The model reads the folder in the background. When the names match, a short wait and a
        // second reading catch any that arrive late; after three seconds without a match the last
        // reading is returned, for the caller's comparison to show.
        if (QTest::qWaitFor(read, 3000)) {
            QTest::qWait(50);  // nothing else arrives
            read();
        }
        return names;
    }
};

TEST_F(ChooserTest, OpenChooserShowsTheFiltersAndMatchesAnyLetterCase) {
    OpenFileRequest request;
    request.m_strTitle = "結合ﾌｧｲﾙ選択";
    request.m_strFileName = "*.vrn;*.001";
    request.m_strFolder = m_dir.Path();
    // Each filter is the text shown to the user and the patterns it stands for, separated by
    // semicolons.
    request.m_filters = {{"Morvella ﾌｧｲﾙ (*.vrn;*.001)", "*.vrn;*.001"},
                         {"ﾊﾞｯﾁ ﾌｧｲﾙ (*.bat)", "*.bat"}};
    const auto dialog = MakeOpenFileDialog(nullptr, request);
    EXPECT_EQ(dialog->windowTitle(), "結合ﾌｧｲﾙ選択");
    EXPECT_EQ(dialog->FileNameText(), "*.vrn;*.001");
    EXPECT_EQ(dialog->FilterDescriptions(),
              (QStringList{"Morvella ﾌｧｲﾙ (*.vrn;*.001)", "ﾊﾞｯﾁ ﾌｧｲﾙ (*.bat)"}));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    dialog->show();
    EXPECT_EQ(Listed(*dialog, m_dir.Path(), QStringList{"setup.001", "setup001.VRN"}),
              (QStringList{"setup.001", "setup001.VRN"}));
    // "*.bat" must list MERGE.BAT as well, which it would not if the letter case counted.
    dialog->selectNameFilter(dialog->nameFilters()[1]);
    EXPECT_EQ(Listed(*dialog, m_dir.Path(), QStringList{"MERGE.BAT", "join.bat"}),
              (QStringList{"MERGE.BAT", "join.bat"}));

    // A wildcard typed into the name field filters the list; it is never taken as a name.
    bool bChosen = false;
    QObject::connect(dialog.get(), &QFileDialog::filesSelected, [&] { bChosen = true; });
    dialog->SetFileNameText("*.TXT");
    // Called by name, because QFileDialog keeps accept() protected; it does what the dialog's Open
    // button does.
    QMetaObject::invokeMethod(dialog.get(), "accept");
    EXPECT_FALSE(bChosen);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Listed(*dialog, m_dir.Path(), QStringList{"notes.txt"}), (QStringList{"notes.txt"}));
}

TEST_F(ChooserTest, SaveChooserOpensInTheFolderWithMergeBat) {
    SaveFileRequest request;
    request.m_strFolder = m_dir.Path();
    request.m_filters = {{"ﾊﾞｯﾁﾌｧｲﾙ (*.bat)", "*.bat"}, {"すべてのﾌｧｲﾙ (*.*)", "*.*"}};
    // The request names no file and no title, so the name Merge.bat and Qt's own title "Save As"
    // checked below are the defaults.
    const auto dialog = MakeSaveFileDialog(nullptr, request);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->windowTitle(), QFileDialog::tr("Save As"));
    EXPECT_EQ(dialog->FileNameText(), "Merge.bat");
    EXPECT_EQ(dialog->defaultSuffix(), "bat");
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
              QDir(QString::fromStdString(m_dir.Path())).canonicalPath());
    EXPECT_EQ(dialog->FilterDescriptions(),
              (QStringList{"ﾊﾞｯﾁﾌｧｲﾙ (*.bat)", "すべてのﾌｧｲﾙ (*.*)"}));
    // Qt's question before an existing file is replaced stays switched on.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    dialog->show();
    EXPECT_EQ(Listed(*dialog, m_dir.Path(), QStringList{"MERGE.BAT", "join.bat"}),
              (QStringList{"MERGE.BAT", "join.bat"}));
    // A bare name gets the extension.
    dialog->SetFileNameText("together");
    // selectedFiles applies the default suffix: "together" becomes "together.bat" in the chooser's
    // folder.
    EXPECT_EQ(dialog->selectedFiles().value(0), QDir(dialog->directory()).filePath("together.bat"));
}

TEST_F(ChooserTest, FolderChooserTakesFoldersOnly) {
    const auto dialog =
        MakeFolderDialog(nullptr, FolderRequest{"ﾌｧｲﾙの分割先を選択してください。", ""});
    EXPECT_EQ(dialog->windowTitle(), "ﾌｧｲﾙの分割先を選択してください。");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    // The root keeps its slash, which is the whole of its name; other folders lose a trailing one.
    EXPECT_EQ(NormalizeChosenFolder("/"), "/");
    EXPECT_EQ(NormalizeChosenFolder("/media/usb/"), "/media/usb");
}

}  // namespace
}  // namespace vrn::ui
