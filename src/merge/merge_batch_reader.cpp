#include "merge/merge_batch_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <span>

#include "pieces/naming_scheme.h"
#include "pieces/path_parts.h"
#include "platform/ascii_case.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/leading_number.h"

namespace vrn {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The line from its fifth byte on; its first four bytes ("rem ") are not examined.
std::string_view Rest(const std::string& strLine) {
    return strLine.size() > 4 ? std::string_view(strLine).substr(4) : std::string_view();
}

// The conversions of sscanf with the format "rem %d/%d/%d %d:%d:%d"; a number too large for any
// date is kept as a value that no range check accepts.
class TimeLineScanner {
  public:
    explicit TimeLineScanner(std::string_view line) : m_line(line) {}

    bool Literal(char c) {
        if (m_nPos < m_line.size() && m_line[m_nPos] == c) {
            ++m_nPos;
            return true;
        }
        return false;
    }

    bool Number(std::int64_t& nValue) {
        while (m_nPos < m_line.size() && IsBlank(m_line[m_nPos])) {
            ++m_nPos;
        }
        bool bNegative = false;
        if (m_nPos < m_line.size() && (m_line[m_nPos] == '+' || m_line[m_nPos] == '-')) {
            bNegative = m_line[m_nPos] == '-';
            ++m_nPos;
        }
        if (m_nPos >= m_line.size() || !IsDigit(m_line[m_nPos])) {
            return false;
        }
        constexpr std::int64_t kHuge = std::int64_t{1} << 40;
        nValue = 0;
        for (; m_nPos < m_line.size() && IsDigit(m_line[m_nPos]); ++m_nPos) {
            nValue = std::min(nValue * 10 + (m_line[m_nPos] - '0'), kHuge);
        }
        if (bNegative) {
            nValue = -nValue;
        }
        return true;
    }

  private:
    std::string_view m_line;
    std::size_t m_nPos = 0;
};

// The instant of the local date and time on a time line; 0 (unset) for a line not in the form
// or a date outside 32-bit time.
std::int32_t ParseLocalTime(std::string_view line) {
    TimeLineScanner scan(line);
    std::array<std::int64_t, 6> v{};
    const bool bForm = scan.Literal('r') && scan.Literal('e') && scan.Literal('m') &&
                       scan.Number(v[0]) && scan.Literal('/') && scan.Number(v[1]) &&
                       scan.Literal('/') && scan.Number(v[2]) && scan.Number(v[3]) &&
                       scan.Literal(':') && scan.Number(v[4]) && scan.Literal(':') &&
                       scan.Number(v[5]);
    if (!bForm) {
        return 0;
    }
    v[0] -= 1900;
    v[1] -= 1;
    for (std::int64_t n : v) {
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
            return 0;
        }
    }
    std::tm tm{};
    tm.tm_year = static_cast<int>(v[0]);
    tm.tm_mon = static_cast<int>(v[1]);
    tm.tm_mday = static_cast<int>(v[2]);
    tm.tm_hour = static_cast<int>(v[3]);
    tm.tm_min = static_cast<int>(v[4]);
    tm.tm_sec = static_cast<int>(v[5]);
    tm.tm_isdst = -1;  // the time zone rules decide on daylight saving time
    tm.tm_wday = -1;   // stays so only when mktime fails; -1 is also a valid instant
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && tm.tm_wday == -1) {
        return 0;
    }
    if (t < kInt32Min || t > kInt32Max) {
        return 0;
    }
    return static_cast<std::int32_t>(t);
}

