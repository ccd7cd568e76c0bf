#include "cli/verify_set.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "cli/command_options.h"
#include "merge/merge_batch_reader.h"
#include "merge/merge_checksums.h"
#include "pieces/checksum_list.h"
#include "pieces/path_parts.h"
#include "pieces/piece_digest.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_status.h"

namespace vrn::cli {

namespace {

// The second line of a merge batch file of ours.
constexpr const char* kBatchMarker = "rem Morvella";

void Say(std::FILE* stream, const std::string& strText) {
    std::fputs(strText.c_str(), stream);
}

bool EndsWith(const std::string& strText, const std::string& strEnd) {
    return strText.size() >= strEnd.size() &&
           strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// The name of the file that was split, from a first piece or a merge batch file.
std::optional<std::string> SourceNameOf(const std::string& strFile) {
    PieceHeader header;
    if (header.ReadFromFile(strFile, 1)) {
        return header.GetSourceName();
    }
    File batch;
    if (!batch.Open(strFile, File::modeRead | File::shareDenyWrite | File::typeText)) {
        return std::nullopt;
    }
    try {
        TextLineReader reader(batch);
        std::string strLine;
        reader.ReadString(strLine);
        reader.ReadString(strLine);
        if (strLine != kBatchMarker) {
            return std::nullopt;
        }
        const std::vector<PieceHeader> headers = ReadMergeBatch(reader);
        if (!headers.empty()) {
            return headers[0].GetSourceName();
        }
    } catch (const MergeBatchError&) {
    } catch (const FileError&) {
    }
    return std::nullopt;
}

}  // namespace

int VerifySet(const std::string& strFile) {
    const std::string strFolder = ExtractPathPart(strFile, PART_DRIVE | PART_DIR);
    std::string strList = strFile;
    if (!EndsWith(strFile, ".sha256")) {
        const std::optional<std::string> source = SourceNameOf(strFile);
        if (!source) {
            Say(stderr, "vrn-cli: " + strFile +
                            " は第１ファイルでも結合用ﾊﾞｯﾁﾌｧｲﾙでもチェックサムファイルでもありま"
                            "せん。\n");
            return kExitStopped;
        }
        strList = JoinPath(strFolder, ChecksumListName(*source));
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
    // A list holds a piece and the whole file at least; a first piece given must be its first.
    const bool bOtherFirst =
        strList != strFile && PieceHeader().ReadFromFile(strFile, 1) &&
        lines.front().m_strName != ExtractPathPart(strFile, PART_FNAME | PART_EXT);
    if (lines.size() < 2 || bOtherFirst) {
        Say(stderr,
            "vrn-cli: チェックサムファイル " + strList + " に記録されたファイルが一致しません。\n");
        return kExitStopped;
    }
    bool bGood = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool bWhole = i + 1 == lines.size();
        const std::string strPath = JoinPath(strFolder, lines[i].m_strName);
        std::optional<Sha256Digest> digest;
        try {
            digest = HashWholeFile(strPath);
        } catch (const FileError&) {
            Say(stdout, lines[i].m_strName + ": 読み込めません\n");
            bGood = false;
            continue;
        }
        if (!digest) {
            // Only what is not there at all is missing; a file that is there but cannot be
            // opened (access, another program's lock) is unreadable. The whole file's line may
            // have no file beside the pieces.
            const bool bMissing = NothingAt(strPath);
            if (!bWhole || !bMissing) {
                Say(stdout,
                    lines[i].m_strName + (bMissing ? ": 見つかりません\n" : ": 読み込めません\n"));
                bGood = false;
            }
            continue;
        }
        const bool bSame = DigestHex(*digest) == lines[i].m_strDigest;
        Say(stdout, lines[i].m_strName + (bSame ? ": OK\n" : ": 壊れています\n"));
        bGood = bGood && bSame;
    }
    if (!bGood) {
        Say(stderr, "vrn-cli: 壊れているか見つからないファイルがあります。\n");
    }
    return bGood ? kExitDone : kExitStopped;
}

}  // namespace vrn::cli
