#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrn {

// One line of a checksum list in the text format of GNU sha256sum: the digest as 64 hex
// digits, two blanks (or a blank and "*"), the file name. A name holding a backslash is
// written as sha256sum writes it: the line starts with "\" and the backslash is doubled.
struct ChecksumLine {
    std::string m_strDigest;  // 64 lower-case hex digits
    std::string m_strName;    // the file name as it stands in its folder
};

// The most pieces a split numbers: piece numbers are 32-bit signed.
inline constexpr std::int64_t kMaxPieceCount = std::numeric_limits<std::int32_t>::max();
// The longest line of a list: escape mark, digest, separator, a file name of 255 bytes (the
// longest a Linux file system holds) with every byte doubled, CR and LF.
inline constexpr std::int64_t kMaxChecksumLine = 1 + 64 + 2 + 2 * 255 + 2;
// The largest list a split writes: a line per piece and one for the split file.
inline constexpr std::int64_t kMaxChecksumListSize = (kMaxPieceCount + 1) * kMaxChecksumLine;
// The largest list a split of a file of nSourceSize bytes writes (every piece holds at least one
// byte of it); kMaxChecksumListSize for a size below 0 (not known).
std::int64_t MaxChecksumListSize(std::int64_t nSourceSize);

// "<file name>.sha256": the list written beside the pieces of that file.
std::string ChecksumListName(const std::string& strSourceName);

// A name the format holds unambiguously: no line break (which sha256sum escapes in ways that
// older versions and other checkers read differently).
bool FitsChecksumList(std::string_view name);

// The list's text, LF line ends. Every name must fit.
std::string FormatChecksumList(const std::vector<ChecksumLine>& lines);

// The lines of a list, nullopt when the text is not such a list (a line without its LF, a
// digest that is not 64 hex digits, a wrong separator, an empty name, an unknown escape, no
// line at all). A CR before a line's LF is dropped, as sha256sum drops it. Digests come back in
// lower case.
std::optional<std::vector<ChecksumLine>> ParseChecksumList(std::string_view text);

}  // namespace vrn
