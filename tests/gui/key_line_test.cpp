/*
 * Drives a CKeyLine by hand, with the test playing everything around it: OnKey and OnFocusIn stand
 * for the window system, and OnKeyHandled says that Qt is done with a key. The line's send
 * function records events in m_sent, and SentComesBack feeds the last one in again as a returned
 * key. The order of calls matters: until OnKeyHandled comes, the line counts Qt as busy and takes
 * further keys itself. Times are passed in as arguments, so time limits are tested without
 * waiting. One test apart checks BlockingModalWindow on real Qt windows.
 */
#include "ui/key_line.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "gui_test_support.h"

namespace vrn::ui {
namespace {

using namespace std::chrono_literals;

// The line passes events on as bytes, so a single byte with the character is enough for the tests
// to tell keys apart. KeyOf reads it back.
CKeyLine::Event KeyEvent(char cKey) {
    return {static_cast<std::byte>(cKey)};
}

char KeyOf(const CKeyLine::Event& event) {
    return static_cast<char>(event.front());
}

// The handle is read after show(), because a widget has no native window before it is shown or
// winId() is called. The pointer belongs to the widget and must not be used once the widget is
// gone.
QWindow* Shown(QWidget& widget) {
    widget.resize(120, 80);
    widget.show();
    return widget.windowHandle();
}

// An application modal box blocks all the windows but itself and its own children; a window modal
// one blocks the window it belongs to and leaves unrelated windows free.
TEST(BlockingModalWindowTest, OnlyTheWindowsAModalWindowBlocks) {
    QWidget main;
    QWidget other;
    QWindow* pMain = Shown(main);
    QWindow* pOther = Shown(other);
    // A window with no parent widget that stays above the main window, as the progress window.
    QWidget progress;
    // winId() creates the native window without showing it, so that the transient parent is
    // already set when the window first appears.
    progress.winId();
    progress.windowHandle()->setTransientParent(pMain);
    QWindow* pProgress = Shown(progress);
    EXPECT_EQ(BlockingModalWindow(pMain), nullptr) << "no modal window";

    struct Case {
        const char* m_pszName;
        Qt::WindowModality m_modality;
        // Pairs a window with whether the box of this case must block it.
        std::vector<std::pair<QWindow*, bool>> m_blocked;
    };
    // The progress window is where the two cases differ most: it stays above the main window but
    // is no ancestor of the box, so a window modal box over the main window leaves it free.
    const Case cases[] = {
        {"application modal",
         Qt::ApplicationModal,
         {{pMain, true}, {pOther, true}, {pProgress, true}}},
        {"window modal", Qt::WindowModal, {{pMain, true}, {pOther, false}, {pProgress, false}}},
    };
    for (const Case& test : cases) {
        // The box has a parent and still lives on the stack: it dies at the end of the round,
        // before main, and takes itself off main's children.
        QDialog box(&main);
        // Set before the box is shown, since Qt does not apply a change of modality to a window
        // that is already visible.
        box.setWindowModality(test.m_modality);
        QWindow* pBox = Shown(box);
        QDialog boxChild(&box);
        QWindow* pBoxChild = Shown(boxChild);
        for (const auto& [pWindow, bBlocked] : test.m_blocked) {
            EXPECT_EQ(BlockingModalWindow(pWindow), bBlocked ? pBox : nullptr)
                << test.m_pszName << ": " << pWindow;
        }
        EXPECT_EQ(BlockingModalWindow(pBox), nullptr) << test.m_pszName << ": itself";
        EXPECT_EQ(BlockingModalWindow(pBoxChild), nullptr) << test.m_pszName << ": its child";
        boxChild.hide();
        box.hide();
        EXPECT_EQ(BlockingModalWindow(pMain), nullptr) << test.m_pszName << ": closed";
    }
}

// The line with what it sends back recorded, as the window system would return it.
class KeyLineTest : public ::testing::Test {
  protected:
    // The tests start from a line that knows the main window has the keyboard.
    void SetUp() override {
        m_pMain = Shown(m_main);
        m_line.OnFocusIn(m_pMain, m_now);
    }
    void TearDown() override { m_box.hide(); }

