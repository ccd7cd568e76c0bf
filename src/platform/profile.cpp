#include "platform/profile.h"

#include "platform/ascii_case.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/leading_number.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace vrn {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase(a, b);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nEnd = text.find('\n');
        if (nEnd == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, nEnd));
        text.remove_prefix(nEnd + 1);
    }
    return lines;
}

// The section name of a "[name]" line.
bool SectionOf(std::string_view line, std::string_view& name) {
    // Some editors begin a UTF-8 file with a byte order mark; it is kept, but not read as a name.
    if (line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3);
    }
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') {
        return false;
    }
    const auto nClose = line.find(']');
    if (nClose == std::string_view::npos) {
        return false;
    }
    name = Trim(line.substr(1, nClose - 1));
    return true;
}

bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    const auto nEq = line.find('=');
    if (nEq == std::string_view::npos) {
        return false;
    }
    key = Trim(line.substr(0, nEq));
    value = Trim(line.substr(nEq + 1));
    return !key.empty();
}

bool WriteTextAtomically(const std::string& strPath, const std::string& text) {
    const std::string strTemp = strPath + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // The new file keeps the access rights the user gave the old one (histories name files).
    struct stat st {};
    if (::stat(strPath.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    }
    std::size_t nDone = 0;
    bool bOk = true;
    while (nDone < text.size()) {
        const ssize_t n = ::write(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            bOk = false;
            break;
        }
        nDone += static_cast<std::size_t>(n);
    }
    bOk = ::fsync(fd) == 0 && bOk;
    bOk = ::close(fd) == 0 && bOk;
    if (!bOk || ::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        ::unlink(strTemp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string& value) {
    bool bInSection = false;
    for (std::string_view line : SplitLines(text)) {
        std::string_view name;
        if (SectionOf(line, name)) {
            bInSection = SameName(name, section);
            continue;
        }
        std::string_view k, v;
        if (bInSection && KeyOf(line, k, v) && SameName(k, key)) {
            value = std::string(v);
            return true;
        }
    }
    return false;
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
    const std::string strLine = std::string(key) + "=" + std::string(value);
    std::vector<std::string_view> lines = SplitLines(text);
    std::string out;
    bool bInSection = false;
    bool bDone = false;
    std::size_t nInsertAfter = std::string::npos;  // last line of the section found
    std::vector<std::string> result;
    result.reserve(lines.size() + 2);
    for (std::string_view line : lines) {
        std::string_view name;
        if (SectionOf(line, name)) {
            bInSection = !bDone && SameName(name, section);
            result.emplace_back(line);
            if (bInSection) {
                nInsertAfter = result.size() - 1;
            }
            continue;
        }
        std::string_view k, v;
        if (bInSection && !bDone && KeyOf(line, k, v) && SameName(k, key)) {
            result.push_back(strLine);
            bDone = true;
            continue;
        }
        result.emplace_back(line);
        if (bInSection && !Trim(line).empty()) {
            nInsertAfter = result.size() - 1;
        }
    }
    if (!bDone) {
        if (nInsertAfter != std::string::npos) {
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(nInsertAfter) + 1, strLine);
        } else {
            result.push_back("[" + std::string(section) + "]");
            result.push_back(strLine);
        }
    }
    for (const std::string& line : result) {
        out += line;
        out += '\n';
    }
    return out;
}

// A look at the file, never an open of it.
std::optional<Profile::Stamp> Profile::StampOf(const std::string& strPath, int fd) {
    struct stat st {};
    if ((fd >= 0 ? ::fstat(fd, &st) : ::stat(strPath.c_str(), &st)) != 0) {
        return std::nullopt;
    }
    constexpr std::int64_t kNs = 1000000000;
    return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::int64_t>(st.st_size),
                 st.st_mtim.tv_sec * kNs + st.st_mtim.tv_nsec,
                 st.st_ctim.tv_sec * kNs + st.st_ctim.tv_nsec};
}

// Through File, which opens regular files only: a folder or a FIFO under the name is a profile
// that cannot be read, never a hang.
void Profile::Load() const {
    m_text.clear();
    m_stamp = StampOf(m_strPath);
    File file;
    if (!file.Open(m_strPath, File::modeRead)) {
        m_content = ::access(m_strPath.c_str(), F_OK) == 0 ? Content::Unreadable : Content::Missing;
        return;
    }
    m_content = Content::Unreadable;
    std::optional<std::string> text;
    try {
        text = ReadSmallFile(file, kMaxSize);
    } catch (const FileError&) {
        return;
    }
    if (!text) {
        return;
    }
    m_stamp = StampOf(m_strPath, file.Descriptor());
    m_text = std::move(*text);
    m_content = Content::Text;
}

const std::string* Profile::Text() const {
    if (m_content == Content::NotRead) {
        Load();
    }
    return m_content == Content::Unreadable ? nullptr : &m_text;
}

int Profile::GetInt(std::string_view section, std::string_view key, int nDefault) const {
    std::string value;
    const std::string* pText = Text();
    if (pText == nullptr || !FindProfileValue(*pText, section, key, value)) {
        return nDefault;
    }
    return LeadingNumber(value);
}

std::string Profile::GetString(std::string_view section, std::string_view key,
                               std::string_view strDefault) const {
    std::string value;
    const std::string* pText = Text();
    if (pText == nullptr || !FindProfileValue(*pText, section, key, value)) {
        return std::string(strDefault);
    }
    return value;
}

bool Profile::WriteInt(std::string_view section, std::string_view key, int nValue) const {
    return WriteString(section, key, std::to_string(nValue));
}

bool Profile::WriteString(std::string_view section, std::string_view key,
                          std::string_view value) const {
    const std::pair<std::string, std::string> one{std::string(key), std::string(value)};
    return WriteStrings(section, std::span(&one, 1));
}

bool Profile::WriteStrings(std::string_view section,
                           std::span<const std::pair<std::string, std::string>> values) const {
    for (const auto& [key, value] : values) {
        if (value.find_first_of("\r\n") != std::string::npos) {
            return false;  // one value is one line
        }
    }
    // Another instance of the program or an editor may have written the file since it was
    // read: their lines are kept as a fresh read would keep them.
    if (m_content == Content::NotRead || StampOf(m_strPath) != m_stamp) {
        Load();
    }
    if (m_content == Content::Unreadable) {
        return false;  // never replace a profile we could not read
    }
    std::string text = m_text;
    for (const auto& [key, value] : values) {
        text = SetProfileValue(text, section, key, value);
    }
    if (m_content == Content::Text && text == m_text) {
        return true;  // the file already holds these values
    }
    if (static_cast<std::int64_t>(text.size()) > kMaxSize) {
        return false;  // a file the next start would not read
    }
    // The folder may not exist yet on a new account or for a new XDG_CONFIG_HOME; if it cannot
    // be made, the write below fails as silently as any other.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_strPath).parent_path(), error);
    // A profile kept elsewhere behind a link (a dotfiles folder) is replaced where it lies, so
    // the link stays.
    std::string strTarget = m_strPath;
    if (const std::unique_ptr<char, decltype(&std::free)> pReal(
            ::realpath(m_strPath.c_str(), nullptr), &std::free);
        pReal) {
        strTarget = pReal.get();
    }
    if (!WriteTextAtomically(strTarget, text)) {
        return false;
    }
    m_text = std::move(text);
    m_content = Content::Text;
    m_stamp = StampOf(m_strPath);
    return true;
}

std::string DefaultProfilePath() {
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    if (pszConfig != nullptr && pszConfig[0] == '/') {
        return std::string(pszConfig) + "/VRN.INI";
    }
    const char* pszHome = std::getenv("HOME");
    return std::string(pszHome != nullptr ? pszHome : ".") + "/.config/VRN.INI";
}

}  // namespace vrn
