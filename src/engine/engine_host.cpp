/*
 * Turns what happens in a job into boxes for the user and turns the answers into steps for the
 * engines. Every box here goes through Ask, which first puts finished files and the file being
 * written on their device. A flush that fails there leaves as FlushError, passes up through the
 * engine's body and is reported by RunReported. An engine's body must therefore run inside
 * RunReported for such a failure to reach the user.
 */
#include "engine/engine_host.h"

#include <new>

#include "engine/engine_messages.h"
#include "engine/pending_flushes.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/translation.h"

namespace vrn {

// The request's values are copied, but the services and their progress window are held by
// reference and must outlive the host.
CEngineHost::CEngineHost(JobServices& services, const JobRequest& request)
    : m_operation(request.m_operation),
      m_nSize(request.m_nSize),
      m_strFile(request.m_strFile),
      m_strFolder(request.m_strFolder),
      m_options(request.m_options),
      m_services(services),
      m_progressDlg(services.Progress()) {}

int CEngineHost::Ask(const Question& question) {
    const bool bEndingError = question.m_kind == QuestionKind::Error;
    // Stands outside the try below, so a finished file that fails to flush replaces even an error
    // box.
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
    // Set only after the flushes, so a box that FlushError replaced is not noted as shown.
    if (bEndingError) {
        m_result.m_bErrorShown = true;
    }
    Question shown = question;
    shown.m_strCaption = Tr(question.m_strCaption);
    return m_services.Ask(shown);
}

// Only the last entry is compared: A, A, B is kept as A, B, while A, B, A keeps all three.
void CEngineHost::NoteWritten(const std::string& strPath) {
    if (m_result.m_written.empty() || m_result.m_written.back() != strPath) {
        m_result.m_written.push_back(strPath);
    }
}

Step CEngineHost::AskRepairable(QuestionKind kind, const std::string& strText,
                                const std::string& strCaption, unsigned nStyle,
                                const std::string& strPath, int nErrno) {
    const int nAnswer = Ask({kind, strText, strCaption, nStyle, strPath, nErrno});
    // Any other answer, a closed box included, counts as Cancel.
    if (nAnswer == IDOK || nAnswer == IDRETRY) {
        return Step::Go;
    }
    return ConfirmAbort() ? Step::Stop : Step::Repeat;
}

Step CEngineHost::AskRetry(QuestionKind kind, const std::string& strText,
                           const std::string& strCaption, unsigned nStyle,
                           const std::string& strPath, int nErrno) {
    // Folds Go into Repeat, so OK and a declined stop both lead back to the same step.
    return AskRepairable(kind, strText, strCaption, nStyle, strPath, nErrno) == Step::Stop
               ? Step::Stop
               : Step::Repeat;
}

bool CEngineHost::AskOverwrite(const std::string& strPath) {
    return Ask({QuestionKind::Overwrite, OverwriteQuestionText(strPath), kCaptionConfirm,
                MB_YESNO | MB_ICONQUESTION, strPath}) == IDYES;
}

void CEngineHost::ShowError(const std::string& strText, const std::string& strPath, int nErrno) {
    Ask({QuestionKind::Error, strText, kCaptionError, MB_OK | MB_ICONHAND, strPath, nErrno});
}

void CEngineHost::ShowInformation(const std::string& strText) {
    Ask({QuestionKind::Information, strText, kCaptionInfo, MB_OK | MB_ICONINFORMATION, {}});
}

void CEngineHost::RunReported(const std::function<void()>& body) {
    // The report itself flushes the files still waiting; when one of them fails there, that
    // failure is what is reported (nothing waits any more, so this report cannot fail again).
    const auto report = [this](const std::function<void()>& show) {
        // If the body failed on X and flushing Y fails while X is being shown, the user sees Y's
        // error and not X's.
        try {
            show();
        } catch (const FlushError& failure) {
            ReportFileError(failure.m_error);
        }
    };
    // The job's pipe goes with the job, whichever way it ends.
    const SplicePipe::ClosedAtEnd closer{m_splicePipe};
    try {
        body();
    } catch (const FlushError& failure) {
        report([&] { ReportFileError(failure.m_error); });
    } catch (const FileError& error) {
        report([&] { ReportFileError(error); });
    } catch (const std::bad_alloc&) {
        report([&] {
            m_progressDlg.DestroyWindow();
            ShowError(Tr(kTextNoMemory));
        });
    }
}

void CEngineHost::ReportFileError(const FileError& error) {
    m_progressDlg.DestroyWindow();
    ShowError(FileErrorText(error), error.Path());
}

}  // namespace vrn
