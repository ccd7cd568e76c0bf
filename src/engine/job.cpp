#include "engine/job.h"

#include <utility>

#include "engine/engine_host.h"

namespace vrn {

JobRequest JobFromMembers(int nOperation, int nSize, std::string strFile, std::string strFolder,
                          const AppOptions& options) {
    JobRequest request;
    request.m_operation = nOperation == 0   ? Operation::Split
                          : nOperation == 1 ? Operation::Merge
                                            : Operation::None;
    request.m_nSize = nSize;
    request.m_strFile = std::move(strFile);
    request.m_strFolder = std::move(strFolder);
    request.m_options = options;
    return request;
}

JobResult RunJob(const JobRequest& request, JobServices& services) {
    CEngineHost host(services, request);
    host.OnStart();
    return host.Result();
}

}  // namespace vrn
