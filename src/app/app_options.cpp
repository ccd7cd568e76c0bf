#include "app/app_options.h"

#include "platform/profile.h"

#include <string>
#include <utility>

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
    const std::pair<std::string, std::string> values[] = {
        {"File", std::to_string(options.m_nNaming)},
        {"Header", std::to_string(options.m_bHeader)},
        {"MakeBatch", std::to_string(options.m_bMakeBatch)},
    };
    profile.WriteStrings(kSection, values);
}

}  // namespace vrn
