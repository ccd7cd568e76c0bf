/*
 * Binds the host's three references, whose objects must outlive their use.
 */
#include "app/engine_host.h"

namespace vrn {

CEngineHost::CEngineHost(WindowServices& services, ProgressWindow& progress, AppOptions& options)
    : m_services(services), m_options(options), m_progressDlg(progress) {}

}  // namespace vrn
