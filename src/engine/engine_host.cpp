#include "engine/engine_host.h"

#include <new>

#include "engine/engine_messages.h"
#include "engine/pending_flushes.h"
#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

CEngineHost::CEngineHost(WindowServices& services, ProgressWindow& progress, AppOptions& options)
    : m_services(services), m_options(options), m_progressDlg(progress) {}

int CEngineHost::MessageBox(const std::string& strText, const std::string& strCaption,
                            unsigned nStyle) {
    FlushPending();
    if (m_pWriting != nullptr && m_pWriting->IsOpen() && (nStyle & MB_TYPEMASK) != MB_OK) {
        try {
            m_pWriting->Flush();
        } catch (const FileError& error) {
            throw FlushError{error};
        }
    }
    if ((nStyle & MB_TYPEMASK) == MB_OK && (nStyle & MB_ICONMASK) == MB_ICONHAND) {
        m_result.m_bErrorShown = true;
    }
    return m_services.MessageBox(strText, strCaption, nStyle);
}

CEngineHost::Reply CEngineHost::AskRepairable(const std::string& strText,
                                              const std::string& strCaption, unsigned nStyle) {
    const int nAnswer = MessageBox(strText, strCaption, nStyle);
    if (nAnswer == IDOK || nAnswer == IDRETRY) {
        return Reply::Go;
    }
    return ConfirmAbort() ? Reply::Stop : Reply::Repeat;
}

bool CEngineHost::AskOverwrite(const std::string& strPath) {
    return MessageBox(OverwriteQuestionText(strPath), kCaptionConfirm,
                      MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CEngineHost::ShowError(const std::string& strText) {
    MessageBox(strText, kCaptionError, MB_OK | MB_ICONHAND);
}

void CEngineHost::RunReported(const std::function<void()>& body) {
    try {
        body();
    } catch (const FlushError& failure) {
        ReportFileError(failure.m_error);
    } catch (const FileError& error) {
        ReportFileError(error);
    } catch (const std::bad_alloc&) {
        m_progressDlg.DestroyWindow();
        ShowError(kTextNoMemory);
    }
}

void CEngineHost::ReportFileError(const FileError& error) {
    m_progressDlg.DestroyWindow();
    ShowError(FileErrorText(error));
}

}  // namespace vrn
