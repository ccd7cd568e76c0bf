/*
 * Runs each job on a fresh engine host, so no result carries over, and returns what that host
 * gathered. RunJob enters through OnStart, which checks the request before choosing an engine; the
 * other functions call their engine directly.
 */
#include "engine/job.h"

#include "engine/engine_host.h"

namespace vrn {

JobResult RunJob(const JobRequest& request, JobServices& services) {
    CEngineHost host(services, request);
    host.OnStart();
    return host.Result();
}

JobResult RunSplit(const JobRequest& request, JobServices& services) {
    CEngineHost host(services, request);
    host.SplitFile();
    return host.Result();
}

JobResult RunMergeFromHeader(const JobRequest& request, JobServices& services) {
    CEngineHost host(services, request);
    host.MergeFromHeader();
    return host.Result();
}

JobResult RunMergeFromBatch(const JobRequest& request, const MergeBatch& batch,
                            JobServices& services) {
    CEngineHost host(services, request);
    host.MergeFromBatch(batch);
    return host.Result();
}

}  // namespace vrn
