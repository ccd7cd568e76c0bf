#pragma once

// Helpers for the GUI tests: they run inside the QApplication of gui_test_main.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace vrn::test {

inline std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Runs the action on the next modal window as soon as it shows (for a dialog run with exec
// or DoModal). When no modal window appears within the time, the action is not run. A window
// that is still open after the action is rejected, so a faulty test never hangs.
inline void WhenModal(std::function<void(QWidget*)> action, int nTimeoutMs = 5000) {
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, nTimeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            if (clock->elapsed() > nTimeoutMs) {
                timer->deleteLater();
                timer->stop();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> window = modal;
        if (!QTest::qWaitForWindowActive(modal)) {
            ADD_FAILURE() << "the modal window did not become active";
        }
        if (window) {
            action(window);
        }
        QTimer::singleShot(nTimeoutMs, qApp, [window] {
            if (window && window->isVisible() && window == QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window stayed open";
                if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
                    dialog->reject();
                } else {
                    window->close();
                }
            }
        });
    });
    timer->start();
}

// A key press where the user's keyboard goes: the focused control of the active window.
inline void PressKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != window.window()) {
        target = &window;
    }
    QTest::keyClick(target, key, modifiers);
}

// What the window manager's close box does: asks the window to close. TRUE when it closed.
inline bool PressCloseBox(QWidget& window) {
    return window.close();
}

}  // namespace vrn::test