MergeBatch ParseDescription(const std::array<std::string, 8>& lines) {
    // Read in 64 bits, so that a count beyond a piece number's range is seen as such.
    const std::int64_t nPieces = LeadingNumber64(Rest(lines[0]));
    const std::int32_t nScheme = LeadingNumber(Rest(lines[1]));
    const std::string_view rawName = Rest(lines[2]);
    // Decimal text of any width: a file split without headers may be 2 GiB or more.
    const std::int64_t nSize = LeadingNumber64(Rest(lines[3]));

    if (nSize < 0) {
        throw MergeBatchError("negative size");
    }
    // Every piece holds at least one byte, and its number is 32 bits.
    if (nPieces < 1 || nPieces > nSize || nPieces > kInt32Max) {
        throw MergeBatchError("piece count out of range");
    }
    // Any other scheme names no piece at all.
    if (!IsKnownScheme(nScheme)) {
        throw MergeBatchError("naming scheme out of range");
    }
    // A header's limit, in the file's own bytes: no real name is longer.
    if (rawName.size() > static_cast<std::size_t>(kMaxStoredNameLength)) {
        throw MergeBatchError("name too long");
    }
    const std::optional<std::string> name = Cp932ToUtf8(rawName);
    if (!name) {
        throw MergeBatchError("name is not Shift_JIS");
    }
    if (!IsPlainFileName(*name)) {
        throw MergeBatchError("name is not a plain file name");
    }

    MergeBatch batch;
    PieceHeader& description = batch.m_description;
    description.m_nPiece = 1;
    description.m_nScheme = nScheme;
    description.m_strName = *name;
    description.m_size = nSize;
    description.m_ctime = ParseLocalTime(lines[4]);
    description.m_mtime = ParseLocalTime(lines[5]);
    description.m_atime = ParseLocalTime(lines[6]);
    description.m_attribute = static_cast<std::uint8_t>(LeadingNumber(Rest(lines[7])) & 0xFF);
    batch.m_nPieces = static_cast<std::int32_t>(nPieces);
    return batch;
}

}  // namespace

TextLineReader::TextLineReader(File& file) : m_pFile(&file) {}

TextLineReader::TextLineReader(std::string_view text) : m_text(text) {}

bool TextLineReader::Fill() {
    m_nPos = 0;
    if (m_pFile != nullptr) {
        m_buffer.resize(kChunk);
        const std::size_t nRead =
            m_pFile->Read(std::as_writable_bytes(std::span(m_buffer.data(), m_buffer.size())));
        m_buffer.resize(nRead);
    } else {
        const std::size_t nTake = std::min(kChunk, m_text.size());
        m_buffer.assign(m_text.substr(0, nTake));
        m_text.remove_prefix(nTake);
    }
    return !m_buffer.empty();
}

bool TextLineReader::ReadString(std::string& strLine) {
    strLine.clear();
    // One byte more than is kept, so that a CR just before the line end can still be dropped.
    constexpr std::size_t kHold = kMaxTextLine + 1;
    std::uint64_t nLength = 0;
    bool bEnded = false;
    while (!bEnded) {
        if (m_nPos == m_buffer.size() && (m_bEnd || !Fill())) {
            m_bEnd = true;
            if (nLength == 0) {
                return false;
            }
            break;
        }
        const char* pBegin = m_buffer.data() + m_nPos;
        const std::size_t nAvail = m_buffer.size() - m_nPos;
        const void* pLf = std::memchr(pBegin, '\n', nAvail);
        const std::size_t nTake =
            pLf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(pLf) - pBegin)
                           : nAvail;
        if (strLine.size() < kHold) {
            strLine.append(pBegin, std::min(nTake, kHold - strLine.size()));
        }
        nLength += nTake;
        m_nPos += nTake;
        if (pLf != nullptr) {
            ++m_nPos;
            ++nLength;  // a line end alone is a line too
            bEnded = true;
            if (nLength - 1 <= kHold && !strLine.empty() && strLine.back() == '\r') {
                strLine.pop_back();
            }
        }
    }
    if (strLine.size() > kMaxTextLine) {
        strLine.resize(kMaxTextLine);
    }
    return true;
}

bool HasMergeBatchName(const std::string& strPath) {
    return EqualsIgnoringAsciiCase(ExtractPathPart(strPath, PART_EXT), ".bat");
}

bool ReadMergeBatchMarker(TextLineReader& reader) {
    std::string strLine;
    reader.ReadString(strLine);  // the first line is not examined
    reader.ReadString(strLine);
    return strLine == kMergeBatchMarker;
}

PieceHeader MergeBatch::Piece(std::int32_t nPiece) const {
    PieceHeader piece = m_description;
    piece.m_nPiece = nPiece;
    return piece;
}

std::string MergeBatch::PiecePath(const std::string& strFolder, std::int32_t nPiece) const {
    return Piece(nPiece).MakePieceName(strFolder);
}

MergeBatch ReadMergeBatch(TextLineReader& reader) {
    // A missing line reads as an empty one.
    std::array<std::string, 8> lines;
    for (std::string& strLine : lines) {
        reader.ReadString(strLine);
    }
    return ParseDescription(lines);
}

MergeBatch ReadMergeBatchText(std::string_view text) {
    TextLineReader reader(text);
    return ReadMergeBatch(reader);
}

}  // namespace vrn
