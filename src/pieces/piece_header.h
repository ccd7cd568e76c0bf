#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrn {

class File;

// "<VrN>": the first five bytes of every piece that carries a header.
inline constexpr std::string_view kPieceMagic = "<VrN>";
// A name longer than this never comes from a real path and is taken for damage.
inline constexpr int kMaxStoredNameLength = 259;
// The largest file a header describes: its size field is signed 32-bit (2 GiB less a byte).
inline constexpr std::int64_t kLargestHeaderFile = std::numeric_limits<std::int32_t>::max();

// The description of a split file and of one of its pieces, and its byte format at the start of
// a piece: magic, continuation flag, piece number, and in piece 1 the scheme, name (CP932,
// counted in bytes), creation, last write and last access time, attribute byte and size, every
// integer four little-endian bytes.
class PieceHeader {
  public:
    std::int32_t m_bContinued = 0;
    std::int32_t m_nPiece = 0;
    std::int32_t m_nScheme = 0;
    std::string m_strName;  // UTF-8 inside the program; CP932 in the header
    std::int32_t m_ctime = 0;
    std::int32_t m_mtime = 0;
    std::int32_t m_atime = 0;
    std::uint8_t m_attribute = 0;
    // 64 bits for the description of a file split without headers; the header's field takes
    // 32 (signed), and WriteTo refuses a size beyond it.
    std::int64_t m_size = 0;

    // Bytes the header takes in piece m_nPiece: 0 with the header flag off, 13, or 38 + N for
    // piece 1 where N is the CP932 length of the name.
    int HeaderSize(bool bHeaderFlag) const;
    // FALSE when a write fails, or the name cannot be held in CP932 or piece 1's size does not
    // fit its 32-bit field (then nothing is written).
    bool WriteTo(File& file) const;
    // The bytes WriteTo writes; nullopt where it writes nothing.
    std::optional<std::vector<std::byte>> Bytes() const;
    // Reads a header at the current position and answers whether it is the header of piece
    // nExpectedPiece. Piece-1 fields are read only for piece 1; fields read before a failure
    // stay changed. A short file, a damaged name or length, or a negative size answer FALSE.
    bool ReadFrom(File& file, int nExpectedPiece);
    bool ReadFromFile(const std::string& strPath, int nExpectedPiece);
    // The same from bytes in memory; the count of bytes the header took on success.
    bool ReadFromBytes(std::span<const std::byte> bytes, int nExpectedPiece,
                       std::size_t* pConsumed = nullptr);
    std::string GetSourceName() const { return m_strName; }
    // Full path of piece m_nPiece in the folder under m_nScheme; empty for a scheme outside 0-3.
    std::string MakePieceName(const std::string& strFolder) const;
};

// A name that can stand for a file in a folder: not empty, not "." or "..", no "/", "\", NUL
// or drive prefix.
bool IsPlainFileName(std::string_view name);

// Why a file's name cannot stand in piece 1's header.
enum class HeaderNameFault {
    None,
    NotShiftJis,  // CP932 cannot hold it
    TooLong,      // more than kMaxStoredNameLength CP932 bytes
    NotPlain,     // not a plain file name (IsPlainFileName)
};

// The one rule for the name in a header: the split writes only names that pass it, and the
// reader takes a header whose name fails it for a damaged one.
HeaderNameFault CheckHeaderName(std::string_view name);

// A 64-bit time or size in the 32-bit field of a piece header, clamped to its range.
std::int32_t ClampToInt32(std::int64_t nValue);

}  // namespace vrn
