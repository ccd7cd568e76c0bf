#pragma once

#include <string>
#include <vector>

#include "app/app_options.h"
#include "engine/window_services.h"

namespace vrn {

struct MergeBatch;

// What the user asked for: the main window's operation radio buttons (none checked is a job the
// launcher refuses).
enum class Operation {
    None,
    Split,
    Merge,
};

// One job as the user set it up: the operation, the size list's entry (0-5; any other value is
// refused), the file (to split, the first piece or a merge batch file), the destination folder
// as typed, and the options it runs with.
struct JobRequest {
    Operation m_operation = Operation::Split;
    int m_nSize = 0;
    std::string m_strFile;
    std::string m_strFolder;
    AppOptions m_options;
};

// What a job came to.
enum class JobOutcome {
    Failed,     // an error ended it, or it has not run to an end
    Stopped,    // the user chose to stop
    Completed,  // the completion message was shown
};

struct JobResult {
    JobOutcome m_outcome = JobOutcome::Failed;
    // An error was shown on the way, even if the job then completed (a batch file that could not
    // be written after a split that succeeded).
    bool m_bErrorShown = false;
    // The files the job created or wrote into, in order (pieces, the checksum list, the batch
    // file, the rebuilt file); also those of a job that stopped or failed.
    std::vector<std::string> m_written;
};

// What a job needs of its host: the questions and the save chooser (WindowServices) and the
// progress window, whose Cancel requests the job collects.
class JobServices : public WindowServices {
  public:
    virtual ProgressWindow& Progress() = 0;
};

// The Start button: checks the request and runs the engine it asks for (the split, the merge
// from a first piece or from a merge batch file of ours). Every outcome is also told through the
// services; the progress window is closed at the end in every case.
JobResult RunJob(const JobRequest& request, JobServices& services);

// The engines on their own, without the launcher's checks of the request.
JobResult RunSplit(const JobRequest& request, JobServices& services);
JobResult RunMergeFromHeader(const JobRequest& request, JobServices& services);
JobResult RunMergeFromBatch(const JobRequest& request, const MergeBatch& batch,
                            JobServices& services);

}  // namespace vrn
