/*
 * Indexes a checksum list's lines by name once, then pairs them with a set's names, giving back
 * positions in that list rather than the lines themselves.
 */
#include "merge/checksum_match.h"

namespace vrn {

bool NamesFileInFolder(std::string_view name) {
    // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

ChecksumMatch::ChecksumMatch(std::span<const ChecksumLine> lines) : m_nLines(lines.size()) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        m_bFolderFiles = m_bFolderFiles && NamesFileInFolder(lines[i].m_strName);
        // Positions are added in ascending order, so a rank picks a name's lines in list order.
        m_byName[lines[i].m_strName].push_back(i);
    }
}

std::optional<std::size_t> ChecksumMatch::LineOf(const std::string& strName,
                                                 std::size_t nRank) const {
    const auto found = m_byName.find(strName);
    if (found == m_byName.end() || nRank >= found->second.size()) {
        return std::nullopt;
    }
    return found->second[nRank];
}

std::optional<std::vector<std::size_t>> ChecksumMatch::Match(
    std::span<const std::string> pieceNames, const std::string& strSourceName) const {
    // One line for each piece and one for the split file, so no line is left over.
    if (!m_bFolderFiles || m_nLines != pieceNames.size() + 1) {
        return std::nullopt;
    }
    std::unordered_map<std::string, std::size_t> ranks;
    std::vector<std::size_t> found;
    found.reserve(m_nLines);
    for (const std::string& strName : pieceNames) {
        // The rank goes up with each use of a name, so no line is taken twice: pieces "a", "a" and
        // source "a" take ranks 0, 1 and 2.
        const std::optional<std::size_t> line = LineOf(strName, ranks[strName]++);
        if (!line) {
            return std::nullopt;
        }
        found.push_back(*line);
    }
    const std::optional<std::size_t> whole = LineOf(strSourceName, ranks[strSourceName]);
    if (!whole) {
        return std::nullopt;
    }
    found.push_back(*whole);
    return found;
}

}  // namespace vrn
