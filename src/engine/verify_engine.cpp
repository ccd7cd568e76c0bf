#include "engine/verify_engine.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "merge/checksum_match.h"
#include "merge/merge_batch_reader.h"
#include "merge/merge_checksums.h"
#include "pieces/checksum_list.h"
#include "pieces/naming_scheme.h"
#include "pieces/path_parts.h"
#include "pieces/piece_digest.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

constexpr std::string_view kListExtension = ".sha256";

// What the given file tells of its set, as the merge reads it: the description (its scheme and
// the split file's name) and, from a merge batch file, how many pieces it joins.
struct SetFromFile {
    PieceHeader m_description;
    std::size_t m_nBatchPieces = 0;  // 0 for a first piece
};

// The merge batch file's description; nullopt when the file is not one of ours, which the merge
// then takes for a first piece. Throws MergeBatchError and FileError.
std::optional<SetFromFile> ReadBatchDescription(File& batch) {
    TextLineReader reader(batch);
    if (!ReadMergeBatchMarker(reader)) {
        return std::nullopt;
    }
    const MergeBatch batchSet = ReadMergeBatch(reader);
    return SetFromFile{batchSet.m_description, static_cast<std::size_t>(batchSet.m_nPieces)};
}

// nullopt when the file names no set.
std::optional<SetFromFile> ReadGivenFile(const std::string& strFile) {
    if (HasMergeBatchName(strFile)) {
        File batch;
        if (!batch.Open(strFile, File::modeRead | File::shareDenyWrite | File::typeText)) {
            return std::nullopt;
        }
        try {
            if (std::optional<SetFromFile> set = ReadBatchDescription(batch)) {
                return set;
            }
        } catch (const MergeBatchError&) {
            return std::nullopt;
        } catch (const FileError&) {
            return std::nullopt;
        }
    }
    PieceHeader header;
    if (!header.ReadFromFile(strFile, 1)) {
        return std::nullopt;
    }
    return SetFromFile{header, 0};
}

std::string PieceName(PieceHeader header, int nPiece) {
    header.m_nPiece = nPiece;
    return ExtractPathPart(header.MakePieceName(""), PART_FNAME | PART_EXT);
}

// The names of pieces 1 to nCount under the description's scheme.
std::vector<std::string> PieceNames(const PieceHeader& description, std::size_t nCount) {
    std::vector<std::string> names;
    for (std::size_t i = 1; i <= nCount; ++i) {
        names.push_back(PieceName(description, static_cast<int>(i)));
    }
    return names;
}

// The pieces of a set with headers, as far as their headers tell: each says whether another
// follows. Where one cannot be read the list tells how many follow it.
std::vector<std::string> HeaderPieceNames(const PieceHeader& description,
                                          const std::string& strFolder, std::size_t nLines) {
    int nPiece = 1;
    for (;; ++nPiece) {
        PieceHeader found;
        if (!found.ReadFromFile(JoinPath(strFolder, PieceName(description, nPiece)), nPiece)) {
            return PieceNames(description,
                              std::max<std::size_t>(static_cast<std::size_t>(nPiece), nLines - 1));
        }
        // More pieces than the list has lines for: no need to read on.
        if (found.m_bContinued == 0 || static_cast<std::size_t>(nPiece) >= nLines) {
            return PieceNames(description, static_cast<std::size_t>(nPiece));
        }
    }
}

// A first piece beside a list given alone, under any scheme.
std::optional<PieceHeader> FindFirstPiece(const std::string& strFolder,
                                          const std::string& strSource) {
    for (int nScheme = 0; IsKnownScheme(nScheme); ++nScheme) {
        PieceHeader guess;
        guess.m_strName = strSource;
        guess.m_nScheme = nScheme;
        PieceHeader found;
        if (found.ReadFromFile(JoinPath(strFolder, PieceName(guess, 1)), 1) &&
            found.m_nScheme == nScheme && found.GetSourceName() == strSource) {
            return found;
        }
    }
    return std::nullopt;
}

