#pragma once

#include <QPointer>
#include <QWindow>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace vrn::ui {

// The application's modal window that keeps keys from the window, or nullptr. Only the topmost
// modal window counts: keys typed to a window it blocks were meant for it.
QWindow* BlockingModalWindow(const QWindow* pWindow);

// The keys of the window system on their way into Qt, so that keys typed right after one that
// opens a modal window (a mnemonic, Esc, Enter) reach that window. Qt reads every key that is
// waiting before it handles the first, and drops those addressed to a window that a modal
// window blocks by then; the X server addresses them to the window that had its focus when
// they were typed. So the keys go into Qt one at a time, the next only once the one before has
// been handled, and a key for a blocked window waits until its modal window has the keyboard.
// Keys are raw events of the window system; the caller sends them again, to their own window, and
// they come back here. Qt gives a key to the window that has the keyboard, whatever window the
// event names.
class CKeyLine {
  public:
    using Clock = std::chrono::steady_clock;
    using Event = std::vector<std::byte>;
    // Sends the event back through the window system; FALSE when its window is gone.
    using SendFunction = std::function<bool(const Event& event)>;

    // Keys older than this when their modal window takes the keyboard are dropped: typed so long
    // before, they were not typed for it.
    static constexpr std::chrono::milliseconds kHoldLimit{2000};
    // A bound for a modal window that never takes the keyboard.
    static constexpr std::size_t kMaxHeld = 256;
    // A key sent back that has not come back by then is lost (its window went), and the keys
    // behind it move on.
    static constexpr std::chrono::milliseconds kFlightLimit{500};

    explicit CKeyLine(SendFunction send);

    enum class Route {
        Qt,     // Qt handles the key now; call OnKeyHandled once it has
        Taken,  // the key waits here and comes back later
    };
    // A key addressed to the window (nullptr: not one of ours); bSentBack for a key that came
    // back after this line sent it.
    Route OnKey(QWindow* pTarget, Event event, bool bSentBack, Clock::time_point now);
    // Qt has handled the key that it was given (or opened a modal window from it).
    void OnKeyHandled(Clock::time_point now);
    // The window system's keyboard focus has reached the window.
    void OnFocusIn(QWindow* pWindow, Clock::time_point now);

    std::size_t Waiting() const { return m_waiting.size(); }
    std::size_t Held() const { return m_held.size(); }

  private:
    struct Key {
        Event m_event;
        Clock::time_point m_typed;
        std::uint64_t m_nOrder = 0;  // as typed
    };

    Route Dispatch(const QWindow* pTarget, Key key, Clock::time_point now);
    void SendNext(Clock::time_point now);
    // Into the waiting keys, in the order typed.
    void Wait(Key key);

    SendFunction m_send;
    std::deque<Key> m_waiting;  // in the order typed, behind the key in Qt or in flight
    std::vector<Key> m_held;    // for m_pModal, until it has the keyboard
    QPointer<QWindow> m_pModal;
    QPointer<QWindow> m_pFocus;  // where the window system sends keys now
    bool m_bInQt = false;
    bool m_bInFlight = false;
    Clock::time_point m_sent;
    Clock::time_point m_inFlightTyped;
    std::uint64_t m_nInFlightOrder = 0;
    std::uint64_t m_nNextOrder = 0;
};

}  // namespace vrn::ui
