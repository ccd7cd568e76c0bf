#pragma once

#include <cstdint>
#include <optional>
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
// The file is read once, at the first call, and kept in memory; a write replaces the file only
// when its text changes, starting again from the file when something else has changed it since.
class Profile {
  public:
    // No profile this program writes comes near this size; a larger file is taken as one that
    // cannot be read (defaults, never replaced), so that a runaway file cannot stall the start.
    static constexpr std::int64_t kMaxSize = std::int64_t{1} << 20;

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
    enum class Content { NotRead, Missing, Text, Unreadable };
    // Which version of the file was read: a change by anyone else alters one of these.
    struct Stamp {
        std::uint64_t m_dev = 0, m_ino = 0;
        std::int64_t m_size = 0, m_mtimeNs = 0, m_ctimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    // Of the file under the path (through a link), or of the open descriptor when one is given.
    static std::optional<Stamp> StampOf(const std::string& strPath, int fd = -1);

    void Load() const;
    // The text in memory, read at the first call; nullptr when the file cannot be read.
    const std::string* Text() const;

    std::string m_strPath;
    // The cache behind the const interface: the profile as the file last held it.
    mutable Content m_content = Content::NotRead;
    mutable std::string m_text;
    mutable std::optional<Stamp> m_stamp;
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
