#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pieces/piece_header.h"

namespace vrn {

class File;

// Keeps this much of one line; the rest of a longer line is skipped, so no line can exhaust
// memory.
inline constexpr std::size_t kMaxTextLine = 64 * 1024;

// Reads an open file line by line; a line ends with LF, a CR before it is dropped. Lines are
// the file's own bytes (CP932 for a merge batch file), at most kMaxTextLine of each.
class TextLineReader {
  public:
    explicit TextLineReader(File& file);
    // The same over bytes in memory, which must outlive the reader.
    explicit TextLineReader(std::string_view text);
    // FALSE at the end of the file, the line then empty. Throws FileError.
    bool ReadString(std::string& strLine);

  private:
    // Loads the next chunk; FALSE at the end.
    bool Fill();

    File* m_pFile = nullptr;  // not owned; null when reading from m_text
    std::string_view m_text;
    std::string m_buffer;
    std::size_t m_nPos = 0;
    bool m_bEnd = false;
};

// The second line of every merge batch file this program writes, which marks it as one.
inline constexpr std::string_view kMergeBatchMarker = "rem Morvella";

// A file given to a merge is read as a merge batch file when its name ends in ".bat" (in any
// case) and its second line is the marker line; any other file is taken for a first piece.
bool HasMergeBatchName(const std::string& strPath);
// Reads lines 1 and 2 of a file with such a name: TRUE when line 2 is the marker line, the reader
// then standing at the start of line 3. Throws FileError.
bool ReadMergeBatchMarker(TextLineReader& reader);

// A merge batch file whose description cannot be used.
class MergeBatchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a merge batch file describes: the split file and how many pieces it was split into. Every
// piece is named from the one description, so what is held does not grow with the count.
struct MergeBatch {
    // The split file's name, times, attribute and size, and the pieces' naming scheme; m_nPiece
    // is 1.
    PieceHeader m_description;
    // Pieces 1 to m_nPieces; at least 1 and at most the size (each piece holds a byte at least).
    std::int32_t m_nPieces = 0;

    // The description as piece nPiece's (1 to m_nPieces) would be.
    PieceHeader Piece(std::int32_t nPiece) const;
    // The path of piece nPiece in strFolder (MakePieceName of that piece's description).
    std::string PiecePath(const std::string& strFolder, std::int32_t nPiece) const;
};

// Reads the description from lines 3 to 10 of a merge batch file, the reader standing at the
// start of line 3. Throws MergeBatchError when the description is damaged (a count below 1,
// above the size or above 32 bits; a naming scheme outside 0-3; a name that is not a plain file
// name or longer than a header's, kMaxStoredNameLength CP932 bytes) and FileError when reading
// fails. Nothing is allocated per piece.
MergeBatch ReadMergeBatch(TextLineReader& reader);

// The same from the text of the file from its line 3 on (for tests and fuzzing).
MergeBatch ReadMergeBatchText(std::string_view text);

}  // namespace vrn
