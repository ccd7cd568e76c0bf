#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vrn {

class CEngineHost;
class File;
class PieceHeader;

// Where the bytes of an open piece that belong to the rebuilt file lie.
struct PieceData {
    std::int64_t nCount = 0;      // bytes to copy from where the piece stands; none below 1
    std::int64_t nDataStart = 0;  // where they begin, for the checksum list's digests
};

// The pieces one merge reads, numbered from 1: found from their headers, or named by a merge
// batch file.
class PieceSource {
  public:
    virtual ~PieceSource() = default;
    // The split file as the pieces describe it; it names the destination and the pieces.
    virtual const PieceHeader& Description() const = 0;
    // How many pieces there are when that is known before the first, else 0.
    virtual std::size_t Count() const = 0;
    // The path of piece nPiece in strFolder.
    virtual std::string PiecePath(const std::string& strFolder, int nPiece) = 0;
    // Reads what piece nPiece, just opened (nPieceSize bytes), tells of itself, leaving it at its
    // data. nullopt when that is damaged: the merge then asks DamagedPieceText and looks for the
    // piece again.
    virtual std::optional<PieceData> ReadPiece(File& piece, int nPiece,
                                               std::int64_t nPieceSize) = 0;
    virtual std::string DamagedPieceText() const = 0;
    // TRUE when piece nPiece, read and checked, is the last.
    virtual bool IsLast(int nPiece) const = 0;
};

// The one merge, on the engine host whose job runs (this struct is its friend).
struct MergeLoop {
    // After the pieces' description was read and checked: the destination opened, the pieces
    // copied into it one after another, each looked for until it is there and checked against
    // the checksum list (without one, against the recovery files beside it before it is copied),
    // then the whole file checked and finished. The caller owns the files, so that its guards
    // leave them on every way out.
    static void Run(CEngineHost& host, PieceSource& source, File& target, File& piece);
};

}  // namespace vrn
