#include "merge/merge_checksums.h"

#include <cerrno>
#include <span>
#include <utility>

#include "pieces/piece_digest.h"
#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

// No list this program writes comes near this size; a larger file is no list of ours.
constexpr std::int64_t kMaxListSize = std::int64_t{1} << 20;

}  // namespace

ListRead ReadChecksumList(const std::string& strPath, std::vector<ChecksumLine>& lines) {
    File file;
    if (!file.Open(strPath, File::modeRead | File::shareDenyNone | File::typeBinary)) {
        const int nError = file.LastError();
        return nError == ENOENT || nError == ENOTDIR ? ListRead::Absent : ListRead::Unreadable;
    }
    std::optional<std::string> text;
    try {
        text = ReadSmallFile(file, kMaxListSize);
    } catch (const FileError&) {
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

MergeChecksums::MergeChecksums(std::string strListPath, std::string strSourceName)
    : m_strListPath(std::move(strListPath)), m_strSourceName(std::move(strSourceName)) {}

void MergeChecksums::BeginPiece(int nPiece, std::int64_t nTargetStart) {
    const auto nIndex = static_cast<std::size_t>(nPiece - 1);
    if (nIndex < m_pieces.size()) {
        m_whole = m_pieces[nIndex].m_wholeBefore;
        m_pieces.resize(nIndex);
    }
    m_pieces.push_back(Piece{{}, {}, nTargetStart, m_whole, false, false, {}, 0});
}

void MergeChecksums::RememberPiece(const std::string& strName, std::string header,
                                   std::int64_t nDataSize) {
    Piece& piece = m_pieces.back();
    piece.m_strName = strName;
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

void MergeChecksums::CatchUp(const File& rebuilt) {
    for (Piece& piece : m_pieces) {
        if (!piece.m_bRemembered) {
            if (&piece == &m_pieces.back() && piece.m_strDigest.empty()) {
                // The piece being copied now begins where the remembered ones end.
                piece.m_wholeBefore = m_whole;
            }
            continue;
        }
        piece.m_wholeBefore = m_whole;
        Sha256 digest;
        digest.Update(std::as_bytes(std::span(piece.m_header)));
        HashRange(rebuilt, piece.m_nTargetStart, piece.m_nDataSize, digest, m_whole);
        piece.m_strDigest = DigestHex(digest.Digest());
        piece.m_bRemembered = false;
        piece.m_header.clear();
    }
}

void MergeChecksums::EndPiece(const std::string& strName, const Sha256Digest& digest) {
    m_pieces.back().m_strName = strName;
    m_pieces.back().m_strDigest = DigestHex(digest);
}

std::int64_t MergeChecksums::StartOf(int nPiece) const {
    return m_pieces.at(static_cast<std::size_t>(nPiece - 1)).m_nTargetStart;
}

const std::string& MergeChecksums::NameOf(int nPiece) const {
    return m_pieces.at(static_cast<std::size_t>(nPiece - 1)).m_strName;
}

MergeChecksums::Verdict MergeChecksums::Look() {
    if (!m_lines) {
        std::vector<ChecksumLine> lines;
        switch (ReadChecksumList(m_strListPath, lines)) {
            case ListRead::Absent:
                return Verdict::Good;
            case ListRead::Unreadable:
                return Verdict::Unreadable;
            case ListRead::Malformed:
                return Verdict::Malformed;
            case ListRead::Read:
                break;
        }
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
        // Every piece has its line before the last, which is the whole file's.
        if (i + 1 >= m_lines->size() || (*m_lines)[i].m_strName != piece.m_strName) {
            return Verdict::OtherFiles;
        }
        if ((*m_lines)[i].m_strDigest != piece.m_strDigest) {
            m_nDamaged = static_cast<int>(i + 1);
            return Verdict::Damaged;
        }
        piece.m_bCompared = true;
    }
    return Verdict::Good;
}

MergeChecksums::Verdict MergeChecksums::Finish() {
    if (!m_lines) {
        return Verdict::Good;
    }
    if (m_lines->size() != m_pieces.size() + 1 || m_lines->back().m_strName != m_strSourceName) {
        return Verdict::OtherFiles;
    }
    return m_lines->back().m_strDigest == DigestHex(m_whole.Digest()) ? Verdict::Good
                                                                      : Verdict::WholeDiffers;
}

}  // namespace vrn
