/*
 * Checks the pieces of a merge, then the rebuilt file, against a checksum list that may turn up
 * only partway through. A piece starts with BeginPiece and ends in EndPiece with its digest, or in
 * RememberPiece, which puts off the hashing until CatchUp reads the data back from the rebuilt
 * file. Look loads the list, Check compares the piece digests and Finish the digest of the whole
 * file. That running digest is shared by the copy and CatchUp, so the data must enter it in piece
 * order.
 */
#include "merge/merge_checksums.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <span>
#include <utility>

#include "pieces/piece_digest.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

// What can be told of a list before any piece is read: a line for a piece at least and one for
// the split file (the names are checked by ChecksumMatch).
bool CouldListPieces(const std::vector<ChecksumLine>& lines, const std::string& strSourceName) {
    return lines.size() >= 2 &&
           std::any_of(lines.begin(), lines.end(),
                       [&](const ChecksumLine& line) { return line.m_strName == strSourceName; });
}

}  // namespace

ListRead ReadChecksumList(const std::string& strPath, std::vector<ChecksumLine>& lines,
                          std::int64_t nSourceSize) {
    File file;
    if (!file.Open(strPath, File::modeRead | File::shareDenyNone | File::typeBinary)) {
        const int nError = file.LastError();
        // Only a missing file or folder counts as no list. Look turns Absent into Good, so any
        // other failure has to stay distinct or the merge would go on unchecked.
        return nError == ENOENT || nError == ENOTDIR ? ListRead::Absent : ListRead::Unreadable;
    }
    std::optional<std::string> text;
    try {
        text = ReadSmallFile(file, MaxChecksumListSize(nSourceSize));
    } catch (const FileError&) {
        return ListRead::Unreadable;
    } catch (const std::bad_alloc&) {
        return ListRead::Unreadable;
    }
    if (!text) {
        return ListRead::Malformed;
    }
    std::optional<std::vector<ChecksumLine>> parsed = ParseChecksumList(*text);
    if (!parsed) {
        return ListRead::Malformed;
    }
    lines = std::move(*parsed);
    return ListRead::Read;
}

MergeChecksums::MergeChecksums(std::string strListPath, std::string strSourceName,
                               std::int64_t nSourceSize)
    : m_strListPath(std::move(strListPath)),
      m_strSourceName(std::move(strSourceName)),
      m_nSourceSize(nSourceSize) {}

// With pieces 1 to 4 held, BeginPiece(2) brings back the digest saved before piece 2, drops pieces
// 2 to 4 and appends a new piece 2. A number past the next one would still be appended as the
// next, so nPiece must be from 1 to the held count plus 1.
void MergeChecksums::BeginPiece(int nPiece, std::int64_t nTargetStart) {
    const auto nIndex = static_cast<std::size_t>(nPiece - 1);
    if (nIndex < m_pieces.size()) {
        m_whole = m_pieces[nIndex].m_wholeBefore;
        // The name counts go down with the dropped pieces; otherwise a piece read again would get
        // too high a rank.
        for (std::size_t i = nIndex; i < m_pieces.size(); ++i) {
            if (!m_pieces[i].m_strName.empty()) {
                --m_namedPieces[m_pieces[i].m_strName];
            }
        }
        m_pieces.resize(nIndex);
    }
    m_pieces.push_back(Piece{{}, {}, nTargetStart, m_whole, false, false, {}, 0, 0});
}

void MergeChecksums::NameLastPiece(const std::string& strName) {
    Piece& piece = m_pieces.back();
    // Naming the same piece again first gives back its earlier count, so it never counts itself.
    if (!piece.m_strName.empty()) {
        --m_namedPieces[piece.m_strName];
    }
    piece.m_strName = strName;
    // The rank is the count before this piece: two pieces both called data.bin get 0 and 1.
    piece.m_nRank = m_namedPieces[strName]++;
}

void MergeChecksums::RememberPiece(const std::string& strName, std::string header,
                                   std::int64_t nDataSize) {
    NameLastPiece(strName);
    Piece& piece = m_pieces.back();
    // The digest stays empty, so Check passes over this piece until CatchUp has filled it in.
    piece.m_bRemembered = true;
    piece.m_header = std::move(header);
    piece.m_nDataSize = nDataSize;
}

bool MergeChecksums::Behind() const {
    for (const Piece& piece : m_pieces) {
        if (piece.m_bRemembered) {
            return true;
        }
    }
    return false;
}