// The list must fit the set as the merge reads it: by the batch file's pieces, by the chain of
// headers, or for a list alone by the pieces it names under one of the schemes. The lines of
// the pieces in order and, last, the split file's; nullopt when it does not fit.
std::optional<std::vector<std::size_t>> MatchList(const std::optional<SetFromFile>& set,
                                                  const std::string& strFolder,
                                                  const std::string& strSource,
                                                  const std::vector<ChecksumLine>& lines) {
    const ChecksumMatch match(lines);
    std::vector<std::string> pieces;
    std::optional<std::vector<std::size_t>> found;
    if (set && set->m_nBatchPieces > 0) {
        // A list fits only with a line for every piece and one more: the names are made only for
        // a count the list can hold, so what verify holds grows with the list, not the count.
        if (set->m_nBatchPieces < lines.size()) {
            pieces = PieceNames(set->m_description, set->m_nBatchPieces);
            found = match.Match(pieces, strSource);
        }
    } else if (set) {
        pieces = HeaderPieceNames(set->m_description, strFolder, lines.size());
        found = match.Match(pieces, strSource);
    } else {
        PieceHeader guess;
        guess.m_strName = strSource;
        for (int nScheme = 0; IsKnownScheme(nScheme) && !found; ++nScheme) {
            guess.m_nScheme = nScheme;
            pieces = PieceNames(guess, lines.size() - 1);
            found = match.Match(pieces, strSource);
        }
    }
    if (pieces.empty()) {
        return std::nullopt;
    }
    return found;
}

// Only what is not there at all is missing; a file that is there but cannot be opened is
// unreadable.
VerifiedState StateOf(const std::string& strPath, const std::string& strDigest) {
    std::optional<Sha256Digest> digest;
    try {
        digest = HashWholeFile(strPath);
    } catch (const FileError&) {
        return VerifiedState::Unreadable;
    }
    if (!digest) {
        return NothingAt(strPath) ? VerifiedState::Missing : VerifiedState::Unreadable;
    }
    return DigestHex(*digest) == strDigest ? VerifiedState::Good : VerifiedState::Damaged;
}

VerifyVerdict VerdictOf(ListRead read) {
    switch (read) {
        case ListRead::Absent:
            return VerifyVerdict::ListMissing;
        case ListRead::Unreadable:
            return VerifyVerdict::ListUnreadable;
        case ListRead::Malformed:
            return VerifyVerdict::ListMalformed;
        case ListRead::Read:
            break;
    }
    return VerifyVerdict::Checked;
}

}  // namespace

bool VerifyReport::AllGood() const {
    const auto good = [](const VerifiedFile& file) { return file.m_state == VerifiedState::Good; };
    return m_verdict == VerifyVerdict::Checked && std::ranges::all_of(m_pieces, good) &&
           (!m_whole || good(*m_whole));
}

VerifyReport VerifySet(const std::string& strFile) {
    VerifyReport report;
    const std::string strFolder = ExtractPathPart(strFile, PART_DRIVE | PART_DIR);
    std::optional<SetFromFile> set;
    std::string strSource;
    if (strFile.ends_with(kListExtension)) {
        strSource = ExtractPathPart(strFile, PART_FNAME | PART_EXT);
        strSource.resize(strSource.size() - kListExtension.size());
        if (std::optional<PieceHeader> first = FindFirstPiece(strFolder, strSource)) {
            set = SetFromFile{*first, 0};
        }
        report.m_strList = strFile;
    } else {
        set = ReadGivenFile(strFile);
        if (!set) {
            report.m_verdict = VerifyVerdict::NotASetFile;
            return report;
        }
        strSource = set->m_description.GetSourceName();
        report.m_strList = JoinPath(strFolder, ChecksumListName(strSource));
    }
    std::vector<ChecksumLine> lines;
    report.m_verdict =
        VerdictOf(ReadChecksumList(report.m_strList, lines, set ? set->m_description.m_size : -1));
    if (report.m_verdict != VerifyVerdict::Checked) {
        return report;
    }
    const std::optional<std::vector<std::size_t>> found =
        MatchList(set, strFolder, strSource, lines);
    if (!found) {
        report.m_verdict = VerifyVerdict::ListMismatch;
        return report;
    }
    for (std::size_t i = 0; i < found->size(); ++i) {
        const ChecksumLine& line = lines[(*found)[i]];
        VerifiedFile file{line.m_strName,
                          StateOf(JoinPath(strFolder, line.m_strName), line.m_strDigest)};
        if (i + 1 < found->size()) {
            report.m_pieces.push_back(std::move(file));
        } else if (file.m_state != VerifiedState::Missing) {
            // The split file's line may have no file beside the pieces.
            report.m_whole = std::move(file);
        }
    }
    return report;
}

}  // namespace vrn
