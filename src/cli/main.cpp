// vrn-cli: the split and merge engines in a terminal, for scripts, servers and tests.
#include <signal.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <variant>

#include "cli/answer_reader.h"
#include "cli/command_options.h"
#include "cli/line_reader.h"
#include "cli/terminal_output.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_services.h"
#include "cli/verify_set.h"
#include "engine/job.h"
#include "platform/current_dir.h"
#include "platform/standard_files.h"

namespace {

int RunJob(const vrn::cli::JobRequest& request) {
    using namespace vrn::cli;
    TerminalOutput output(STDERR_FILENO);
    LineReader lines(STDIN_FILENO);
    AnswerReader answers(lines, output, request.m_overwrite);
    TerminalProgress progress(output, !request.m_bQuiet);
    TerminalServices services(output, answers, progress, request.m_strBatchName,
                              vrn::GetCurrentDir().value_or(std::string()), request.m_bQuiet);
    vrn::JobRequest job;
    job.m_operation = request.m_nOperation == 0 ? vrn::Operation::Split : vrn::Operation::Merge;
    job.m_nSize = request.m_nSize;
    job.m_strFile = request.m_strFile;
    job.m_strFolder = request.m_strFolder;
    job.m_options = request.m_options;
    vrn::JobResult result;
    try {
        result = vrn::RunJob(job, services);
    } catch (const std::exception& e) {
        progress.DestroyWindow();
        output.Write(std::string("ｴﾗｰ: ") + e.what() + "\n");
        return kExitStopped;
    }
    progress.DestroyWindow();
    // Done only when the job completed without an error on the way and every message reached
    // standard error.
    const bool bDone = result.m_outcome == vrn::JobOutcome::Completed && !result.m_bErrorShown &&
                       !output.WriteFailed();
    return bDone ? kExitDone : kExitStopped;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away must not kill a job half done; writes then just fail.
    signal(SIGPIPE, SIG_IGN);
    vrn::OpenMissingStandardFiles();
    const auto parsed = vrn::cli::ParseCommandLine(argc, argv);
    if (const auto* exitNow = std::get_if<vrn::cli::ExitNow>(&parsed)) {
        return exitNow->m_nStatus;
    }
    const auto& request = std::get<vrn::cli::JobRequest>(parsed);
    if (request.m_nOperation == vrn::cli::kOperationVerify) {
        return vrn::cli::VerifySet(request.m_strFile);
    }
    return RunJob(request);
}