bool MergeChecksums::CatchUp(const File& rebuilt, const KeepHashing& keepGoing) {
    for (Piece& piece : m_pieces) {
        if (!piece.m_bRemembered) {
            // BeginPiece saved a state that lacked the remembered pieces; reading the current
            // piece again would otherwise return to it.
            if (&piece == &m_pieces.back() && piece.m_strDigest.empty()) {
                // The piece being copied now begins where the remembered ones end.
                piece.m_wholeBefore = m_whole;
            }
            continue;
        }
        piece.m_wholeBefore = m_whole;
        Sha256 digest;
        // The piece's digest covers its header and then its data, while m_whole takes the data
        // alone.
        digest.Update(std::as_bytes(std::span(piece.m_header)));
        if (!HashRange(rebuilt, piece.m_nTargetStart, piece.m_nDataSize, digest, m_whole,
                       keepGoing)) {
            return false;
        }
        piece.m_strDigest = DigestHex(digest.Digest());
        piece.m_bRemembered = false;
        piece.m_header.clear();
    }
    return true;
}

void MergeChecksums::EndPiece(const std::string& strName, const Sha256Digest& digest) {
    NameLastPiece(strName);
    m_pieces.back().m_strDigest = DigestHex(digest);
}

std::int64_t MergeChecksums::StartOf(int nPiece) const {
    // at() throws std::out_of_range for a piece that is not held, number 0 included.
    return m_pieces.at(static_cast<std::size_t>(nPiece - 1)).m_nTargetStart;
}

const std::string& MergeChecksums::NameOf(int nPiece) const {
    return m_pieces.at(static_cast<std::size_t>(nPiece - 1)).m_strName;
}

MergeChecksums::Verdict MergeChecksums::Look() {
    if (!m_lines) {
        std::vector<ChecksumLine> lines;
        switch (ReadChecksumList(m_strListPath, lines, m_nSourceSize)) {
            case ListRead::Absent:
                // m_lines stays unset, so the next call looks on the disk again.
                return Verdict::Good;
            case ListRead::Unreadable:
                return Verdict::Unreadable;
            case ListRead::Malformed:
                return Verdict::Malformed;
            case ListRead::Read:
                break;
        }
        ChecksumMatch match(lines);
        if (!match.NamesFolderFiles() || !CouldListPieces(lines, m_strSourceName)) {
            return Verdict::OtherFiles;
        }
        // Both are stored only once the list has passed, so m_match is set whenever m_lines is.
        m_match = std::move(match);
        m_lines = std::move(lines);
    }
    return Verdict::Good;
}

MergeChecksums::Verdict MergeChecksums::Check() {
    if (const Verdict verdict = Look(); verdict != Verdict::Good || !m_lines) {
        return verdict;
    }
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        Piece& piece = m_pieces[i];
        if (piece.m_bCompared || piece.m_strDigest.empty()) {
            continue;
        }
        // Every piece has its line, and one line is left for the whole file.
        const std::optional<std::size_t> line = m_match->LineOf(piece.m_strName, piece.m_nRank);
        // With 4 lines, pieces 1 to 3 can match; a fourth (i = 3) gives 3 + 1 >= 4 and means
        // another set.
        if (i + 1 >= m_lines->size() || !line) {
            return Verdict::OtherFiles;
        }
        if ((*m_lines)[*line].m_strDigest != piece.m_strDigest) {
            // m_bCompared stays false, so a later Check compares this piece again.
            m_nDamaged = static_cast<int>(i + 1);
            return Verdict::Damaged;
        }
        piece.m_bCompared = true;
    }
    return Verdict::Good;
}

// Neither looks for the list nor compares piece digests, so Check has to come first, after the
// last piece.
MergeChecksums::Verdict MergeChecksums::Finish() {
    if (!m_lines) {
        return Verdict::Good;
    }
    std::vector<std::string> names;
    names.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces) {
        names.push_back(piece.m_strName);
    }
    const std::optional<std::vector<std::size_t>> match = m_match->Match(names, m_strSourceName);
    if (!match) {
        return Verdict::OtherFiles;
    }
    return (*m_lines)[match->back()].m_strDigest == DigestHex(m_whole.Digest())
               ? Verdict::Good
               : Verdict::WholeDiffers;
}

}  // namespace vrn
