#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/question.h"

namespace vrn {

// The progress window the engines open for a job; the engines drive it, the user may press
// Cancel, which only raises a request that the copier collects.
class ProgressWindow {
  public:
    virtual ~ProgressWindow() = default;
    // Shows the window and disables the main window. TRUE when the window exists afterwards.
    virtual bool OpenProgress() = 0;
    // Each of these lets waiting window events through first. Both return the previous position.
    virtual int SetPos(int nPos) = 0;
    virtual int OffsetPos(int nDelta) = 0;
    // Sets the line above the bar at once.
    virtual void SetStatusText(const std::string& strText) = 0;
    // Lets waiting events through, answers whether Cancel was pressed and clears the request.
    virtual bool TakeCancelRequest() = 0;
    // Closes the window and enables the main window again; FALSE when no window was open.
    virtual bool DestroyWindow() = 0;
};

// What the merge batch writer asks of a save chooser.
struct SaveFileRequest {
    std::string m_strFolder;                  // where the chooser opens
    std::string m_strFileName = "Merge.bat";  // the name offered
    std::string m_strDefaultExt = "bat";      // added to a bare name
    // Description and pattern pairs, the first selected.
    std::vector<std::pair<std::string, std::string>> m_filters;
};

struct SaveFileChoice {
    std::string m_strPathName;  // full path chosen
    std::string m_strFileName;  // its name and extension
};

// The window services the engines need of the main window: its questions (message boxes owned
// by it) and the save chooser (the progress window is handed to the engine host beside it).
// Implemented by the desktop's main dialog, by the terminal front end and by the tests' scripted
// host.
class WindowServices {
  public:
    virtual ~WindowServices() = default;
    // Shows the question and returns the button pressed (IDOK, IDYES, ...). A host decides what
    // to do by the question's kind; its text and caption are only shown.
    virtual int Ask(const Question& question) = 0;
    // nullopt when the user cancels. The chooser has already asked before replacing a file.
    virtual std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request) = 0;
};

}  // namespace vrn
