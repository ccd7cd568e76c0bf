/*
 * Installs an event filter that catches a button's mnemonic, moves the focus and calls click()
 * directly, in place of Qt's delayed answer.
 */
#include "ui/mnemonic_click.h"

#include <QAbstractButton>
#include <QEvent>
#include <QShortcutEvent>

namespace vrn::ui {
namespace {

class MnemonicClickFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (pEvent->type() != QEvent::Shortcut) {
            return false;
        }
        auto* pButton = qobject_cast<QAbstractButton*>(pWatched);
        const auto* pShortcut = static_cast<const QShortcutEvent*>(pEvent);
        // An ambiguous key or another shortcut goes on to Qt's own handling.
        if (pButton == nullptr || pShortcut->isAmbiguous() ||
            pShortcut->key() != pButton->shortcut()) {
            return false;
        }
        if (!pButton->isEnabled()) {
            // Consumed, so that Qt does not handle it either.
            return true;
        }
        if ((pButton->focusPolicy() & Qt::ClickFocus) != 0) {
            // The focus moves before the click, so the control left behind has finished by the
            // time the handler runs.
            pButton->setFocus(Qt::ShortcutFocusReason);
            pButton->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        }
        pButton->click();  // may run a whole job or a modal dialog
        return true;
    }
};

}  // namespace

void ClickAtOnceOnMnemonic(QAbstractButton& button) {
    // The button owns its filter and deletes it.
    button.installEventFilter(new MnemonicClickFilter(&button));
}

}  // namespace vrn::ui
