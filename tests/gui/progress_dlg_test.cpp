/*
 * Drives the progress window through its public calls and reads the result back from its labels,
 * its bar and the owner window, so the checks hold what a user would see. Each test gets a visible
 * owner and a dialog that is not yet open; OpenProgress disables the owner and DestroyWindow or
 * the destructor releases it. In between, SetPos and OffsetPos move the bar and the percentage,
 * which follow different rules past 100. Cancel is a latch: the button, Enter, Esc and the close
 * box set it, TakeCancelRequest reads and clears it, and the window stays open until the caller
 * closes it.
 */
#include "ui/progress_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <limits>
#include <memory>

#include "gui_test_support.h"
#include "res/dialog_templates.h"
#include "ui/dialog_builder.h"

namespace vrn::ui {
namespace {

using test::Utf8;

// Remembers the bar's value at its latest paint event. As an event filter it sees the event just
// before the bar draws itself. Only one value is kept, so a test has to look after each step.
class PaintedValues : public QObject {
  public:
    explicit PaintedValues(QProgressBar& bar) : m_bar(bar) { bar.installEventFilter(this); }
    int Last() const { return m_nLast; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_bar && event->type() == QEvent::Paint) {
            m_nLast = m_bar.value();
        }
        // False lets the event go on to the bar; true would swallow the paint and leave the bar
        // undrawn.
        return false;
    }

  private:
    QProgressBar& m_bar;
    // No paint seen yet; the bar runs from 0 to 100, so -1 cannot be taken for a value.
    int m_nLast = -1;
};

class ProgressDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_owner.resize(200, 100);
        m_owner.show();
    }
    std::string Percent() const {
        return Utf8(FindControl<QLabel>(&m_dlg, IDC_PROGRESS_PERCENT)->text());
    }
    std::string Status() const {
        return Utf8(FindControl<QLabel>(&m_dlg, IDC_PROGRESS_STATUS)->text());
    }
    QProgressBar* Bar() const { return FindControl<QProgressBar>(&m_dlg, IDC_PROGRESS_BAR); }
    QPushButton* CancelButton() const { return FindControl<QPushButton>(&m_dlg, IDCANCEL); }

    // Declared before the dialog because members are destroyed in reverse order: the dialog goes
    // first and can still enable a living owner.
    QWidget m_owner;
    CProgressDlg m_dlg{&m_owner};
};

TEST_F(ProgressDlgTest, OpensWithCaptionAndZeroAndDisablesTheOwner) {
    ASSERT_TRUE(m_dlg.OpenProgress());
    EXPECT_TRUE(m_dlg.isVisible());
    EXPECT_TRUE(m_dlg.IsOpen());
    EXPECT_EQ(Utf8(m_dlg.windowTitle()), "経過");
    // The opening text is spelled " 0 %", while SetPos(0) writes "0%", so the two states can be
    // told apart.
    EXPECT_EQ(Percent(), " 0 %");
    EXPECT_EQ(Bar()->minimum(), 0);
    EXPECT_EQ(Bar()->maximum(), 100);
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_FALSE(m_owner.isEnabled());
    // The progress window itself still takes input.
    EXPECT_TRUE(m_dlg.isEnabled());
    EXPECT_TRUE(CancelButton()->isEnabled());
    EXPECT_TRUE(CancelButton()->isDefault());
}

TEST_F(ProgressDlgTest, CaptionFromAGivenString) {
    CProgressDlg dlg(&m_owner, 101);
    dlg.OpenProgress();
    EXPECT_EQ(Utf8(dlg.windowTitle()), "ﾊﾞｰｼﾞｮﾝ情報(&A)...");
    dlg.DestroyWindow();
}

TEST_F(ProgressDlgTest, SetPosShowsThePercentageOfThePosition) {
    m_dlg.OpenProgress();
    struct Case {
        int m_nPos;
        const char* m_strText;
        int m_nBar;
    };
    // The bar is clamped to 0-100, but the text past 100 shows the remainder: 101 gives 1%, 250
    // gives 50% and 200 gives 0%. Exactly 100 still reads 100%, and -5 keeps its sign in the text
    // while the bar stops at 0.
    const Case cases[] = {{0, "0%", 0},     {42, "42%", 42},   {99, "99%", 99},  {100, "100%", 100},
                          {101, "1%", 100}, {250, "50%", 100}, {200, "0%", 100}, {-5, "-5%", 0}};
    int nPrevious = 0;
    for (const Case& c : cases) {
        // SetPos returns where the bar stood before, already clamped: the call after 101 gets 100,
        // not 101.
        EXPECT_EQ(m_dlg.SetPos(c.m_nPos), nPrevious) << c.m_nPos;
        EXPECT_EQ(Percent(), c.m_strText) << c.m_nPos;
        EXPECT_EQ(Bar()->value(), c.m_nBar) << c.m_nPos;
        nPrevious = c.m_nBar;
    }
}

