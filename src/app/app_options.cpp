#include "app/app_options.h"

#include "app/piece_size.h"
#include "platform/profile.h"

#include <string>
#include <utility>
#include <vector>

namespace vrn {

namespace {
constexpr const char* kSection = "Option";
}

bool MergeBatchFits(int bHeader, int nNaming) {
    constexpr int kNamingUnchanged = 3;
    return bHeader == 0 && nNaming != kNamingUnchanged;
}

bool MakesMergeBatch(const AppOptions& options) {
    return options.m_bMakeBatch != 0 && MergeBatchFits(options.m_bHeader, options.m_nNaming);
}

AppOptions ReadAppOptions(const Profile& profile) {
    AppOptions options;
    options.m_nNaming = profile.GetInt(kSection, "File", 0);
    options.m_bHeader = profile.GetInt(kSection, "Header", 1);
    options.m_bMakeBatch = profile.GetInt(kSection, "MakeBatch", 1);
    options.m_bChecksum = profile.GetInt(kSection, "Checksum", 0);
    // Stored as plain decimal bytes; the field's forms ("25M") are taken too.
    options.m_nCustomSize =
        ParsePieceSize(profile.GetString(kSection, "CustomSize", "")).value_or(0);
    options.m_bRecovery = profile.GetInt(kSection, "Recovery", 0);
    // A redundancy out of range is no choice the dialog could have stored.
    options.m_nRecoveryPercent =
        profile.GetInt(kSection, "RecoveryPercent", kDefaultRecoveryPercent);
    if (options.m_nRecoveryPercent < kMinRecoveryPercent ||
        options.m_nRecoveryPercent > kMaxRecoveryPercent) {
        options.m_nRecoveryPercent = kDefaultRecoveryPercent;
    }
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
    // Only once a size has been set, so that a profile of the five fixed sizes stays as it was;
    // a size cleared later is stored as 0, which reads as none.
    if (options.m_nCustomSize > 0 || !profile.GetString(kSection, "CustomSize", "").empty()) {
        values.emplace_back("CustomSize", std::to_string(options.m_nCustomSize));
    }
    // Both only once set, as the list above.
    if (options.m_bRecovery != 0 || !profile.GetString(kSection, "Recovery", "").empty()) {
        values.emplace_back("Recovery", std::to_string(options.m_bRecovery));
    }
    if (options.m_nRecoveryPercent != kDefaultRecoveryPercent ||
        !profile.GetString(kSection, "RecoveryPercent", "").empty()) {
        values.emplace_back("RecoveryPercent", std::to_string(options.m_nRecoveryPercent));
    }
    profile.WriteStrings(kSection, values);
}

}  // namespace vrn
