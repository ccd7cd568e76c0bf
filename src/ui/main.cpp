// The desktop program vrn.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/translation.h"
#include "ui/dialog_builder.h"
#include "ui/message_box.h"
#include "ui/splitter_app.h"
#include "ui/x11_key_forwarding.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool IsSet(const char* pszName) {
    const char* pszValue = std::getenv(pszName);
    return pszValue != nullptr && *pszValue != '\0';
}

// Whether Qt has a window system to open: a platform named (the environment or its -platform
// option) or an X11 or Wayland display. Without one Qt ends the program with abort().
bool WindowSystemGiven(std::span<const std::string> args) {
    if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) {
        return true;
    }
    return std::ranges::any_of(args, [](const std::string& strArg) {
        return strArg == "-platform" || strArg == "--platform";
    });
}

}  // namespace

int main(int argc, char** argv) {
    vrn::InitTranslation(vrn::LocaleDir().c_str());
    // Answered on the terminal, before any window system is needed.
    switch (vrn::FindTerminalRequest(Arguments(argc, argv))) {
        case vrn::TerminalRequest::Help:
            std::fputs(vrn::UsageText().c_str(), stdout);
            return 0;
        case vrn::TerminalRequest::Version:
            std::fputs(vrn::VersionText().c_str(), stdout);
            return 0;
        case vrn::TerminalRequest::None:
            break;
    }
    // The command help needs a window; with none it is told on the terminal as --help is.
    const std::vector<std::string> args = Arguments(argc, argv);
    if (!WindowSystemGiven(args) && vrn::AsksForCommandHelp(args)) {
        std::fputs(vrn::UsageText().c_str(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vrn"));
    // No display name: X11 would append it to every caption ("ｴﾗｰ — Morvella").
    QApplication::setDesktopFileName(QStringLiteral("vrn"));
    // Message boxes and choosers use the dialogs' Japanese font too.
    QApplication::setFont(vrn::ui::DialogFont(9));
    // Keys typed right after the one that opens a modal window belong to that window.
    vrn::ui::ForwardKeysToModalWindows(app);
    if (!vrn::ui::InstallQtTranslation(app)) {
        std::fputs("vrn: Qt's Japanese translation (qtbase_ja) was not found\n", stderr);
    }

    // Qt has taken its own options (-platform, -style, ...) out of the list by now.
    vrn::ui::CSplitterApp splitter(Arguments(argc, argv));
    return splitter.Run();
}
