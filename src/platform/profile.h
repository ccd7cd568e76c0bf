#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vrn {

// The application's profile: a sectioned text file of key=value lines. Reading follows the
// profile functions of the desktop: a missing file, section or key gives the default, section
// and key names match without regard to letter case. Writing replaces the key's value or adds
// the key (and its section), keeps every other line, and replaces the file atomically. No call
// reports an error: a profile that cannot be read gives defaults, a failed write is lost.
class Profile {
  public:
    explicit Profile(std::string strPath) : m_strPath(std::move(strPath)) {}

    const std::string& Path() const { return m_strPath; }

    int GetInt(std::string_view section, std::string_view key, int nDefault) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view strDefault) const;
    bool WriteInt(std::string_view section, std::string_view key, int nValue) const;
    bool WriteString(std::string_view section, std::string_view key, std::string_view value) const;
    // Several keys of one section in one replacement of the file.
    bool WriteStrings(std::string_view section,
                      std::span<const std::pair<std::string, std::string>> values) const;

  private:
    std::string m_strPath;
};

// $XDG_CONFIG_HOME/VRN.INI, or ~/.config/VRN.INI.
std::string DefaultProfilePath();

// The value of a key in profile text (exposed for the parser's tests and fuzzing).
bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string& value);
// Profile text with the key set to the value, everything else kept.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

}  // namespace vrn
