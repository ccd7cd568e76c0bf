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
    const bool bEndingError =
        (nStyle & MB_TYPEMASK) == MB_OK && (nStyle & MB_ICONMASK) == MB_ICONHAND;
    FlushPending();
    if (m_pWriting != nullptr && m_pWriting->IsOpen()) {
        try {
            m_pWriting->Flush();
        } catch (const FileError& error) {
            // An error that ends the job is shown all the same: the file stays as far as it got.
            if (!bEndingError) {
                throw FlushError{error};
            }
        }
    }
    if (bEndingError) {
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
    // The report itself flushes the files still waiting; when one of them fails there, that
    // failure is what is reported (nothing waits any more, so this report cannot fail again).
    const auto report = [this](const std::function<void()>& show) {
        try {
            show();
        } catch (const FlushError& failure) {
            ReportFileError(failure.m_error);
        }
    };
    try {
        body();
    } catch (const FlushError& failure) {
        report([&] { ReportFileError(failure.m_error); });
    } catch (const FileError& error) {
        report([&] { ReportFileError(error); });
    } catch (const std::bad_alloc&) {
        report([&] {
            m_progressDlg.DestroyWindow();
            ShowError(kTextNoMemory);
        });
    }
}

void CEngineHost::ReportFileError(const FileError& error) {
    m_progressDlg.DestroyWindow();
    ShowError(FileErrorText(error));
}

}  // namespace vrn
