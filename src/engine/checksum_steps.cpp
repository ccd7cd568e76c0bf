// The checksum list: written after a split's last piece, compared piece by piece in a merge.
#include <algorithm>
#include <optional>

#include "engine/checksum_steps.h"

#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "engine/recovery_steps.h"
#include "engine/split_files.h"
#include "engine/split_steps.h"
#include "merge/merge_checksums.h"
#include "pieces/checksum_list.h"
#include "pieces/digest_threads.h"
#include "pieces/path_parts.h"
#include "pieces/piece_digest.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_status.h"
#include "platform/translation.h"

namespace vrn {

namespace {

// Any verdict other than Unreadable and Malformed gets the mismatch text, so callers must deal
// with Good and with damaged files before they come here.
std::string ListFaultText(MergeChecksums::Verdict verdict, const std::string& strList) {
    const char* pszWhy = verdict == MergeChecksums::Verdict::Unreadable ? Tr("\nが読み込めません。")
                         : verdict == MergeChecksums::Verdict::Malformed
                             ? Tr("\nはチェックサムファイルとして正しくありません。")
                             : Tr("\nに記録されたファイルが結合するファイルと一致しません。");
    return Tr("チェックサムファイル\n") + strList + pszWhy +
           Tr("\nチェックサムファイルを確認して下さい。");
}

std::string ChecksumNameRefusalText(const std::string& strName) {
    return Tr("ファイル名\n") + strName +
           Tr("\nは改行を含むため、チェックサムファイルに書き込めません。\nファイル名を変更するか、"
              "チェックサムファイルを作らずに分割して下さい。");
}

}  // namespace

// Checks the source's name and one piece name made from the header, which stands for all the
// pieces. The list holds one name per line, so a line break in a name can't be accepted; the first
// name that doesn't fit is shown and ends the check.
bool ChecksumSteps::CheckNames(CEngineHost& host, const PieceHeader& header) {
    // The pieces differ from the first in their numbers alone.
    for (const std::string& strName :
         {header.m_strName,
          ExtractPathPart(header.MakePieceName(host.m_strFolder), PART_FNAME | PART_EXT)}) {
        if (!FitsChecksumList(strName)) {
            host.ShowError(ChecksumNameRefusalText(strName));
            return false;
        }
    }
    return true;
}

// Estimates from above how many bytes the list will take, before any digest is known. With three
// pieces, a last name of 10 bytes and a source name of 8, a line's fixed part is 76: (3 + 1) * (76
// + 20) + 76 + 16 = 476.
std::int32_t ChecksumSteps::ListReserve(const std::vector<std::string>& pieceNames,
                                        const std::string& strSourceName) {
    // A line: an escape mark, the digest, two blanks, the name (doubled at most), the LF, and
    // room for longer piece numbers.
    constexpr std::size_t kLine = 1 + 64 + 2 + 1 + 8;
    // The last piece has the highest number, so its name is taken as the longest. Without names,
    // the source name plus 8 bytes stands in.
    const std::size_t nLongest =
        pieceNames.empty() ? strSourceName.size() + 8 : pieceNames.back().size();
    // One line more than there are pieces is counted, as a margin; the source file's own line is
    // added after it.
    std::size_t nBytes = (pieceNames.size() + 1) * (kLine + 2 * nLongest);
    nBytes += kLine + 2 * strSourceName.size();
    // The cap of 1 MiB also keeps the cast to 32 bits from overflowing.
    return static_cast<std::int32_t>(std::min<std::size_t>(nBytes, std::size_t{1} << 20));
}

// Reads a finished piece back once for two digests: pieceDigest takes the whole piece, wholeDigest
// only the data behind the nHeader bytes. As wholeDigest runs on from piece to piece, pieces must
// come in their order. The line is added only after the reading has succeeded, so a stop leaves no
// half-made entry.
bool ChecksumSteps::HashWrittenPiece(CEngineHost& host, const std::string& strPiece, int nHeader,
                                     Sha256& wholeDigest, std::vector<ChecksumLine>& lines) {
    File written;
    // No lock of its own: the piece may still be open under the split's exclusive lock, waiting
    // for its flush.
    if (!written.Open(strPiece, File::modeRead | File::shareDenyNone | File::typeBinary)) {
        host.ShowError(Tr("分割先のファイルがオープンできません。"), strPiece, written.LastError());
        return false;
    }
    Sha256 pieceDigest;
    if (!HashPiece(written, written.GetLength(), nHeader, pieceDigest, wholeDigest,
                   [&host] { return host.GoesOn(); })) {
        return false;
    }
    written.Close();
    lines.push_back(
        {DigestHex(pieceDigest.Digest()), ExtractPathPart(strPiece, PART_FNAME | PART_EXT)});
    return true;
}

// Takes one of three ways. Without digest threads the piece is read back for both digests. With
// them, but with this piece not hashed, it is read back for its own digest alone. If it was hashed
// while being written, a line with an empty digest is added now and filled in by FinishPieceLines.
bool ChecksumSteps::AddPieceLine(CEngineHost& host, const std::string& strPiece, int nHeader,
                                 SplitJob& job, std::vector<ChecksumLine>& lines) {
    if (job.pDigests == nullptr) {
        return HashWrittenPiece(host, strPiece, nHeader, job.wholeDigest, lines);
    }
    if (!job.bPieceHashed) {
        // The whole file's digest has the data already.
        Sha256 unused;
        return HashWrittenPiece(host, strPiece, nHeader, unused, lines);
    }
    lines.push_back({{}, ExtractPathPart(strPiece, PART_FNAME | PART_EXT)});
    // The line is remembered by index because the vector may move its elements as it grows. The
    // digest is remembered by address, so pieceDigests must keep its elements in place until
    // FinishPieceLines has run.
    job.pendingLines.emplace_back(lines.size() - 1, &job.pieceDigests.back());
    return true;
}

// Has to run after the last AddPieceLine and before the lines are written, or the pending ones
// would go out without a digest. It needs the same vector in the same order, since the pending
// entries are indexes into it. Clearing them makes a second call harmless.
void ChecksumSteps::FinishPieceLines(SplitJob& job, std::vector<ChecksumLine>& lines) {
    if (job.pDigests != nullptr) {
        // Settle comes before any Digest call, as the threads may still be working on the last
        // pieces.
        job.pDigests->Settle();
    }
    for (const auto& [nLine, pDigest] : job.pendingLines) {
        lines[nLine].m_strDigest = DigestHex(pDigest->Digest());
    }
    job.pendingLines.clear();
}

// Goes round until the list is written, its name is refused or the user gives up. The text and the
// pieces' identities are worked out once, while the check of the list's name is repeated on every
// round, because files may change while a question is open.
bool ChecksumSteps::WriteChecksumList(CEngineHost& host, const std::string& strSourceName,
                                      const std::vector<std::string>& pieceNames,
                                      const std::vector<ChecksumLine>& lines) {
    const std::string strList = JoinPath(host.m_strFolder, ChecksumListName(strSourceName));
    const std::string text = FormatChecksumList(lines);
    const std::vector<FileIdentity> pieces = PieceIdentities(host.m_strFolder, pieceNames);
    // Why the list cannot go under its name as it is now, or empty.
    const auto refusal = [&]() -> std::string {
        if (IsDanglingLink(strList)) {
            return DanglingLinkText(strList);
        }
        const std::optional<FileIdentity> id = IdentityOf(strList);
        if (!id) {
            return {};
        }
        // Files are compared by identity and not by path, so a link or another spelling that leads
        // to the source is caught too. If the source has no identity, the comparison is simply
        // false, as id holds a value here.
        if (id == IdentityOf(host.m_strFile)) {
            return Tr("チェックサムファイル\n") + strList +
                   Tr("\nは分割するファイル自身です。\n分割先を変更して下さい。");
        }
        // Without this check, agreeing to overwrite could replace a piece that has just been
        // written with the list.
        if (std::find(pieces.begin(), pieces.end(), *id) != pieces.end()) {
            return Tr("ファイル\n") + strList +
                   Tr("\nは分割先のファイルのため、チェックサムファイルで上書きできません。");
        }
        return {};
    };
    for (;;) {
        if (const std::string strRefusal = refusal(); !strRefusal.empty()) {
            host.ShowError(strRefusal);
            return false;
        }
        FileStatus existing;
        if (GetStatus(strList, existing)) {
            if (!host.AskOverwrite(strList)) {
                // Declining to overwrite does not end the job by itself. Unless the user confirms
                // the abort, the next round asks about the same name again, by which time the file
                // may have been moved away.
                if (host.ConfirmAbort()) {
                    return false;
                }
                continue;
            }
            // The answer may have come much later: what has the name now is looked at again.
            if (const std::string strRefusal = refusal(); !strRefusal.empty()) {
                host.ShowError(strRefusal);
                return false;
            }
        }
        // A false result and a FileError both lead to the retry question below, so neither gets
        // past this loop.
        try {
            // A list cut short would pass for a damaged set: one this job created goes again.
            if (WriteWholeFile(strList, text, File::typeBinary)) {
                host.NoteWritten(strList);
                return true;
            }
        } catch (const FileError&) {
        }
        // Any answer but Stop starts a new round, with the checks and, if a file is there by then,
        // the overwrite question again.
        if (host.AskRepairable(
                QuestionKind::RetryAfterError,
                Tr("チェックサムファイルの書き込みに失敗しました。\n空き容量や媒体の有無を"
                   "確認して下さい。"),
                kCaptionError, MB_RETRYCANCEL | MB_ICONHAND, strList) == Step::Stop) {
            return false;
        }
    }
}

// TRUE does not mean that a list exists, only that nothing is wrong with one; callers ask Found()
// for that.
bool ChecksumSteps::LookForList(CEngineHost& host, MergeChecksums& checksums) {
    const MergeChecksums::Verdict found = checksums.Look();
    if (found != MergeChecksums::Verdict::Good) {
        host.ShowError(ListFaultText(found, checksums.ListPath()));
        return false;
    }
    return true;
}

// Checks a piece just copied against the list, which may turn up only in the middle of a merge. Go
// means carry on and Stop ends the merge. Repeat means that nPiece, nCopied and the target have
// been set back, so the caller must copy again from nPiece, which can be an earlier piece than the
// one passed in.
Step ChecksumSteps::CheckCopiedPiece(CEngineHost& host, MergeChecksums& checksums,
                                     const File& piece, int& nPiece, std::int64_t nPieceSize,
                                     std::int64_t nDataStart, File& target, std::int64_t& nCopied,
                                     double dScale, const std::optional<Sha256Digest>& hashed) {
    const std::string strName = ExtractPathPart(piece.GetFilePath(), PART_FNAME | PART_EXT);
    if (!LookForList(host, checksums)) {
        return Step::Stop;
    }
    // The head and the data size are enough to make up for the check later, since the data itself
    // can be read back from the rebuilt file.
    if (!checksums.Found()) {
        // No list yet: nothing is read again unless one turns up.
        checksums.RememberPiece(strName, ReadHead(piece, nDataStart), nPieceSize - nDataStart);
        return Step::Go;
    }
    // Pieces copied before the list appeared are caught up first, because the whole file's digest
    // has to take the data in order.
    if (checksums.Behind()) {
        // The rebuilt file is open for writing only.
        if (!checksums.CatchUp(target.ReopenForReading(), [&host] { return host.GoesOn(); })) {
            return Step::Stop;
        }
    }
    // A digest handed in by the caller saves reading the piece again. Otherwise one pass over the
    // file feeds both the piece's digest and the whole file's.
    if (hashed) {
        checksums.EndPiece(strName, *hashed);
    } else {
        Sha256 digest;
        if (!HashPiece(piece, nPieceSize, nDataStart, digest, checksums.Whole(),
                       [&host] { return host.GoesOn(); })) {
            return Step::Stop;
        }
        checksums.EndPiece(strName, digest.Digest());
    }
    const MergeChecksums::Verdict verdict = checksums.Check();
    if (verdict == MergeChecksums::Verdict::Good) {
        return Step::Go;
    }
    // Faults of the list itself end the merge, as exchanging a piece would not cure them.
    if (verdict != MergeChecksums::Verdict::Damaged) {
        host.ShowError(ListFaultText(verdict, checksums.ListPath()));
        return Step::Stop;
    }
    // The damaged piece may be one copied before the list turned up.
    const int nDamaged = checksums.DamagedPiece();
    // An earlier piece is no longer open, so its path is put together from the current piece's
    // folder and the name kept for it.
    const std::string strDamaged =
        nDamaged == nPiece ? piece.GetFilePath()
                           : JoinPath(ExtractPathPart(piece.GetFilePath(), PART_DRIVE | PART_DIR),
                                      checksums.NameOf(nDamaged));
    // An empty result means the repair gave no answer, and only then is the user asked to exchange
    // the piece and retry.
    const std::optional<Step> repaired = RecoverySteps::OfferRepair(host, strDamaged, false);
    const Step reply =
        repaired ? *repaired
                 : host.AskRepairable(
                       QuestionKind::DamagedPiece,
                       Tr("ファイル\n%1\n(%2個目)"
                          "は壊れています。\nチェックサムファイルの値と一致しません。\n別の媒体に"
                          "ある同じファイルに交換して再試行して下さい。",
                          {strDamaged, std::to_string(nDamaged)}),
                       kCaptionError, MB_RETRYCANCEL | MB_ICONHAND, strDamaged);
    if (reply == Step::Stop) {
        return Step::Stop;
    }
    // The rebuilt file goes back to where that piece began, and so does the bar.
    nCopied = checksums.StartOf(nDamaged);
    target.SetLength(nCopied);
    target.Seek(nCopied);
    // The tally and the bar go to zero together before the kept bytes are added in one step;
    // resetting only one would leave the two apart for the rest of the merge.
    host.m_progressTally.Restart();
    host.m_progressDlg.SetPos(0);
    host.m_progressDlg.OffsetPos(host.m_progressTally.Add(nCopied, dScale));
    nPiece = nDamaged;
    return Step::Repeat;
}

// Comes after the last piece, when the whole file's digest can be compared. A failure is shown and
// returned as FALSE, but the merged file is left in place by this method.
bool ChecksumSteps::CheckMergedFile(CEngineHost& host, MergeChecksums& checksums,
                                    const std::string& strTarget) {
    const MergeChecksums::Verdict verdict = checksums.Finish();
    if (verdict == MergeChecksums::Verdict::Good) {
        return true;
    }
    // The progress window is closed first, so the error does not appear while a merge still seems
    // to be running.
    host.m_progressDlg.DestroyWindow();
    if (verdict == MergeChecksums::Verdict::WholeDiffers) {
        host.ShowError(
            Tr("結合したファイル\n") + strTarget +
            Tr("\nはチェックサムファイルの値と一致しません。\n分割されたファイルを確認して"
               "下さい。"));
    } else {
        // The verdicts left here concern the list and not the merged data, so they share the texts
        // used during the merge.
        host.ShowError(ListFaultText(verdict, checksums.ListPath()));
    }
    return false;
}

}  // namespace vrn
