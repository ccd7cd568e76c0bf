#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/window_services.h"

// Next-answer hooks in front of the program's modal windows, so that tests drive the dialogs
// without ever waiting on a window. Each slot answers the next window of its kind once and is
// empty again before the hook runs (a hook may set the next one). While a slot is set, no real
// window opens. The slots belong to the running application object.
namespace vrn::ui {

// Gets text, caption and style of the message box; returns the answer (IDOK, IDYES, ...).
using MessageBoxHook =
    std::function<int(const std::string& strText, const std::string& strCaption, unsigned nStyle)>;

// What an open-file chooser shows.
struct OpenFileRequest {
    std::string m_strTitle;
    std::string m_strFileName;  // initial file-name text
    std::string m_strFolder;    // empty: the desktop's default
    // Description and pattern-list pairs ("*.vrn;*.001"), the first selected.
    std::vector<std::pair<std::string, std::string>> m_filters;
};

// What a folder chooser shows.
struct FolderRequest {
    std::string m_strTitle;
    std::string m_strRoot;  // the folder the user may not leave; empty: the whole tree
};

// The chosen path, or nullopt when the user cancels.
using OpenFileHook = std::function<std::optional<std::string>(const OpenFileRequest&)>;
using FolderHook = std::function<std::optional<std::string>(const FolderRequest&)>;
using SaveFileHook = std::function<std::optional<SaveFileChoice>(const SaveFileRequest&)>;

// Setting needs a running QCoreApplication; without one the hook is dropped and FALSE returned.
bool SetMessageBoxHook(MessageBoxHook hook);
bool SetOpenFileHook(OpenFileHook hook);
bool SetFolderHook(FolderHook hook);
bool SetSaveFileHook(SaveFileHook hook);

// The waiting hook, or an empty function when none is set; the slot is empty afterwards.
MessageBoxHook TakeMessageBoxHook();
OpenFileHook TakeOpenFileHook();
FolderHook TakeFolderHook();
SaveFileHook TakeSaveFileHook();

}  // namespace vrn::ui
