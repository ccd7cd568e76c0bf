#pragma once

class QAbstractButton;

namespace vrn::ui {

// Makes the button's mnemonic act as a click does, at once: the button takes the focus (so
// the control left behind sees the focus go, a history box adding its text) and its handler
// runs before the next key is read. Qt's own answer is an animated click whose handler runs
// 100 ms later, so that keys typed quickly after it find the dialog as it was. Two controls
// that share a mnemonic keep Qt's behaviour: the key moves the focus between them.
void ClickAtOnceOnMnemonic(QAbstractButton& button);

}  // namespace vrn::ui