TEST_F(ProgressDlgTest, OffsetsAddingUpToTheEndShowHundredThenStartAgain) {
    m_dlg.OpenProgress();
    m_dlg.SetPos(0);
    EXPECT_EQ(Percent(), "0%");
    for (int i = 0; i < 5; ++i) {
        // The return value is the position before the step, so five steps of 20 give 0, 20, 40, 60
        // and 80 and end on 100.
        EXPECT_EQ(m_dlg.OffsetPos(20), i * 20);
    }
    EXPECT_EQ(Percent(), "100%");
    EXPECT_EQ(Bar()->value(), 100);
    // One more step: the bar stays at its end, the percentage starts again.
    EXPECT_EQ(m_dlg.OffsetPos(7), 100);
    EXPECT_EQ(Percent(), "7%");
    EXPECT_EQ(Bar()->value(), 100);
    // Huge steps neither overflow nor leave the bar's range.
    m_dlg.SetPos(0);
    m_dlg.OffsetPos(std::numeric_limits<int>::max());
    EXPECT_EQ(Bar()->value(), 100);
    m_dlg.OffsetPos(std::numeric_limits<int>::min());
    EXPECT_EQ(Bar()->value(), 0);
}

// The bar is painted again at every value it takes, one point at a time, however narrow the
// step is beside the style's chunks; what it paints is what the percentage says.
TEST_F(ProgressDlgTest, TheBarIsPaintedAtEveryValue) {
    ASSERT_TRUE(m_dlg.OpenProgress());
    // A window that is not exposed gets no paint events, so the filter would record nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dlg));
    QProgressBar* bar = Bar();
    PaintedValues painted(*bar);
    QCoreApplication::processEvents();
    for (int nPos = 1; nPos <= 100; ++nPos) {
        // Even values are set outright and odd ones reached by a step of 1, so each OffsetPos
        // starts from what the last SetPos left, and the reverse.
        if (nPos % 2 == 0) {
            m_dlg.SetPos(nPos);
        } else {
            m_dlg.OffsetPos(1);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(painted.Last(), nPos) << Percent();
    }
    EXPECT_EQ(painted.Last(), 100);
    EXPECT_EQ(Percent(), "100%");
    // Taken while the bar is still full, to be compared with the picture of the empty bar below.
    const QImage full = bar->grab().toImage();
    m_dlg.SetPos(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(painted.Last(), 0);
    EXPECT_NE(bar->grab().toImage(), full);  // the bar shows its fill
}

TEST_F(ProgressDlgTest, StatusTextShowsAtOnce) {
    m_dlg.OpenProgress();
    m_dlg.SetStatusText("setup001.VRN を作成中");
    EXPECT_EQ(Status(), "setup001.VRN を作成中");
}

// The request is a flag and not a counter: the second press adds nothing, and the first
// TakeCancelRequest clears it.
TEST_F(ProgressDlgTest, TwoCancelPressesCountAsOneRequest) {
    m_dlg.OpenProgress();
    EXPECT_FALSE(m_dlg.TakeCancelRequest());
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(m_dlg.TakeCancelRequest());
    EXPECT_FALSE(m_dlg.TakeCancelRequest());
    EXPECT_TRUE(m_dlg.isVisible());
}

TEST_F(ProgressDlgTest, EnterAndEscOnlyRequestCancellation) {
    m_dlg.OpenProgress();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dlg));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        test::PressKey(m_dlg, key);
        // Taking the request also clears it, so the next key has to set it afresh.
        EXPECT_TRUE(m_dlg.TakeCancelRequest()) << key;
        EXPECT_TRUE(m_dlg.isVisible()) << key;
    }
}

TEST_F(ProgressDlgTest, CloseBoxOnlyRequestsCancellation) {
    m_dlg.OpenProgress();
    EXPECT_FALSE(test::PressCloseBox(m_dlg));
    EXPECT_TRUE(m_dlg.isVisible());
    EXPECT_TRUE(m_dlg.TakeCancelRequest());
    // The close box is refused and the job still counts as running, so the owner must not be
    // released yet.
    EXPECT_FALSE(m_owner.isEnabled());
}

TEST_F(ProgressDlgTest, OwnerCannotBeClosedWhileTheJobRuns) {
    m_dlg.OpenProgress();
    EXPECT_FALSE(test::PressCloseBox(m_owner));
    EXPECT_TRUE(m_owner.isVisible());
    EXPECT_FALSE(m_dlg.TakeCancelRequest());  // nor is that a Cancel press
    m_dlg.DestroyWindow();
    EXPECT_TRUE(test::PressCloseBox(m_owner));
}

