#pragma once

class QGuiApplication;

namespace vrn::ui {

// Under X11, keys typed right after a key that opens a modal window (a mnemonic, Esc, Enter)
// were sent by the X server to the window below, which that modal window blocks; they go to
// the modal window instead once it has the keyboard. On other platforms it does nothing.
void ForwardKeysToModalWindows(QGuiApplication& app);

}  // namespace vrn::ui
