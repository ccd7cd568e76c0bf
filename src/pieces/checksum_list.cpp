/*
 * Turns digests and file names into the text of a sha256sum list and back. FormatChecksumList
 * checks nothing itself, so names must pass FitsChecksumList beforehand. ParseChecksumList tests
 * each line and gives up the whole list at the first bad one, without a partial result. In both
 * directions a leading backslash on the line marks an escaped name.
 */
#include "pieces/checksum_list.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <cctype>

namespace vrn {

namespace {

constexpr std::size_t kDigestDigits = 64;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Takes each backslash together with the character after it, so two backslashes followed by n give
// one backslash and a plain n, not a line feed. A lone backslash at the end or an unknown escape
// gives nullopt.
std::optional<std::string> Unescape(std::string_view name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            text += name[i];
            continue;
        }
        if (++i == name.size()) {
            return std::nullopt;
        }
        switch (name[i]) {
            case '\\':
                text += '\\';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

}  // namespace

std::int64_t MaxChecksumListSize(std::int64_t nSourceSize) {
    if (nSourceSize < 0) {
        return kMaxChecksumListSize;
    }
    // A source of 10 bytes makes at most 10 pieces, so 11 lines of 579 bytes, 6369 in all. Capping
    // the count first keeps the product within 64 bits.
    return (std::min(nSourceSize, kMaxPieceCount) + 1) * kMaxChecksumLine;
}

std::string ChecksumListName(const std::string& strSourceName) {
    return strSourceName + ".sha256";
}

bool FitsChecksumList(std::string_view name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string_view::npos;
}

std::string FormatChecksumList(const std::vector<ChecksumLine>& lines) {
    std::string text;
    for (const ChecksumLine& line : lines) {
        // The mark covers the whole line and must agree with the doubling below: the name a\b is
        // written as a\\b on a line that starts with a backslash.
        const bool bEscape = line.m_strName.find('\\') != std::string::npos;
        if (bEscape) {
            text += '\\';
        }
        text += line.m_strDigest;
        text += "  ";
        for (const char c : line.m_strName) {
            text += c;
            if (c == '\\') {
                text += '\\';
            }
        }
        text += '\n';
    }
    return text;
}

std::optional<std::vector<ChecksumLine>> ParseChecksumList(std::string_view text) {
    std::vector<ChecksumLine> lines;
    while (!text.empty()) {
        const std::size_t nEnd = text.find('\n');
        if (nEnd == std::string_view::npos) {
            return std::nullopt;  // cut short
        }
        std::string_view line = text.substr(0, nEnd);
        text.remove_prefix(nEnd + 1);
        // A list saved on Windows ends its lines with CR LF, which sha256sum takes too.
        if (!line.empty() && line.back() == '\r') {
            // An escaped CR at the end of a name is still a backslash and an r here, so it is not
            // lost.
            line.remove_suffix(1);
        }
        const bool bEscaped = !line.empty() && line.front() == '\\';
        if (bEscaped) {
            line.remove_prefix(1);
        }
        // The length test comes first because the tests after it index up to the second separator
        // character; 67 is the digest, the separator and a name of one character.
        if (line.size() < kDigestDigits + 3 ||
            !std::all_of(line.begin(), line.begin() + kDigestDigits, IsHexDigit) ||
            line[kDigestDigits] != ' ' ||
            (line[kDigestDigits + 1] != ' ' && line[kDigestDigits + 1] != '*')) {
            return std::nullopt;
        }
        ChecksumLine entry;
        for (const char c : line.substr(0, kDigestDigits)) {
            entry.m_strDigest += AsciiLower(c);
        }
        const std::string_view name = line.substr(kDigestDigits + 2);
        if (bEscaped) {
            std::optional<std::string> unescaped = Unescape(name);
            if (!unescaped) {
                return std::nullopt;
            }
            entry.m_strName = std::move(*unescaped);
        } else {
            entry.m_strName = std::string(name);
        }
        if (entry.m_strName.empty()) {
            return std::nullopt;
        }
        lines.push_back(std::move(entry));
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    return lines;
}

}  // namespace vrn
