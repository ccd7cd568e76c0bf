#include "app/app_options.h"

#include "platform/profile.h"

#include <string>
#include <utility>
#include <vector>

namespace vrn {

namespace {
constexpr const char* kSection = "Option";
}

AppOptions ReadAppOptions(const Profile& profile) {
    AppOptions options;
    options.m_nNaming = profile.GetInt(kSection, "File", 0);
    options.m_bHeader = profile.GetInt(kSection, "Header", 1);
    options.m_bMakeBatch = profile.GetInt(kSection, "MakeBatch", 1);
    options.m_bChecksum = profile.GetInt(kSection, "Checksum", 0);
    return options;
}

void WriteAppOptions(const Profile& profile, const AppOptions& options) {
    std::vector<std::pair<std::string, std::string>> values = {
        {"File", std::to_string(options.m_nNaming)},
        {"Header", std::to_string(options.m_bHeader)},
        {"MakeBatch", std::to_string(options.m_bMakeBatch)},
    };
    // A profile that never had the list turned on stays as it was.
    if (options.m_bChecksum != 0 || profile.GetString(kSection, "Checksum", "") != "") {
        values.emplace_back("Checksum", std::to_string(options.m_bChecksum));
    }
    profile.WriteStrings(kSection, values);
}

}  // namespace vrn
