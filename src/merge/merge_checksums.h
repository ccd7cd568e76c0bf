#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "merge/checksum_match.h"
#include "pieces/checksum_list.h"
#include "pieces/piece_digest.h"
#include "platform/sha256.h"

namespace vrn {

class File;

// The checksum list of a merge, looked for beside the pieces until it turns up (with the
// automatic size it is on the last medium), and the digests of the pieces copied so far, kept
// to be compared once it is there. Also remembers, for every piece, where it began in the
// rebuilt file and the state of the whole file's digest there, so that a piece can be read again.
class MergeChecksums {
  public:
    enum class Verdict {
        Good,          // every piece so far matches its line, or there is no list (yet)
        Unreadable,    // a list is there but cannot be read
        Malformed,     // a list is there but is not a checksum list
        OtherFiles,    // the list names other files than these pieces and the merged file
        Damaged,       // DamagedPiece() differs from its line
        WholeDiffers,  // the rebuilt file differs from the last line
    };

    // nSourceSize: the split file's recorded size (-1: not known), which bounds the list.
    MergeChecksums(std::string strListPath, std::string strSourceName,
                   std::int64_t nSourceSize = -1);

    const std::string& ListPath() const { return m_strListPath; }
    bool Found() const { return m_lines.has_value(); }

    // Before piece nPiece (1-based; the next one, or one already copied when read again) is
    // copied to the rebuilt file at nTargetStart. A piece already copied is forgotten with every
    // one after it, and the whole file's digest returns to where that piece began.
    void BeginPiece(int nPiece, std::int64_t nTargetStart);
    // The whole file's digest, which the copy of the current piece adds to.
    Sha256& Whole() { return m_whole; }
    // After the piece's bytes were hashed: its file name and digest.
    void EndPiece(const std::string& strName, const Sha256Digest& digest);
    // A piece copied while there is no list is not read again: only what its digest needs is
    // kept (its header's bytes; its data lie in the rebuilt file), so that a merge without a
    // list costs what it did before there were lists.
    void RememberPiece(const std::string& strName, std::string header, std::int64_t nDataSize);
    // Once the list is there: the digests of the pieces only remembered, from their headers and
    // the rebuilt file (open for reading), in order, and the whole file's digest up to the piece
    // being copied.
    // FALSE when keepGoing stopped it (the job stops: the digests are not to be used).
    bool CatchUp(const File& rebuilt, const KeepHashing& keepGoing = {});
    // TRUE while some piece is only remembered.
    bool Behind() const;

    // Looks for the list while it has not turned up: Good when there is none yet or it was read;
    // OtherFiles when its lines cannot be those of any set of pieces of this file.
    Verdict Look();
    // Looks for the list, then compares every piece hashed and not yet compared.
    Verdict Check();
    // After the last piece: the count of lines and the whole file's line.
    Verdict Finish();

    // The piece that Check found damaged, and where it began in the rebuilt file.
    int DamagedPiece() const { return m_nDamaged; }
    std::int64_t StartOf(int nPiece) const;
    const std::string& NameOf(int nPiece) const;

  private:
    struct Piece {
        std::string m_strName;
        std::string m_strDigest;
        std::int64_t m_nTargetStart = 0;
        Sha256 m_wholeBefore;
        bool m_bCompared = false;
        bool m_bRemembered = false;  // not hashed yet: m_header and the rebuilt file hold it
        std::string m_header;
        std::int64_t m_nDataSize = 0;
        std::size_t m_nRank = 0;  // how many pieces before it bear its name
    };

    // Gives the last piece its name and its rank among the pieces of that name.
    void NameLastPiece(const std::string& strName);

    std::string m_strListPath;
    std::string m_strSourceName;
    std::int64_t m_nSourceSize = -1;
    std::optional<std::vector<ChecksumLine>> m_lines;
    std::optional<ChecksumMatch> m_match;
    std::unordered_map<std::string, std::size_t> m_namedPieces;  // pieces so far by name
    std::vector<Piece> m_pieces;
    Sha256 m_whole;
    int m_nDamaged = 0;
};

// What reading a checksum list came to; lines are set only for Read.
enum class ListRead {
    Absent,
    Unreadable,
    Malformed,
    Read,
};
// nSourceSize: the split file's recorded size, which bounds the list (-1: not known); a larger
// file is no list of this set and is never read.
ListRead ReadChecksumList(const std::string& strPath, std::vector<ChecksumLine>& lines,
                          std::int64_t nSourceSize = -1);

}  // namespace vrn
