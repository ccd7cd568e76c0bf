// The steps that the header-driven and the batch-driven merge share.

#include "engine/merge_steps.h"
#include "engine/checksum_steps.h"
#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "engine/recovery_steps.h"
#include "merge/merge_checks.h"
#include "merge/merge_checksums.h"
#include "pieces/path_parts.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_status.h"
#include "platform/free_space.h"
#include "platform/translation.h"

namespace vrn {

namespace {

std::string TargetIsInputText(const std::string& strTarget) {
    return Tr("結合先のファイル\n") + strTarget +
           Tr("\nは結合するファイル自身です。\n結合先のフォルダを変更して下さい。");
}

}  // namespace

bool MergeSteps::OpenMergeTarget(CEngineHost& host, const PieceHeader& description,
                                 const std::string& strPieceFolder, std::size_t nPieces,
                                 MergeChecksums& checksums, File& target, std::string& strTarget) {
    if (GetFreeBytes(host.m_strFolder) < description.m_size) {
        // No free space can be had of a folder that is not there; saying so helps more.
        host.ShowError(FolderIsMissing(host.m_strFolder)
                           ? MissingFolderText(Tr("結合先"), host.m_strFolder)
                           : Tr("結合先のディスク空き容量が足りません。"),
                       host.m_strFolder, FolderErrno(host.m_strFolder));
        return false;
    }
    strTarget = JoinPath(host.m_strFolder, description.GetSourceName());
    // Opening the destination empties it, so it must not be a file the merge reads.
    if (TargetIsMergeInput(strTarget, description, strPieceFolder, nPieces, host.m_strFile)) {
        host.ShowError(TargetIsInputText(strTarget));
        return false;
    }
    if (IsDanglingLink(strTarget)) {
        host.ShowError(DanglingLinkText(strTarget));
        return false;
    }
    // A list that is no good stops the merge while the destination still holds what it had.
    if (!ChecksumSteps::LookForList(host, checksums)) {
        return false;
    }
    FileStatus existing;
    if (GetStatus(strTarget, existing)) {
        if (!host.AskOverwrite(strTarget)) {
            host.m_result.m_outcome = JobOutcome::Stopped;
            return false;
        }
        // The answer may have come after a change of medium: look again before emptying it.
        if (TargetIsMergeInput(strTarget, description, strPieceFolder, nPieces, host.m_strFile)) {
            host.ShowError(TargetIsInputText(strTarget));
            return false;
        }
        if (!ChecksumSteps::LookForList(host, checksums)) {
            return false;
        }
    }
    if (!target.Open(strTarget, File::modeCreate | File::modeWrite | File::shareDenyWrite |
                                    File::typeBinary)) {
        host.ShowError(Tr("結合先のファイルがオープンできません。"), strTarget, target.LastError());
        return false;
    }
    host.NoteWritten(strTarget);
    return true;
}

Step MergeSteps::OpenPiece(CEngineHost& host, const std::string& strPiece, int nPiece,
                           std::int64_t nRemaining, const File& target, File& piece,
                           std::int64_t& nPieceSize) {
    host.m_progressDlg.SetStatusText(MergeStatusText(nPiece, nRemaining));
    FileStatus status;
    if (!GetStatus(strPiece, status)) {
        if (const std::optional<Step> repaired = RecoverySteps::OfferRepair(host, strPiece, true)) {
            return *repaired == Step::Go ? Step::Repeat : Step::Stop;
        }
        return host.AskRetry(QuestionKind::NextMedium, MediumQuestionText(strPiece), kCaptionInfo,
                             MB_OKCANCEL | MB_ICONINFORMATION, strPiece);
    }
    // A piece of 2 GiB or more belongs to no file below 2 GiB (the sizes a header describes):
    // only a file split without headers that still has that much to come takes one.
    if (status.m_size > kLargestHeaderFile && nRemaining <= kLargestHeaderFile) {
        host.ShowError(Tr(kTextMergeTooLarge));
        return Step::Stop;
    }
    nPieceSize = status.m_size;
    // Before the open, whose lock the destination's own would refuse: a piece on a later medium
    // may be the destination itself, through a link.
    if (IdentityOf(strPiece) == target.Identity()) {
        host.ShowError(TargetIsInputText(target.GetFilePath()));
        return Step::Stop;
    }
    if (!piece.Open(strPiece, File::modeRead | File::shareDenyWrite | File::typeBinary)) {
        host.ShowError(Tr("結合ファイルがオープンできません。"), strPiece, piece.LastError());
        return Step::Stop;
    }
    if (piece.Identity() == target.Identity()) {
        piece.Abort();
        host.ShowError(TargetIsInputText(target.GetFilePath()));
        return Step::Stop;
    }
    return Step::Go;
}

Step MergeSteps::AskDamagedPiece(CEngineHost& host, const std::string& strText,
                                 const std::string& strPiece) {
    if (const std::optional<Step> repaired = RecoverySteps::OfferRepair(host, strPiece, false)) {
        return *repaired;
    }
    return host.AskRepairable(QuestionKind::RetryAfterError, strText, kCaptionError,
                              MB_OKCANCEL | MB_ICONHAND, strPiece);
}

void MergeSteps::FinishMerge(CEngineHost& host, File& target, const std::string& strTarget,
                             const PieceHeader& description, std::int64_t nCopied) {
    // A failed flush or close is the rebuilt file's write error, whichever merge ran (errors
    // that leave the batch-driven merge would be taken for reading errors of its batch file).
    try {
        target.Flush();
        target.Close();
    } catch (const FileError& error) {
        host.ReportFileError(error);
        return;
    }
    if (nCopied != description.m_size) {
        // The recorded description would make a wrong file look like the one that was split.
        host.ShowError(Tr("結合したファイルのサイズが元のファイルと一致しません。\n") + strTarget +
                       Tr("\n分割されたファイルを確認して下さい。"));
        return;
    }
    FileStatus restore;
    restore.m_ctime = description.m_ctime;
    restore.m_mtime = description.m_mtime;
    restore.m_atime = description.m_atime;
    restore.m_attribute = description.m_attribute;
    try {
        SetStatus(strTarget, restore);
    } catch (const FileError& error) {
        host.ShowError(Tr("ファイル情報の設定に失敗しました。"), error.Path(), error.Errno());
        return;
    }
    host.m_progressDlg.DestroyWindow();
    host.m_result.m_outcome = JobOutcome::Completed;
    host.ShowInformation(Tr("ファイルの結合が終了しました。"));
}

}  // namespace vrn
