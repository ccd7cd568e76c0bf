#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"

namespace vrn {

// Where the recovery data reads the pieces' bytes from: any piece, any range, from any thread.
class PieceReader {
  public:
    virtual ~PieceReader() = default;
    // Fills buffer with the bytes of piece nPiece from nOffset, all of them inside the piece.
    // Throws FileError, also when the piece holds fewer bytes than that.
    virtual void Read(std::size_t nPiece, std::int64_t nOffset,
                      std::span<std::byte> buffer) const = 0;
};

// The piece files in one folder, by their plain names.
class FolderPieces final : public PieceReader {
  public:
    FolderPieces(std::string strFolder, std::span<const std::string> pieceNames);
    void Read(std::size_t nPiece, std::int64_t nOffset, std::span<std::byte> buffer) const override;
    std::string PathOf(std::size_t nPiece) const;

  private:
    std::string m_strFolder;
    std::vector<std::string> m_names;
};

// A piece as the split wrote it: its header's final bytes, then a range of the file split.
struct SourcePiece {
    std::vector<std::byte> m_header;
    std::int64_t m_nSourceOffset = 0;
    std::int64_t m_nDataLength = 0;
    std::int64_t Size() const { return static_cast<std::int64_t>(m_header.size()) + m_nDataLength; }
};

// The pieces made again from the file split, for pieces that have left with their media.
class SourcePieces final : public PieceReader {
  public:
    // source: open for reading for as long as this reads from it.
    SourcePieces(const File& source, std::vector<SourcePiece> pieces);
    void Read(std::size_t nPiece, std::int64_t nOffset, std::span<std::byte> buffer) const override;

  private:
    const File& m_source;
    std::vector<SourcePiece> m_pieces;
};

}  // namespace vrn