    // Opens the modal box over the main window, as a mnemonic's handler does.
    QWindow* OpenBox() {
        m_box.setWindowModality(Qt::ApplicationModal);
        return Shown(m_box);
    }
    // What the line sent last comes back, still addressed to the main window; the route it
    // takes then.
    CKeyLine::Route SentComesBack() {
        EXPECT_FALSE(m_sent.empty());
        // The flag true marks an event the line sent itself; newly typed keys are passed with
        // false. The record stays in m_sent, so a key sent twice is seen twice there.
        return m_line.OnKey(m_pMain, m_sent.back(), true, m_now);
    }
    std::string SentKeys() const {
        std::string keys;
        for (const CKeyLine::Event& sent : m_sent) {
            keys += KeyOf(sent);
        }
        return keys;
    }

    QWidget m_main;
    // Declared after m_main, its parent, and so destroyed before it; the other way round m_main
    // would delete a member.
    QDialog m_box{&m_main};
    QWindow* m_pMain = nullptr;
    // Stands still during a test; a later moment is given as m_now plus an offset.
    CKeyLine::Clock::time_point m_now = CKeyLine::Clock::now();
    std::vector<CKeyLine::Event> m_sent;
    // Makes the send function report that the key could not be delivered.
    bool m_bWindowGone = false;
    // Declared after the members its send function uses, so they exist as long as the line does.
    CKeyLine m_line{[this](const CKeyLine::Event& event) {
        if (m_bWindowGone) {
            return false;
        }
        m_sent.push_back(event);
        return true;
    }};
};

TEST_F(KeyLineTest, KeysTypedOneByOneGoStraightToQt) {
    for (char cKey : std::string("abc")) {
        EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent(cKey), false, m_now), CKeyLine::Route::Qt);
        m_line.OnKeyHandled(m_now);
    }
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(KeyLineTest, KeysTypedAtOnceGoIntoQtOneAfterTheOtherInOrder) {
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('a'), false, m_now), CKeyLine::Route::Qt);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('b'), false, m_now), CKeyLine::Route::Taken);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('c'), false, m_now), CKeyLine::Route::Taken);
    EXPECT_TRUE(m_sent.empty()) << "nothing moves before Qt has handled the first key";
    // Handling 'a' releases one key and not the whole queue: 'b' is sent, 'c' stays until 'b' has
    // come back and been handled.
    m_line.OnKeyHandled(m_now);
    EXPECT_EQ(SentKeys(), "b");
    // A key typed while one is on its way back waits behind it.
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('d'), false, m_now), CKeyLine::Route::Taken);
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Qt);
    m_line.OnKeyHandled(m_now);
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Qt);
    m_line.OnKeyHandled(m_now);
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Qt);
    m_line.OnKeyHandled(m_now);
    EXPECT_EQ(SentKeys(), "bcd");
    EXPECT_EQ(m_line.Waiting(), 0u);
}

TEST_F(KeyLineTest, KeysAfterTheOneThatOpensAModalWindowReachThatWindowOnceItHasTheKeyboard) {
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('o'), false, m_now), CKeyLine::Route::Qt);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('h'), false, m_now), CKeyLine::Route::Taken);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('r'), false, m_now), CKeyLine::Route::Taken);
    QWindow* pBox = OpenBox();  // Qt handles 'o'
    // 'h' is sent although the box is already open; that the main window is blocked is noticed
    // when the key comes back.
    m_line.OnKeyHandled(m_now);
    // Still addressed to the main window, which the box blocks: held, the next one comes.
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Taken);
    // The first return held 'h' and sent 'r'; this one is 'r', held as well, which makes the two
    // counted below.
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Taken);
    EXPECT_EQ(m_line.Held(), 2u);
    EXPECT_EQ(SentKeys(), "hr");
    m_sent.clear();
    // The keyboard's arrival sends the first held key alone; 'r' follows when Qt has handled 'h'.
    m_line.OnFocusIn(pBox, m_now);
    EXPECT_EQ(SentKeys(), "h");
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Qt);
    m_line.OnKeyHandled(m_now);
    EXPECT_EQ(SentKeys(), "hr");
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Qt);
    // Once the box has the keyboard, keys the server still addresses to the main window go to
    // Qt, which hands them to the focused box.
    m_line.OnKeyHandled(m_now);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('x'), false, m_now), CKeyLine::Route::Qt);
}

