#pragma once

#include <array>
#include <string_view>

namespace vrn {

// The program's version record.
struct VersionInfo {
    std::array<int, 4> m_fileVersion;
    std::array<int, 4> m_productVersion;
    std::string_view m_strFileDescription;
    std::string_view m_strInternalName;
    std::string_view m_strOriginalFilename;
    std::string_view m_strProductName;
    std::string_view m_strDisplay;  // as the version dialog shows it
};

inline constexpr VersionInfo kVersionInfo = {
    {1, 4, 1, 7},
    {1, 4, 1, 7},
    "Morvella",
    "Morvella",
    "VRN.EXE",
    "Morvella",
    "Morvella Version 1.41",
};

}  // namespace vrn
