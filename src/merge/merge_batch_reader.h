#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pieces/piece_header.h"

namespace vrn {

class File;

// Reads an open file line by line; a line ends with LF, a CR before it is dropped. Lines are
// the file's own bytes (CP932 for a merge batch file).
class TextLineReader {
  public:
    explicit TextLineReader(File& file);
    // FALSE at the end of the file, the line then empty. Throws FileError.
    bool ReadString(std::string& strLine);

  private:
    File& m_file;
    std::string m_buffer;
    std::size_t m_nPos = 0;
    bool m_bEnd = false;
};

// A merge batch file whose description cannot be used.
class MergeBatchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the description from lines 3 to 10 of a merge batch file, the reader standing at the
// start of line 3: one PieceHeader per piece, numbered from 1. Throws MergeBatchError when the
// description is damaged and FileError when reading fails.
std::vector<PieceHeader> ReadMergeBatch(TextLineReader& reader);

// The same from the text of the file from its line 3 on (for tests and fuzzing).
std::vector<PieceHeader> ReadMergeBatchText(std::string_view text);

}  // namespace vrn
