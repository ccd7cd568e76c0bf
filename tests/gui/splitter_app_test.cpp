/*
 * Runs CSplitterApp from its arguments to its exit against a profile in a temporary folder, then
 * checks what the dialogs showed and what the profile holds. A test prepares the profile, builds
 * the app and tells WhenModal what to do with the next modal window; this has to come before
 * app.Run(), which returns once the dialogs are closed. RunWithMainDialog wraps these steps for
 * the main dialog, while the help tests nest WhenModal calls to handle a second window. Message
 * boxes are recorded by a hook during the run, and the teardown fails the test if one was asked
 * for.
 */
#include "ui/splitter_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "res/dialog_templates.h"
#include "support/folder_events.h"
#include "support/temp_dir.h"
#include "ui/dialog_builder.h"
#include "ui/main_dlg.h"
#include "ui/test_hooks.h"

namespace vrn::ui {
namespace {

// File=2 and Header=0 differ from the defaults 0 and 1, so a test can tell options that were read
// from options that were left at their defaults.
constexpr char kProfileText[] =
    "[Option]\nFile=2\nHeader=0\nMakeBatch=1\n[File History]\nHist0=/home/u/a.dat\n";

class SplitterAppTest : public ::testing::Test {
  protected:
    // Must stay declared before m_strProfile, whose initialiser uses it: members are initialised
    // in the order of their declaration.
    test::TempDir m_dir;
    std::string m_strProfile = m_dir / "VRN.INI";
    std::vector<std::string> m_boxes;