// A key typed later and on its way back when the modal window takes the keyboard still comes
// after the keys held for that window.
TEST_F(KeyLineTest, AKeyOnItsWayBackStaysBehindTheHeldKeysTypedBeforeIt) {
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('o'), false, m_now), CKeyLine::Route::Qt);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('h'), false, m_now), CKeyLine::Route::Taken);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('r'), false, m_now), CKeyLine::Route::Taken);
    QWindow* pBox = OpenBox();
    m_line.OnKeyHandled(m_now);
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Taken);  // 'h' held, 'r' sent
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('x'), false, m_now), CKeyLine::Route::Taken);
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Taken);  // 'r' held, 'x' sent
    EXPECT_EQ(SentKeys(), "hrx");
    m_line.OnFocusIn(pBox, m_now);
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Taken) << "'x' back before the held keys";
    // The strings are the whole record so far: 'h', 'r' and 'x' went out once before the box had
    // the keyboard and go out once more, in the order typed. Handling one key sends the next.
    for (const char* pszSent : {"hrxh", "hrxhr", "hrxhrx"}) {
        EXPECT_EQ(SentKeys(), pszSent);
        EXPECT_EQ(SentComesBack(), CKeyLine::Route::Qt) << pszSent;
        m_line.OnKeyHandled(m_now);
    }
    EXPECT_EQ(m_line.Waiting(), 0u);
    EXPECT_EQ(m_line.Held(), 0u);
}

TEST_F(KeyLineTest, HeldKeysAreDroppedWhenTheirWindowIsGoneOrTheyAreOld) {
    struct Case {
        const char* m_pszName;
        bool m_bCloseBox;
        // Read when the box stays open; the other case closes it before any focus arrives.
        std::chrono::milliseconds m_focusAfter;
    };
    const Case cases[] = {
        {"box closed first", true, 0ms},
        {"focus long after", false, CKeyLine::kHoldLimit + 1ms},
    };
    for (const Case& test : cases) {
        m_sent.clear();
        QWindow* pBox = OpenBox();
        // Nothing is in Qt at this point, yet the key is taken: the box blocks the main window, so
        // the key goes straight to the held ones.
        EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('h'), false, m_now), CKeyLine::Route::Taken)
            << test.m_pszName;
        EXPECT_EQ(m_line.Held(), 1u) << test.m_pszName;
        if (test.m_bCloseBox) {
            m_box.hide();
            m_line.OnFocusIn(m_pMain, m_now);
        } else {
            m_line.OnFocusIn(pBox, m_now + test.m_focusAfter);
            m_box.hide();
            m_line.OnFocusIn(m_pMain, m_now);
        }
        EXPECT_EQ(m_line.Held(), 0u) << test.m_pszName;
        EXPECT_TRUE(m_sent.empty()) << test.m_pszName << ": sent " << SentKeys();
        // A dropped key must leave the line free, or 'x' would be taken and wait for nothing.
        EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('x'), false, m_now), CKeyLine::Route::Qt)
            << test.m_pszName;
        m_line.OnKeyHandled(m_now);
    }
}

TEST_F(KeyLineTest, AKeySentBackThatNeverReturnsDoesNotStopTheKeysBehindIt) {
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('a'), false, m_now), CKeyLine::Route::Qt);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('b'), false, m_now), CKeyLine::Route::Taken);
    m_line.OnKeyHandled(m_now);
    EXPECT_EQ(SentKeys(), "b");  // and lost on the way
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('c'), false, m_now), CKeyLine::Route::Taken);
    const auto later = m_now + CKeyLine::kFlightLimit + 1ms;
    // No timer runs: the arrival of 'd', past the flight limit, makes the line give up on 'b'. The
    // oldest waiting key, 'c', is sent, and 'd' stays behind it.
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('d'), false, later), CKeyLine::Route::Taken);
    EXPECT_EQ(SentKeys(), "bc");
    EXPECT_EQ(SentComesBack(), CKeyLine::Route::Qt);
    m_line.OnKeyHandled(later);
    EXPECT_EQ(SentKeys(), "bcd");
}

TEST_F(KeyLineTest, AKeyWhoseWindowIsGoneIsDroppedAndTheNextOneMovesOn) {
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('a'), false, m_now), CKeyLine::Route::Qt);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('b'), false, m_now), CKeyLine::Route::Taken);
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('c'), false, m_now), CKeyLine::Route::Taken);
    m_bWindowGone = true;
    // With the window gone the send of 'b' fails and the line goes on to 'c', which fails too;
    // both are dropped, so the next key finds the line free.
    m_line.OnKeyHandled(m_now);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_line.Waiting(), 0u);
    m_bWindowGone = false;
    EXPECT_EQ(m_line.OnKey(m_pMain, KeyEvent('d'), false, m_now), CKeyLine::Route::Qt);
}

}  // namespace
}  // namespace vrn::ui
