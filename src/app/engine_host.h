#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "platform/window_services.h"

namespace vrn {

class File;
class PieceHeader;

// The job members and engine operations of the main window, free of any toolkit. The desktop
// main dialog, the terminal front end and the tests derive from it (or own one) and supply the
// window services. Every engine reports to the user through message boxes owned by the main
// window and returns nothing.
class CEngineHost {
  public:
    // Only stores the references: a main window may pass itself and its members before they
    // are constructed.
    CEngineHost(WindowServices& services, ProgressWindow& progress, AppOptions& options);
    virtual ~CEngineHost() = default;
    CEngineHost(const CEngineHost&) = delete;
    CEngineHost& operator=(const CEngineHost&) = delete;

    // The job members.
    int m_nOperation = 0;     // 0 split, 1 merge, -1 none
    int m_nSize = 0;          // size preset index 0-4, -1 none
    std::string m_strFile;    // file to split, first piece or merge batch file
    std::string m_strFolder;  // destination folder as typed

    // The Start button: checks the fields and runs the engine the job asks for.
    void OnStart();
    void SplitFile();
    void MergeFromHeader();
    void MergeFromBatch(std::span<const PieceHeader> headers);

    // Copies at most nCount bytes in chunks of a fifth of the count, advancing the progress bar
    // and collecting Cancel between chunks. The count copied, or -1 when the job must stop.
    int CopyChunks(File& source, File& target, std::int32_t nCount, double dScale);
    // "中断してよろしいですか？": TRUE for Yes.
    bool ConfirmAbort();
    void WriteMergeBatch(const PieceHeader& header, const std::vector<std::string>& pieceNames);

    int MessageBox(const std::string& strText, const std::string& strCaption, unsigned nStyle) {
        return m_services.MessageBox(strText, strCaption, nStyle);
    }
    const AppOptions& Options() const { return m_options; }

  protected:
    // The desktop dialog copies its controls into the job members here (TRUE) or back (FALSE).
    virtual void UpdateData(bool /*bSaveAndValidate*/) {}

    WindowServices& m_services;
    AppOptions& m_options;
    ProgressWindow& m_progressDlg;
};

}  // namespace vrn