    void SetUp() override {
        // An app built without a profile path takes its folder from this variable, so it is
        // pointed at the temporary folder and not at the user's own configuration.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_dir.Path()));
        // No run may show a message box: a profile problem is never the user's to click.
        SetMessageBoxHook([this](const std::string& strText, const std::string&, unsigned) {
            // The box is only recorded here and answered with OK, so the run goes on to its end;
            // the failure is reported in TearDown.
            m_boxes.push_back(strText);
            return int(IDOK);
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must not stay installed once the fixture is gone.
        TakeMessageBoxHook();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    }

    // Runs the program; the action gets the main dialog when it opens and the dialog is then
    // closed with Esc. FALSE when the main dialog never opened.
    bool RunWithMainDialog(CSplitterApp& app, std::function<void(CMainDlg&)> action) {
        bool bOpened = false;
        // The callback refers to bOpened and action by reference; both are still alive when it
        // runs, because Run() is called from this same function.
        test::WhenModal([&](QWidget* window) {
            auto* dlg = dynamic_cast<CMainDlg*>(window);
            // Another window is reported and closed, since Run() would otherwise wait for it.
            // bOpened then stays false and the caller's own check fails too.
            if (dlg == nullptr) {
                ADD_FAILURE() << "not the main dialog: " << window->windowTitle().toStdString();
                window->close();
                return;
            }
            bOpened = true;
            action(*dlg);
            // Esc comes after the action, so an action has to leave the dialog open and close any
            // window it opened itself.
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        EXPECT_EQ(app.Run(), 0);
        return bOpened;
    }
};

TEST_F(SplitterAppTest, CommandLineValuesLandInTheDialog) {
    // One argument of each kind: the mode, a size by its index (-3 selects entry 3), a file with a
    // blank in its name, a folder, and one argument too many, which has to be dropped.
    CSplitterApp app({"-m", "-3", "/home/u/My Files/big.dat", "/media/usb/", "ignored"},
                     m_strProfile);
    const bool bOpened = RunWithMainDialog(app, [](CMainDlg& dlg) {
        EXPECT_TRUE(FindControl<QAbstractButton>(&dlg, IDC_MAIN_MERGE)->isChecked());
        auto* size = FindControl<QComboBox>(&dlg, IDC_MAIN_SIZE);
        EXPECT_EQ(size->currentIndex(), 3);
        // Merge mode disables the size box, yet the index from the command line is still set in
        // it.
        EXPECT_FALSE(size->isEnabled());
        EXPECT_EQ(FindControl<QComboBox>(&dlg, IDC_MAIN_FILE)->currentText(),
                  "/home/u/My Files/big.dat");
        EXPECT_EQ(FindControl<QComboBox>(&dlg, IDC_MAIN_FOLDER)->currentText(), "/media/usb/");
        EXPECT_FALSE(dlg.m_progressDlg.isVisible());  // nothing runs before Start
    });
    EXPECT_TRUE(bOpened);
}

// As a file manager starts it: the file alone. A piece with a header opens merge mode.
TEST_F(SplitterAppTest, APieceFromTheFileManagerOpensMergeAndAnyOtherFileSplit) {
    const std::string piece = m_dir / "setup.001";
    const std::string other = m_dir / "setup.exe";
    // The length is given because the bytes contain NULs: without it the string would end after
    // the first six of the 13 bytes and the header would be cut short.
    test::WriteFileBytes(piece, std::string("<VrN>\x01\0\0\0\x01\0\0\0", 13));
    test::WriteFileBytes(other, "MZ");
    for (const auto& [file, nCheckedId] :
         {std::pair{piece, IDC_MAIN_MERGE}, std::pair{other, IDC_MAIN_SPLIT}}) {
        // Both rounds use one profile path, so the second start finds what the first one left
        // there. The mode must still follow the file that is given.
        CSplitterApp app({file}, m_strProfile);
        EXPECT_TRUE(RunWithMainDialog(app, [&](CMainDlg& dlg) {
            EXPECT_TRUE(FindControl<QAbstractButton>(&dlg, nCheckedId)->isChecked()) << file;
            EXPECT_EQ(FindControl<QComboBox>(&dlg, IDC_MAIN_FILE)->currentText().toStdString(),
                      file);
        }));
    }
}

TEST_F(SplitterAppTest, NoArgumentsOpenSplitWithAutomaticSizeAndEmptyFields) {
    CSplitterApp app({}, m_strProfile);
    EXPECT_TRUE(RunWithMainDialog(app, [](CMainDlg& dlg) {
        EXPECT_TRUE(FindControl<QAbstractButton>(&dlg, IDC_MAIN_SPLIT)->isChecked());
        EXPECT_EQ(FindControl<QComboBox>(&dlg, IDC_MAIN_SIZE)->currentIndex(), 0);
        EXPECT_EQ(FindControl<QComboBox>(&dlg, IDC_MAIN_FILE)->currentText(), "");
        EXPECT_EQ(FindControl<QComboBox>(&dlg, IDC_MAIN_FOLDER)->currentText(), "");
    }));
}

// The ways out of the command help dialog that end the program.
enum class HelpExit { ExitButton, Escape, CloseBox };

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one of SplitterAppTest.
class SplitterAppHelpTest : public SplitterAppTest,
                            public ::testing::WithParamInterface<HelpExit> {};

TEST_P(SplitterAppHelpTest, EndingFromTheHelpLeavesTheProfileByteForByte) {
    test::WriteFileBytes(m_strProfile, kProfileText);
    // The mode and file after /h would be enough for a normal start, so the test shows that
    // leaving the help drops them.
    CSplitterApp app({"/h", "/M", "/home/u/a.001"}, m_strProfile);
    QString title;
    int nModals = 0;
    test::WhenModal([&](QWidget* window) {
        // Counts the help and any window that follows it; the check after Run() expects exactly 1.
        ++nModals;
        title = window->windowTitle();
        switch (GetParam()) {
            case HelpExit::ExitButton:
                QTest::mouseClick(FindControl<QAbstractButton>(window, IDCANCEL), Qt::LeftButton);
                break;
            case HelpExit::Escape:
                QTest::keyClick(window, Qt::Key_Escape);
                break;
            case HelpExit::CloseBox:
                test::PressCloseBox(*window);
                break;
        }
        // A main dialog after this would be a fault; it is counted and closed.
        test::WhenModal(
            [&](QWidget* next) {
                ++nModals;
                next->close();
            },
            500);
    });
    EXPECT_EQ(app.Run(), 0);
    // Longer than the 500 passed to the inner WhenModal, so a late main dialog is still counted
    // and the wait is over before nModals, which the callback refers to, goes out of scope.
    QTest::qWait(600);
    EXPECT_EQ(title, "ｺﾏﾝﾄﾞ説明");
    EXPECT_EQ(nModals, 1);
    // The options were not even read, so the end of the program has nothing to write back.
    EXPECT_FALSE(app.OptionsRead());
    EXPECT_EQ(test::ReadFileBytes(m_strProfile), kProfileText);
}

INSTANTIATE_TEST_SUITE_P(Exits, SplitterAppHelpTest,
                         ::testing::Values(HelpExit::ExitButton, HelpExit::Escape,
                                           HelpExit::CloseBox),
                         [](const auto& testInfo) {
                             // GoogleTest needs a unique name of letters, digits or underscores
                             // for each value. CloseBox leaves the switch, so the function returns
                             // a string on every path.
                             switch (testInfo.param) {
                                 case HelpExit::ExitButton:
                                     return std::string("ExitButton");
                                 case HelpExit::Escape:
                                     return std::string("Escape");
                                 case HelpExit::CloseBox:
                                     break;
                             }
                             return std::string("CloseBox");
                         });

TEST_F(SplitterAppTest, NormalStartFromTheHelpOpensTheMainDialogWithTheArguments) {
    test::WriteFileBytes(m_strProfile, kProfileText);
    CSplitterApp app({"/?", "/M", "/home/u/a.001", "/home/u/out"}, m_strProfile);
    bool bMain = false;
    test::WhenModal([&](QWidget* help) {
        EXPECT_EQ(help->windowTitle(), "ｺﾏﾝﾄﾞ説明");
        // Registered before the Return key is sent, because the main dialog can follow as soon as
        // the help closes.
        test::WhenModal([&](QWidget* window) {
            auto* dlg = dynamic_cast<CMainDlg*>(window);
            // A failed ASSERT leaves only this lambda, not the test. bMain then stays false, and
            // the check after Run() reports it.
            ASSERT_NE(dlg, nullptr);
            bMain = true;
            EXPECT_TRUE(FindControl<QAbstractButton>(dlg, IDC_MAIN_MERGE)->isChecked());
            EXPECT_EQ(FindControl<QComboBox>(dlg, IDC_MAIN_FILE)->currentText(), "/home/u/a.001");
            EXPECT_EQ(FindControl<QComboBox>(dlg, IDC_MAIN_FOLDER)->currentText(), "/home/u/out");
            dlg->reject();
        });
        QTest::keyClick(help, Qt::Key_Return);  // 通常起動(&E)
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(bMain);
    // 2 and 0 are the values of kProfileText, not the defaults 0 and 1, so the profile was read
    // although the help came first.
    EXPECT_EQ(app.m_options.m_nNaming, 2);
    EXPECT_EQ(app.m_options.m_bHeader, 0);
}

TEST_F(SplitterAppTest, HistoriesAndOptionsAreWrittenAtTheEnd) {
    CSplitterApp app({}, m_strProfile);
    // There is no profile file at the start, so all the values checked below were written by this
    // run: the two histories from the action and the options from their defaults.
    EXPECT_TRUE(RunWithMainDialog(app, [](CMainDlg& dlg) {
        dlg.m_fileHistory.AddToHistory("/home/u/big.dat");
        dlg.m_folderHistory.AddToHistory("/media/usb");
    }));
    const Profile& profile = app.GetProfile();
    EXPECT_EQ(profile.GetString("File History", "Hist0", ""), "/home/u/big.dat");
    EXPECT_EQ(profile.GetString("Directory History", "Hist0", ""), "/media/usb");
    EXPECT_EQ(profile.GetInt("Option", "File", -1), 0);
    EXPECT_EQ(profile.GetInt("Option", "Header", -1), 1);
    EXPECT_EQ(profile.GetInt("Option", "MakeBatch", -1), 1);
}

TEST_F(SplitterAppTest, FirstRunCreatesTheProfileInTheConfigFolder) {
    const std::string strConfig = m_dir / "fresh/config";
    // Replaces the folder set in SetUp, and has to come before the app is built, because its
    // profile path is already fixed before Run(). Neither "fresh" nor "fresh/config" exists yet.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(strConfig));
    CSplitterApp app({});
    EXPECT_EQ(app.GetProfile().Path(), strConfig + "/VRN.INI");
    EXPECT_TRUE(RunWithMainDialog(app, [](CMainDlg&) {}));
    // The action changed nothing, yet the options are written on a first run. The empty histories
    // leave no section behind.
    EXPECT_EQ(test::ReadFileBytes(strConfig + "/VRN.INI"),
              "[Option]\nFile=0\nHeader=1\nMakeBatch=1\n");
}

TEST_F(SplitterAppTest, NamingOutOfRangeShowsNoButtonAndIsKept) {
    test::WriteFileBytes(m_strProfile, "[Option]\nFile=7\n");
    CSplitterApp app({}, m_strProfile);
    // -2 means that the settings dialog or its radio group was never reached, as opposed to -1,
    // which is the expected answer for a group with no button checked.
    int nChecked = -2;
    EXPECT_TRUE(RunWithMainDialog(app, [&](CMainDlg& dlg) {
        // Registered before the click, because the click opens a modal dialog and comes back only
        // when that is closed.
        test::WhenModal([&](QWidget* settings) {
            if (QButtonGroup* group = FindRadioGroup(settings, IDC_SETTINGS_NAMING_VRN)) {
                nChecked = CheckedRadioIndex(*group);
            }
            // The settings are left by cancelling, so the 7 must survive both the dialog and the
            // write at the end.
            static_cast<QDialog*>(settings)->reject();
        });
        QTest::mouseClick(FindControl<QAbstractButton>(&dlg, IDC_MAIN_OPTIONS), Qt::LeftButton);
    }));
    EXPECT_EQ(nChecked, -1);
    EXPECT_EQ(app.m_options.m_nNaming, 7);
    EXPECT_EQ(app.GetProfile().GetInt("Option", "File", -1), 7);
}

// A start reads the profile once, however many keys it takes from it, and the end replaces it
// once for each list or option set that changed.
TEST_F(SplitterAppTest, StartReadsTheProfileOnceAndTheEndWritesOnlyWhatChanged) {
    // Three options and two lists of 20 entries make 43 keys, so a start that opened the file once
    // per key would be far from the single open expected below.
    std::string text = "[Option]\nFile=2\nHeader=0\nMakeBatch=1\n";
    for (const char* pszSection : {"File History", "Directory History"}) {
        text += "[" + std::string(pszSection) + "]\n";
        for (int i = 0; i < 20; ++i) {
            text += "Hist" + std::to_string(i) + "=/home/u/entry" + std::to_string(i) + "\n";
        }
    }
    test::WriteFileBytes(m_strProfile, text);
    // Created after the test has written the profile and before the app is built, so that the
    // counts cover the app's own accesses and not the test's.
    test::FolderEvents events(m_dir.Path());
    if (!events.Watching()) {
        GTEST_SKIP() << "no inotify watch on the temporary folder";
    }
    CSplitterApp app({}, m_strProfile);
    EXPECT_TRUE(RunWithMainDialog(app, [](CMainDlg& dlg) {
        EXPECT_EQ(FindControl<QComboBox>(&dlg, IDC_MAIN_FOLDER)->count(), 20);
        dlg.m_fileHistory.AddToHistory("/home/u/new.dat");
    }));
    EXPECT_EQ(events.Opens("VRN.INI"), 1);
    EXPECT_EQ(events.Replacements("VRN.INI"), 1);  // the file history only
    EXPECT_EQ(app.GetProfile().GetString("File History", "Hist0", ""), "/home/u/new.dat");
    // The folder list was not touched, so its last entry is still in place.
    EXPECT_EQ(app.GetProfile().GetString("Directory History", "Hist19", ""), "/home/u/entry19");
}

// A profile far larger than any the program writes is not read, and the end leaves it alone.
TEST_F(SplitterAppTest, HugeProfileGivesDefaultsAndIsNeverReplaced) {
    std::string text = kProfileText;
    // The filler alone has kMaxSize bytes, so together with the options in front of it the file is
    // over the limit. Those options come first, so the defaults checked below show that not even
    // the start of the file is used.
    text += "; " + std::string(static_cast<std::size_t>(Profile::kMaxSize), 'x') + "\n";
    test::WriteFileBytes(m_strProfile, text);
    CSplitterApp app({}, m_strProfile);
    EXPECT_TRUE(RunWithMainDialog(app, [](CMainDlg& dlg) {
        EXPECT_EQ(FindControl<QComboBox>(&dlg, IDC_MAIN_FILE)->count(), 0);
        // Gives the end of the program a change to write; without it an untouched file would prove
        // nothing.
        dlg.m_fileHistory.AddToHistory("/home/u/big.dat");
    }));
    EXPECT_EQ(app.m_options.m_nNaming, 0);
    EXPECT_EQ(app.m_options.m_bHeader, 1);
    // Compared inside EXPECT_TRUE so that a failure does not print the whole text.
    EXPECT_TRUE(test::ReadFileBytes(m_strProfile) == text);
}

// Profiles the program can neither read nor write: the defaults, and a silent end.
TEST_F(SplitterAppTest, ProfileThatCannotBeReadOrWrittenGivesDefaultsSilently) {
    test::MakeDir(m_strProfile);  // a folder where the file should be
    test::WriteFileBytes(m_dir / "plain", "x");
    // The first path is a folder itself; the second has a plain file where its folder should be,
    // so it can be neither opened nor created.
    for (const std::string& strPath : {m_strProfile, m_dir / "plain/VRN.INI"}) {
        SCOPED_TRACE(strPath);
        CSplitterApp app({}, strPath);
        EXPECT_TRUE(RunWithMainDialog(app, [&](CMainDlg& dlg) {
            EXPECT_TRUE(FindControl<QAbstractButton>(&dlg, IDC_MAIN_SPLIT)->isChecked());
            // Forces an attempt to write at the end. That it fails without a message box is
            // checked in TearDown.
            dlg.m_fileHistory.AddToHistory("/home/u/lost.dat");
        }));
        EXPECT_EQ(app.m_options.m_nNaming, 0);
        EXPECT_EQ(app.m_options.m_bHeader, 1);
        EXPECT_EQ(app.m_options.m_bMakeBatch, 1);
    }
    EXPECT_EQ(test::ReadFileBytes(m_dir / "plain"), "x");
}

}  // namespace
}  // namespace vrn::ui
