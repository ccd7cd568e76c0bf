/*
 * Turns the command line into one of three actions, a check, a repair or an engine job, and their
 * outcome into the exit status. Verify and repair need only the file name and print for
 * themselves. A split or merge gets a set of terminal objects that show its messages, read its
 * answers and draw its progress.
 */
#include "cli/run_command.h"

#include <unistd.h>

#include <exception>
#include <string>
#include <variant>

#include "cli/answer_reader.h"
#include "cli/command_options.h"
#include "cli/line_reader.h"
#include "cli/repair_set.h"
#include "cli/terminal_output.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_services.h"
#include "cli/verify_set.h"
#include "engine/job.h"
#include "platform/current_dir.h"
#include "platform/translation.h"

namespace vrn::cli {

namespace {

int RunJob(const CommandRequest& request) {
    TerminalOutput output(STDERR_FILENO);
    LineReader lines(STDIN_FILENO);
    // The progress and the services keep references to objects declared above them, so this order
    // also makes them go first when the function ends.
    AnswerReader answers(lines, output, request.m_overwrite, request.m_bQuiet);
    TerminalProgress progress(output, !request.m_bQuiet);
    // The current folder is taken before the job starts, because the job may change it. If it
    // can't be read, the empty string leaves a relative destination folder as it was typed.
    TerminalServices services(output, answers, progress, request.m_strBatchName,
                              GetCurrentDir().value_or(std::string()), request.m_bQuiet);
    JobRequest job;
    // Verify and repair have been sent elsewhere by RunCommandLine, so whatever is not 0 here is a
    // merge.
    job.m_operation = request.m_nOperation == 0 ? Operation::Split : Operation::Merge;
    job.m_nSize = request.m_nSize;
    job.m_strFile = request.m_strFile;
    job.m_strFolder = request.m_strFolder;
    job.m_options = request.m_options;
    JobResult result;
    try {
        result = vrn::RunJob(job, services);
    } catch (const std::exception& e) {
        // The status line is cleared and the Ctrl+C catcher dropped before the message goes out.
        // The destructor's later call finds the window closed and does nothing.
        progress.DestroyWindow();
        output.Write(std::string(Tr("ｴﾗｰ: ")) + e.what() + "\n");
        return kExitStopped;
    }
    progress.DestroyWindow();
    // Stopped by Ctrl+C: the status of an interrupted program, so that a shell loop stops too.
    if (result.m_outcome == JobOutcome::Stopped && services.StoppedByInterrupt()) {
        return kExitInterrupted;
    }
    // Done only when the job completed without an error on the way and every message reached
    // standard error.
    const bool bDone =
        result.m_outcome == JobOutcome::Completed && !result.m_bErrorShown && !output.WriteFailed();
    return bDone ? kExitDone : kExitStopped;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv) {
    const auto parsed = ParseCommandLine(argc, argv);
    // This return has to come before the std::get below, which would throw if the parser had
    // already settled the exit status.
    if (const auto* exitNow = std::get_if<ExitNow>(&parsed)) {
        return exitNow->m_nStatus;
    }
    const auto& request = std::get<CommandRequest>(parsed);
    if (request.m_nOperation == kOperationVerify) {
        return VerifySet(request.m_strFile);
    }
    if (request.m_nOperation == kOperationRepair) {
        return RepairSet(request.m_strFile);
    }
    return RunJob(request);
}

}  // namespace vrn::cli
