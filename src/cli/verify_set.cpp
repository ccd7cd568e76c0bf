#include "cli/verify_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/command_options.h"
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
#include "platform/file_status.h"

namespace vrn::cli {

namespace {

constexpr std::string_view kListExtension = ".sha256";

void Say(std::FILE* stream, const std::string& strText) {
    std::fputs(strText.c_str(), stream);
}

// The lines for standard output, which the user asked for: a write that fails is an error.
class Answer {
  public:
    void Line(const std::string& strText) {
        if (std::fputs(strText.c_str(), stdout) == EOF && m_nError == 0) {
            m_nError = errno;
        }
    }
    // FALSE, said on standard error, when a line did not arrive.
    bool Finish() {
        if (std::fflush(stdout) != 0 && m_nError == 0) {
            m_nError = errno;
        }
        if (m_nError == 0) {
            return true;
        }
        Say(stderr, std::string("vrn-cli: 標準出力への書き込みに失敗しました。(") +
                        std::strerror(m_nError) + ")\n");
        return false;
    }

  private:
    int m_nError = 0;
};

bool EndsWith(const std::string& strText, std::string_view end) {
    return strText.size() >= end.size() &&
           strText.compare(strText.size() - end.size(), end.size(), end) == 0;
}

// What the given file tells of its set, as the merge reads it: the description (its scheme and
// the split file's name) and, from a merge batch file, the number of pieces.
struct SetFromFile {
    PieceHeader m_description;
    std::size_t m_nBatchPieces = 0;  // 0 for a first piece
};

std::optional<SetFromFile> ReadGivenFile(const std::string& strFile) {
    if (HasMergeBatchName(strFile)) {
        File batch;
        if (!batch.Open(strFile, File::modeRead | File::shareDenyWrite | File::typeText)) {
            return std::nullopt;
        }
        try {
            TextLineReader reader(batch);
            if (ReadMergeBatchMarker(reader)) {
                const MergeBatch described = ReadMergeBatch(reader);
                return SetFromFile{described.m_description,
                                   static_cast<std::size_t>(described.m_nPieces)};
            }
        } catch (const MergeBatchError&) {
            return std::nullopt;
        } catch (const FileError&) {
            return std::nullopt;
        }
        // Not one of ours: the merge takes it for a first piece.
    }
    PieceHeader header;
    if (!header.ReadFromFile(strFile, 1)) {
        return std::nullopt;
    }
    return SetFromFile{header, {}};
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

}  // namespace

int VerifySet(const std::string& strFile) {
    const std::string strFolder = ExtractPathPart(strFile, PART_DRIVE | PART_DIR);
    const bool bListGiven = EndsWith(strFile, kListExtension);
    std::optional<SetFromFile> set;
    std::string strSource;
    std::string strList = strFile;
    if (bListGiven) {
        strSource = ExtractPathPart(strFile, PART_FNAME | PART_EXT);
        strSource.resize(strSource.size() - kListExtension.size());
        if (std::optional<PieceHeader> first = FindFirstPiece(strFolder, strSource)) {
            set = SetFromFile{*first, {}};
        }
    } else {
        set = ReadGivenFile(strFile);
        if (!set) {
            Say(stderr, "vrn-cli: " + strFile +
                            " は第１ファイルでも結合用ﾊﾞｯﾁﾌｧｲﾙでもチェックサムファイルでもありま"
                            "せん。\n");
            return kExitStopped;
        }
        strSource = set->m_description.GetSourceName();
        strList = JoinPath(strFolder, ChecksumListName(strSource));
    }
    std::vector<ChecksumLine> lines;
    switch (ReadChecksumList(strList, lines)) {
        case ListRead::Absent:
            Say(stderr, "vrn-cli: チェックサムファイル " + strList + " が見つかりません。\n");
            return kExitStopped;
        case ListRead::Unreadable:
            Say(stderr, "vrn-cli: チェックサムファイル " + strList + " が読み込めません。\n");
            return kExitStopped;
        case ListRead::Malformed:
            Say(stderr, "vrn-cli: チェックサムファイル " + strList +
                            " はチェックサムファイルとして正しくありません。\n");
            return kExitStopped;
        case ListRead::Read:
            break;
    }
    // The list must fit the set as the merge reads it: by the batch file's pieces, by the chain
    // of headers, or for a list alone by the pieces it names under one of the schemes.
    const ChecksumMatch match(lines);
    std::vector<std::string> pieces;
    std::optional<std::vector<std::size_t>> found;
    if (set && set->m_nBatchPieces > 0) {
        // A list fits only with a line for every piece and one more, so the names are made only
        // for a count the list can hold.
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
    if (!found || pieces.empty()) {
        Say(stderr,
            "vrn-cli: チェックサムファイル " + strList + " に記録されたファイルが一致しません。\n");
        return kExitStopped;
    }
    Answer answer;
    bool bGood = true;
    for (std::size_t i = 0; i < found->size(); ++i) {
        const ChecksumLine& line = lines[(*found)[i]];
        const bool bWhole = i + 1 == found->size();
        const std::string strPath = JoinPath(strFolder, line.m_strName);
        std::optional<Sha256Digest> digest;
        try {
            digest = HashWholeFile(strPath);
        } catch (const FileError&) {
            answer.Line(line.m_strName + ": 読み込めません\n");
            bGood = false;
            continue;
        }
        if (!digest) {
            // Only what is not there at all is missing; a file that is there but cannot be
            // opened (access, another program's lock) is unreadable. The whole file's line may
            // have no file beside the pieces.
            const bool bMissing = NothingAt(strPath);
            if (!bWhole || !bMissing) {
                answer.Line(line.m_strName +
                            (bMissing ? ": 見つかりません\n" : ": 読み込めません\n"));
                bGood = false;
            }
            continue;
        }
        const bool bSame = DigestHex(*digest) == line.m_strDigest;
        answer.Line(line.m_strName + (bSame ? ": OK\n" : ": 壊れています\n"));
        bGood = bGood && bSame;
    }
    if (!answer.Finish()) {
        return kExitStopped;
    }
    if (!bGood) {
        Say(stderr, "vrn-cli: 壊れているか見つからないファイルがあります。\n");
    }
    return bGood ? kExitDone : kExitStopped;
}

}  // namespace vrn::cli