TEST_F(ProgressDlgTest, WaitingEventsAreHandledBeforeAnswering) {
    m_dlg.OpenProgress();
    // A press that is still waiting in the event queue when the engine asks.
    QTimer::singleShot(0, CancelButton(), [this] { CancelButton()->click(); });
    // Nothing in the test runs the event loop between the timer and this call, so the click can
    // only arrive if TakeCancelRequest handles waiting events itself.
    EXPECT_TRUE(m_dlg.TakeCancelRequest());
    // The same with a step in between: whichever call runs the click, the request is held until it
    // is taken.
    QTimer::singleShot(0, CancelButton(), [this] { CancelButton()->click(); });
    m_dlg.OffsetPos(10);
    EXPECT_TRUE(m_dlg.TakeCancelRequest());
}

TEST_F(ProgressDlgTest, DestroyWindowEnablesTheOwnerAndClosesOnce) {
    m_dlg.OpenProgress();
    EXPECT_TRUE(m_dlg.DestroyWindow());
    EXPECT_TRUE(m_owner.isEnabled());
    EXPECT_FALSE(m_dlg.isVisible());
    EXPECT_FALSE(m_dlg.IsOpen());
    EXPECT_FALSE(m_dlg.DestroyWindow());
}

TEST_F(ProgressDlgTest, TheOwnersFocusedControlHasTheFocusAgainAfterwards) {
    auto* edit = new QLineEdit(&m_owner);
    auto* other = new QLineEdit(&m_owner);
    edit->show();
    other->show();
    m_owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_owner));
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    m_dlg.OpenProgress();
    // QWidget::focusWidget is the child the window itself remembers, even while inactive;
    // QApplication::focusWidget below needs the owner active again, hence the wait before it.
    EXPECT_NE(m_owner.focusWidget(), edit);  // a disabled window keeps no focus
    m_dlg.DestroyWindow();
    EXPECT_EQ(m_owner.focusWidget(), edit);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&m_owner));
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(ProgressDlgTest, DestroyWindowOnAClosedDialogLeavesTheOwnerAlone) {
    EXPECT_FALSE(m_dlg.DestroyWindow());
    EXPECT_TRUE(m_owner.isEnabled());
    // Disabled by someone else: a dialog that is not open has no claim on the owner and must not
    // enable it.
    m_owner.setEnabled(false);
    EXPECT_FALSE(m_dlg.DestroyWindow());
    EXPECT_FALSE(m_owner.isEnabled());
}

// The dialog gives the owner back in the state it found, so DestroyWindow enables it only if it
// was enabled at OpenProgress.
TEST_F(ProgressDlgTest, AnOwnerDisabledBeforeOpeningStaysDisabled) {
    m_owner.setEnabled(false);
    m_dlg.OpenProgress();
    EXPECT_TRUE(m_dlg.DestroyWindow());
    EXPECT_FALSE(m_owner.isEnabled());
}

TEST_F(ProgressDlgTest, ReopeningStartsFreshButKeepsAnUncollectedRequest) {
    m_dlg.OpenProgress();
    m_dlg.SetPos(60);
    m_dlg.SetStatusText("途中");
    // Not taken before the window closes. The request outlives the window and is answered after
    // reopening, so a caller that wants a clean start has to take it first.
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    m_dlg.DestroyWindow();

    ASSERT_TRUE(m_dlg.OpenProgress());
    EXPECT_EQ(Percent(), " 0 %");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_FALSE(m_owner.isEnabled());
    EXPECT_TRUE(m_dlg.TakeCancelRequest());
    m_dlg.DestroyWindow();
    EXPECT_TRUE(m_owner.isEnabled());
}

TEST_F(ProgressDlgTest, OwnerOfAChildControlIsItsWindowAndSetOwnerWorks) {
    QWidget child(&m_owner);
    CProgressDlg dlg;
    // The owner becomes the top-level window around the control; disabling just the child would
    // leave the rest of that window usable.
    dlg.SetOwner(&child);
    dlg.OpenProgress();
    EXPECT_FALSE(m_owner.isEnabled());
    dlg.DestroyWindow();
    EXPECT_TRUE(m_owner.isEnabled());

    CProgressDlg lonely;  // no owner at all
    EXPECT_TRUE(lonely.OpenProgress());
    EXPECT_TRUE(lonely.DestroyWindow());
}

TEST_F(ProgressDlgTest, DestructorClosesTheWindowAndEnablesTheOwner) {
    auto dlg = std::make_unique<CProgressDlg>(&m_owner);
    dlg->OpenProgress();
    EXPECT_FALSE(m_owner.isEnabled());
    // Ends the dialog without DestroyWindow while the owner is still alive, so the destructor
    // alone has to release it.
    dlg.reset();
    EXPECT_TRUE(m_owner.isEnabled());
}

}  // namespace
}  // namespace vrn::ui
