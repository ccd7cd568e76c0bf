#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pieces/checksum_list.h"

namespace vrn {

// The one rule by which the lines of a checksum list belong to a set, which every merge and
// vrn-cli verify follow: every line names a plain file in the pieces' folder, every piece of
// the set has exactly one line and the one line left names the split file. Lines are matched by
// name, in any order; where names repeat (every piece named as the file), the lines of one name
// go to its pieces in piece order and the last to the split file.
class ChecksumMatch {
  public:
    explicit ChecksumMatch(std::span<const ChecksumLine> lines);

    // FALSE when a line names something else than a file in the pieces' folder ("/" in it, "."
    // or ".."): no such list belongs to a set.
    bool NamesFolderFiles() const { return m_bFolderFiles; }
    // The line of the piece named strName that is the nRank-th (from 0) of the set's pieces of
    // that name; nullopt when the list has none.
    std::optional<std::size_t> LineOf(const std::string& strName, std::size_t nRank) const;
    // For the whole set: the line of every piece in order and, last, the split file's; nullopt
    // when the list does not fit the set.
    std::optional<std::vector<std::size_t>> Match(std::span<const std::string> pieceNames,
                                                  const std::string& strSourceName) const;

  private:
    std::size_t m_nLines = 0;
    bool m_bFolderFiles = true;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byName;
};

// A name that stands for a file in the folder it is looked for in: not empty, not "." or "..",
// no "/" or NUL.
bool NamesFileInFolder(std::string_view name);

}  // namespace vrn
