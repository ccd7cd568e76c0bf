/*
 * Passes keys on one at a time in the order typed, and holds those meant for a blocked window
 * until the modal window has the focus. OnKey either leaves a key to Qt, after which OnKeyHandled
 * must be called or later keys just wait, or takes it. Taken keys go out through m_send and return
 * to OnKey marked as sent back; SendNext starts one only when no key is with Qt or in flight.
 */
#include "ui/key_line.h"

#include <QGuiApplication>
#include <iterator>
#include <utility>

namespace vrn::ui {
namespace {

// The window's native parent, or else its transient owner.
const QWindow* OwnerOf(const QWindow* pWindow) {
    return pWindow->parent() != nullptr ? pWindow->parent() : pWindow->transientParent();
}

const QWindow* TopLevelOf(const QWindow* pWindow) {
    while (pWindow->parent() != nullptr) {
        pWindow = pWindow->parent();
    }
    return pWindow;
}

bool IsInChainOf(const QWindow* pWindow, const QWindow* pChild) {
    for (const QWindow* pOwner = pChild; pOwner != nullptr; pOwner = OwnerOf(pOwner)) {
        if (pOwner == pWindow) {
            return true;
        }
    }
    return false;
}

}  // namespace

QWindow* BlockingModalWindow(const QWindow* pWindow) {
    QWindow* pModal = QGuiApplication::modalWindow();
    // The modal window itself is not blocked, nor is a window below it, dialogs it owns included.
    if (pWindow == nullptr || pModal == nullptr || !pModal->isVisible() || pModal == pWindow ||
        pModal->isAncestorOf(pWindow, QWindow::IncludeTransients)) {
        return nullptr;
    }
    switch (pModal->modality()) {
        case Qt::ApplicationModal:
            return pModal;
        case Qt::WindowModal:
            // Only the owners of the modal window are blocked.
            return IsInChainOf(TopLevelOf(pWindow), pModal) ? pModal : nullptr;
        case Qt::NonModal:
            break;
    }
    return nullptr;
}

CKeyLine::CKeyLine(SendFunction send) : m_send(std::move(send)) {}

CKeyLine::Route CKeyLine::OnKey(QWindow* pTarget, Event event, bool bSentBack,
                                Clock::time_point now) {
    if (bSentBack && m_bInFlight) {
        m_bInFlight = false;
        // The key keeps its first time and number, so the hold limit and the order count from the
        // typing, not from the return.
        Key key{std::move(event), m_inFlightTyped, m_nInFlightOrder};
        // Keys typed before it that waited for their modal window go first.
        if (!m_waiting.empty() && m_waiting.front().m_nOrder < key.m_nOrder) {
            // With 3 waiting and 5 just back, 5 is queued behind 3 and 3 goes out.
            Wait(std::move(key));
            SendNext(now);
            return Route::Taken;
        }
        return Dispatch(pTarget, std::move(key), now);
    }
    Key key{std::move(event), now, m_nNextOrder++};
    // A key that has not come back within the limit is given up; otherwise it would hold up the
    // line for good.
    if (m_bInFlight && now - m_sent > kFlightLimit) {
        m_bInFlight = false;
    }
    if (m_bInQt || m_bInFlight || !m_waiting.empty()) {
        Wait(std::move(key));
        SendNext(now);
        return Route::Taken;
    }
    return Dispatch(pTarget, std::move(key), now);
}

CKeyLine::Route CKeyLine::Dispatch(const QWindow* pTarget, Key key, Clock::time_point now) {
    QWindow* pModal = BlockingModalWindow(pTarget);
    if (pModal == nullptr || pModal == m_pFocus) {
        // Qt gives a key to the window that has the focus, so one for a blocked window reaches
        // the modal window once that has it.
        m_bInQt = true;
        return Route::Qt;
    }
    // Keys are held for one modal window at a time; a different one drops those held before.
    if (pModal != m_pModal) {
        m_held.clear();
        m_pModal = pModal;
    }
    // Once the list is full the newest key is dropped, though still reported as Taken.
    if (m_held.size() < kMaxHeld) {
        m_held.push_back(std::move(key));
    }
    SendNext(now);
    return Route::Taken;
}

void CKeyLine::OnKeyHandled(Clock::time_point now) {
    m_bInQt = false;
    SendNext(now);
}

void CKeyLine::OnFocusIn(QWindow* pWindow, Clock::time_point now) {
    m_pFocus = pWindow;
    if (m_held.empty()) {
        return;
    }
    if (pWindow == nullptr || pWindow != m_pModal) {
        // Focus going elsewhere leaves the held keys in place as long as their modal window is
        // visible.
        if (m_pModal == nullptr || !m_pModal->isVisible()) {
            m_held.clear();
            m_pModal = nullptr;
        }
        return;
    }
    for (Key& key : m_held) {
        if (now - key.m_typed <= kHoldLimit) {
            Wait(std::move(key));
        }
    }
    m_held.clear();
    m_pModal = nullptr;
    SendNext(now);
}

void CKeyLine::SendNext(Clock::time_point now) {
    if (m_bInQt || m_bInFlight) {
        return;
    }
    while (!m_waiting.empty()) {
        Key key = std::move(m_waiting.front());
        m_waiting.pop_front();
        // A key whose window is gone is dropped, as Qt drops it.
        if (m_send(key.m_event)) {
            // The flight is recorded only after m_send returns, so m_send has to queue the event
            // and not deliver it inside the call.
            m_bInFlight = true;
            m_sent = now;
            m_inFlightTyped = key.m_typed;
            m_nInFlightOrder = key.m_nOrder;
            return;
        }
    }
}

void CKeyLine::Wait(Key key) {
    // Keeps m_waiting in ascending order, which the front() check in OnKey relies on: 5 goes
    // between 3 and 7.
    auto it = m_waiting.end();
    while (it != m_waiting.begin() && std::prev(it)->m_nOrder > key.m_nOrder) {
        --it;
    }
    m_waiting.insert(it, std::move(key));
}

}  // namespace vrn::ui
