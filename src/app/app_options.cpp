#include "app/app_options.h"

#include "platform/profile.h"

namespace vrn {

namespace {
constexpr const char* kSection = "Option";
}

AppOptions ReadAppOptions(const Profile& profile) {
    AppOptions options;
    options.m_nNaming = profile.GetInt(kSection, "File", 0);
    options.m_bHeader = profile.GetInt(kSection, "Header", 1);
    options.m_bMakeBatch = profile.GetInt(kSection, "MakeBatch", 1);
    return options;
}

void WriteAppOptions(const Profile& profile, const AppOptions& options) {
    profile.WriteInt(kSection, "File", options.m_nNaming);
    profile.WriteInt(kSection, "Header", options.m_bHeader);
    profile.WriteInt(kSection, "MakeBatch", options.m_bMakeBatch);
}

}  // namespace vrn
