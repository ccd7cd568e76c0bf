/*
 * Turns a piece's description into header bytes and back, and derives piece names from it. All
 * writing goes through Bytes, which builds the complete header in memory before WriteTo touches
 * the file. All reading goes through ParseHeader, which takes its bytes from a ReadExact callback,
 * so files and memory obey the same checks. The name is UTF-8 in the object and is converted to
 * CP932 only at this boundary, which is why lengths are always taken from the converted text.
 */
#include "pieces/piece_header.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "pieces/naming_scheme.h"
#include "pieces/path_parts.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

constexpr int kShortHeader = static_cast<int>(kPieceMagic.size()) + 8;
// 4 + 4 + 12 + 1 + 4 bytes; the name's own bytes come on top. It must change together with the
// fields in Bytes and ParseHeader.
constexpr int kFirstExtra = 25;  // scheme, length, three times, attribute, size

void PutInt(std::vector<std::byte>& out, std::int32_t nValue) {
    // Shifting the unsigned value keeps negative numbers bit for bit. 258 is stored as 02 01 00
    // 00, whatever the machine's byte order.
    const auto u = static_cast<std::uint32_t>(nValue);
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::byte>((u >> (8 * i)) & 0xFF));
    }
}

// Reads exactly the count or answers false; never leaves unread bytes in the output.
using ReadExact = std::function<bool(std::byte*, std::size_t)>;

// Leaves nValue alone when four bytes cannot be read.
bool GetInt(const ReadExact& read, std::int32_t& nValue) {
    std::byte b[4];
    if (!read(b, 4)) {
        return false;
    }
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) {
        u |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    }
    nValue = static_cast<std::int32_t>(u);
    return true;
}

// Fields are read strictly in stored order, and each goes into the header as soon as it is
// accepted, so a false answer can leave a mix of old and new values.
bool ParseHeader(PieceHeader& header, const ReadExact& read, int nExpectedPiece) {
    std::byte magic[kPieceMagic.size()];
    if (!read(magic, sizeof magic) || std::memcmp(magic, kPieceMagic.data(), sizeof magic) != 0) {
        return false;
    }
    std::int32_t nContinued = 0;
    std::int32_t nPiece = 0;
    if (!GetInt(read, nContinued)) {
        return false;
    }
    header.m_bContinued = nContinued;
    if (!GetInt(read, nPiece)) {
        return false;
    }
    header.m_nPiece = nPiece;
    // Checked before the piece-1 fields, so another piece's header is refused without reading
    // further.
    if (nPiece != nExpectedPiece) {
        return false;
    }
    // Later pieces end here; scheme, name, times and size keep what the object held before.
    if (nPiece != 1) {
        return true;
    }
    std::int32_t nScheme = 0;
    std::int32_t nLength = 0;
    if (!GetInt(read, nScheme)) {
        return false;
    }
    header.m_nScheme = nScheme;
    // The range is checked before the string is allocated, so a damaged length cannot ask for a
    // huge or negative amount of memory.
    if (!GetInt(read, nLength) || nLength < 0 || nLength > kMaxStoredNameLength) {
        return false;
    }
    std::string raw(static_cast<std::size_t>(nLength), '\0');
    if (!read(reinterpret_cast<std::byte*>(raw.data()), raw.size())) {
        return false;
    }
    const std::optional<std::string> name = Cp932ToUtf8(raw);
    // Bytes that are not CP932 fail here, and so does a name with a folder or drive in it, so a
    // header cannot lead out of the target folder.
    if (!name || CheckHeaderName(*name) != HeaderNameFault::None) {
        return false;
    }
    header.m_strName = *name;
    std::byte attribute{};
    if (!GetInt(read, header.m_ctime) || !GetInt(read, header.m_mtime) ||
        !GetInt(read, header.m_atime) || !read(&attribute, 1)) {
        return false;
    }
    header.m_attribute = static_cast<std::uint8_t>(attribute);
    std::int32_t nSize = 0;
    if (!GetInt(read, nSize) || nSize < 0) {
        return false;
    }
    header.m_size = nSize;
    return true;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // The length 3 is given because the set itself contains a NUL, at which a plain literal would
    // end.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        return false;
    }
    // Only a letter before the colon makes a drive: "C:x" is refused, "1:x" passes.
    const bool bDrive = name.size() >= 2 && name[1] == ':' &&
                        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return !bDrive;
}

HeaderNameFault CheckHeaderName(std::string_view name) {
    // Conversion comes first because the limit counts stored bytes: 130 two-byte characters take
    // 260 and are too long, though they are only 130 characters.
    const std::optional<std::string> stored = Utf8ToCp932(name);
    if (!stored) {
        return HeaderNameFault::NotShiftJis;
    }
    if (stored->size() > static_cast<std::size_t>(kMaxStoredNameLength)) {
        return HeaderNameFault::TooLong;
    }
    return IsPlainFileName(name) ? HeaderNameFault::None : HeaderNameFault::NotPlain;
}

