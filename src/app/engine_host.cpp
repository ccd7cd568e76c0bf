#include "app/engine_host.h"

namespace vrn {

CEngineHost::CEngineHost(WindowServices& services, AppOptions& options)
    : m_services(services), m_options(options), m_progressDlg(services.Progress())
{
}

}  // namespace vrn
