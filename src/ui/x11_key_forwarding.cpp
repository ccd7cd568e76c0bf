#include "ui/x11_key_forwarding.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>
#include <cstdint>
#include <cstring>

#include "ui/key_line.h"

namespace vrn::ui {
namespace {

// The top bit of an event's type marks one that a client sent (SendEvent).
constexpr std::uint8_t kSentEventBit = 0x80;

QWindow* WindowOf(xcb_window_t window) {
    for (QWindow* pWindow : QGuiApplication::topLevelWindows()) {
        if (pWindow->handle() != nullptr && pWindow->winId() == window) {
            return pWindow;
        }
    }
    return nullptr;
}

class CX11KeyFilter final : public QObject, public QAbstractNativeEventFilter {
  public:
    CX11KeyFilter(QObject* pParent, xcb_connection_t* pConnection)
        : QObject(pParent),
          m_pConnection(pConnection),
          m_line([this](const CKeyLine::Event& event) { return Send(event); }) {}

    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* pEvent = static_cast<const xcb_generic_event_t*>(pMessage);
        const bool bSent = (pEvent->response_type & kSentEventBit) != 0;
        switch (pEvent->response_type & ~kSentEventBit) {
            case XCB_KEY_PRESS:
            case XCB_KEY_RELEASE:
                return OnKey(*static_cast<const xcb_key_press_event_t*>(pMessage), bSent);
            case XCB_FOCUS_IN:
                OnFocusIn(*static_cast<const xcb_focus_in_event_t*>(pMessage));
                return false;
            default:
                return false;
        }
    }

  private:
    bool OnKey(const xcb_key_press_event_t& key, bool bSent) {
        CKeyLine::Event event(sizeof key);
        std::memcpy(event.data(), &key, sizeof key);
        const auto now = CKeyLine::Clock::now();
        if (m_line.OnKey(WindowOf(key.event), std::move(event), bSent, now) ==
            CKeyLine::Route::Taken) {
            return true;
        }
        // Runs once Qt has handled this key, or from the loop of the modal window it opened.
        QMetaObject::invokeMethod(
            this, [this] { m_line.OnKeyHandled(CKeyLine::Clock::now()); }, Qt::QueuedConnection);
        return false;
    }

    // Qt handles the event right after; keys sent now come back after it.
    void OnFocusIn(const xcb_focus_in_event_t& focus) {
        if (focus.detail == XCB_NOTIFY_DETAIL_POINTER) {
            return;
        }
        m_line.OnFocusIn(WindowOf(focus.event), CKeyLine::Clock::now());
    }

    bool Send(const CKeyLine::Event& event) {
        xcb_key_press_event_t key;
        std::memcpy(&key, event.data(), sizeof key);
        if (WindowOf(key.event) == nullptr) {
            return false;
        }
        // No event mask: the event goes to the window's creator, this program.
        xcb_send_event(m_pConnection, 0, key.event, 0, reinterpret_cast<const char*>(&key));
        xcb_flush(m_pConnection);
        return true;
    }

    xcb_connection_t* m_pConnection;
    CKeyLine m_line;
};

}  // namespace

void ForwardKeysToModalWindows(QGuiApplication& app) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return;
    }
    const auto* pX11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (pX11 == nullptr || pX11->connection() == nullptr) {
        return;
    }
    // Owned by the application, which removes the filter with it.
    app.installNativeEventFilter(new CX11KeyFilter(&app, pX11->connection()));
}

}  // namespace vrn::ui