int PieceHeader::HeaderSize(bool bHeaderFlag) const {
    if (!bHeaderFlag) {
        return 0;
    }
    if (m_nPiece != 1) {
        return kShortHeader;
    }
    const std::optional<std::string> name = Utf8ToCp932(m_strName);
    // "setup.exe" gives 13 + 25 + 9 = 47. For a name CP932 cannot hold, the UTF-8 length stands
    // in; Bytes makes no header for such a name.
    const std::size_t nLength = name ? name->size() : m_strName.size();
    return kShortHeader + kFirstExtra + static_cast<int>(nLength);
}

std::optional<std::vector<std::byte>> PieceHeader::Bytes() const {
    std::vector<std::byte> out;
    out.reserve(64);
    for (char c : kPieceMagic) {
        out.push_back(static_cast<std::byte>(c));
    }
    PutInt(out, m_bContinued);
    PutInt(out, m_nPiece);
    if (m_nPiece == 1) {
        const std::optional<std::string> name = Utf8ToCp932(m_strName);
        if (!name || name->size() > static_cast<std::size_t>(kMaxStoredNameLength)) {
            return std::nullopt;
        }
        // The field holds 32 bits; a larger size must not be written as a wrong one.
        if (m_size < 0 || m_size > kLargestHeaderFile) {
            return std::nullopt;
        }
        PutInt(out, m_nScheme);
        PutInt(out, static_cast<std::int32_t>(name->size()));
        for (char c : *name) {
            out.push_back(static_cast<std::byte>(c));
        }
        PutInt(out, m_ctime);
        PutInt(out, m_mtime);
        PutInt(out, m_atime);
        out.push_back(static_cast<std::byte>(m_attribute));
        PutInt(out, static_cast<std::int32_t>(m_size));
    }
    return out;
}

bool PieceHeader::WriteTo(File& file) const {
    // Every refusal is settled before the first write, so only a failing write can leave part of a
    // header behind.
    const std::optional<std::vector<std::byte>> out = Bytes();
    if (!out) {
        return false;
    }
    try {
        file.Write(*out);
    } catch (const FileError&) {
        return false;
    }
    return true;
}

bool PieceHeader::ReadFrom(File& file, int nExpectedPiece) {
    // A short read counts as failure, so a file that ends inside the header is answered with
    // false.
    const ReadExact read = [&file](std::byte* p, std::size_t n) {
        return file.Read(std::span<std::byte>(p, n)) == n;
    };
    try {
        return ParseHeader(*this, read, nExpectedPiece);
    } catch (const FileError&) {
        return false;
    }
}

bool PieceHeader::ReadFromBytes(std::span<const std::byte> bytes, int nExpectedPiece,
                                std::size_t* pConsumed) {
    std::size_t nPos = 0;
    const ReadExact read = [&](std::byte* p, std::size_t n) {
        // nPos never passes the end, so the subtraction cannot wrap around.
        if (bytes.size() - nPos < n) {
            return false;
        }
        std::memcpy(p, bytes.data() + nPos, n);
        nPos += n;
        return true;
    };
    const bool bOk = ParseHeader(*this, read, nExpectedPiece);
    // On failure *pConsumed keeps its old value.
    if (bOk && pConsumed != nullptr) {
        *pConsumed = nPos;
    }
    return bOk;
}

bool PieceHeader::ReadFromFile(const std::string& strPath, int nExpectedPiece) {
    File file;
    if (!file.Open(strPath, File::modeRead | File::shareDenyWrite | File::typeBinary)) {
        return false;
    }
    return ReadFrom(file, nExpectedPiece);
}

// Needs the name and scheme from piece 1 as well as m_nPiece. For "setup.exe" and piece 12 the
// schemes give, in order, "setup012.VRN", "setup012.exe", "setup.012" and "setup.exe"; piece 1000
// simply gets four digits.
std::string PieceHeader::MakePieceName(const std::string& strFolder) const {
    const std::string strNumber = PadNumber(m_nPiece, 3, '0');
    const std::string strBase = ExtractPathPart(m_strName, PART_FNAME);
    const std::string strExt = ExtractPathPart(m_strName, PART_EXT);
    std::string strPiece;
    // The scheme may be any stored number, as ParseHeader does not check its range; the default
    // branch catches the unknown ones.
    switch (static_cast<NamingScheme>(m_nScheme)) {
        case NamingScheme::NumberedVrn:
            strPiece = strBase + strNumber + ".VRN";
            break;
        case NamingScheme::NumberedSameExt:
            strPiece = strBase + strNumber + strExt;
            break;
        case NamingScheme::NumberExt:
            strPiece = strBase + "." + strNumber;
            break;
        case NamingScheme::Unchanged:
            strPiece = m_strName;
            break;
        default:
            return {};
    }
    return JoinPath(strFolder, strPiece);
}

std::int32_t ClampToInt32(std::int64_t nValue) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // 3000000000 becomes 2147483647, where a bare cast would turn it negative.
    return static_cast<std::int32_t>(std::clamp(nValue, kMin, kMax));
}

}  // namespace vrn
