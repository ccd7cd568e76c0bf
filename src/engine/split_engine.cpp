#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "app/piece_size.h"
#include "engine/checksum_steps.h"
#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "engine/left_files.h"
#include "engine/medium_room.h"
#include "engine/recovery_steps.h"
#include "engine/split_steps.h"
#include "pieces/checksum_list.h"
#include "pieces/digest_threads.h"
#include "pieces/path_parts.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_status.h"
#include "platform/sha256.h"
#include "platform/translation.h"

namespace vrn {

namespace {

// Capacity of a piece, header included, by size preset; 0 is the automatic size, and the entry
// after the last (kCustomSizeIndex) takes the options' own size.
constexpr std::array<std::int64_t, 5> kPieceCapacity = {0, 1457664, 1250304, 730112, 3145728};

constexpr const char* kTextTooLargeForHeader = TrNoop(
    "分割するファイルが大きすぎます。\n"
    "ヘッダ情報のサイズ欄は2GB未満までのため、2GB以上のファイルはヘッダ情報を付けて分割できませ"
    "ん。\n"
    "設定の「分割時ﾌｧｲﾙ情報ﾍｯﾀﾞを付ける」をオフにして(vrn-cli では --no-header を付けて)、ヘッダ"
    "情報なしで分割して下さい。");

// Why the size of the custom entry cannot cut this file, or empty.
std::string CustomSizeFault(std::int64_t nCapacity, const PieceHeader& header, bool bHeader) {
    if (nCapacity <= 0) {
        return Tr(
            "「ｻｲｽﾞ指定」の分割サイズが設定されていません。\n設定の「指定ｻｲｽﾞ」に分割サイズを入"
            "力して下さい。");
    }
    if (const char* pszRefusal = CustomSizeRefusal(nCapacity, bHeader)) {
        return pszRefusal;
    }
    const int nHeader = header.HeaderSize(bHeader);
    if (nCapacity < nHeader + 1) {
        return Tr("指定サイズが小さすぎます。\nヘッダ情報と１バイト以上のデータが入るサイズ("
                  "このファイ"
                  "ルでは") +
               std::to_string(nHeader + 1) + Tr("バイト以上)を指定して下さい。");
    }
    return {};
}

std::string HeaderNameRefusalText(const std::string& strName, HeaderNameFault fault) {
    if (fault == HeaderNameFault::NotShiftJis) {
        return Tr("ファイル名に、ヘッダ情報に書き込めない文字が含まれています。");
    }
    const char* pszWhy =
        fault == HeaderNameFault::TooLong
            ? Tr("\nは長すぎるため、ヘッダ情報に書き込めません。")
            : Tr("\nは「\\」を含むか「英字:」で始まるため、ヘッダ情報に書き込めませ"
                 "ん。");
    return Tr("ファイル名\n") + strName + pszWhy +
           Tr("\nファイル名を変更するか、ヘッダ情報なしで分割して下さい。");
}

constexpr const char* kTextPieceOpenFailed =
    TrNoop("分割先のファイルがオープンできません。\n空き容量や媒体の有無を確認して下さい。");

}  // namespace

bool CEngineHost::OpenPieceFile(File& piece, const std::string& strPiece) {
    constexpr unsigned kMode =
        File::modeCreateNew | File::modeWrite | File::shareExclusive | File::typeBinary;
    if (piece.Open(strPiece, kMode)) {
        return true;
    }
    // The pieces waiting for their flush hold descriptors that can be given back first.
    if ((piece.LastError() == EMFILE || piece.LastError() == ENFILE) && !m_pendingFlushes.Empty()) {
        FlushPending();
        return piece.Open(strPiece, kMode);
    }
    return false;
}

void CEngineHost::SplitFile() {
    File source;
    File piece;
    RunReported([&] {
        SplitFileSteps(source, piece);
        // Every way out of the job leaves the finished pieces on their device.
        FlushPending();
    });
}

void CEngineHost::SplitFileSteps(File& source, File& piece) {
    // Whichever way the split stops, also by an exception, the piece being written stays as far
    // as it got, put on its device.
    LeftFiles left{piece};
    const WritingFile writing(*this, piece);
    SplitJob job;
    if (!SplitSteps::DescribeFile(*this, job)) {
        return;
    }
    const bool bChecksum = m_options.m_bChecksum != 0;
    if (bChecksum && !job.bFolder && !ChecksumSteps::CheckNames(*this, job.header)) {
        return;
    }
    const bool bRecovery = m_options.m_bRecovery != 0;
    if (bRecovery && !RecoverySteps::CheckSplit(*this, job)) {
        return;
    }
    std::vector<ChecksumLine> checksumLines;
    // Declared after the job, so that the threads stop before the digests they feed go.
    std::optional<DigestThreads> digests;
    if (bChecksum) {
        try {
            job.pDigests = &digests.emplace();
        } catch (const std::system_error&) {
            // No threads to be had: every piece is read back after its copy instead.
        }
    }

    job.dScale = static_cast<double>(job.header.m_size) * 0.01;
    m_progressDlg.OpenProgress();
    m_progressDlg.SetPos(0);
    m_progressTally.Restart();
    if (!source.Open(m_strFile, File::modeRead | File::shareDenyWrite | File::typeBinary)) {
        ShowError(Tr("分割するファイルがオープンできません。"), m_strFile, source.LastError());
        return;
    }
    job.sourceId = source.Identity();
    job.sourceStamp = source.Stamp();
    // Computed from the size and the capacity alone, so it stays the same for every piece.
    job.nTotalPieces = job.bAuto ? 0 : (job.header.m_size + job.nCapacity - 1) / job.nCapacity;
    job.nRemaining = job.header.m_size;

    while (job.nRemaining > 0) {
        m_progressDlg.SetStatusText(
            SplitStatusText(job.header.m_nPiece, job.nTotalPieces, job.nRemaining));
        Step next = SplitSteps::AskForMedium(*this, job);
        if (next == Step::Go) {
            const std::string strPiece = job.header.MakePieceName(m_strFolder);
            const std::string strEntry = ExtractPathPart(strPiece, PART_FNAME | PART_EXT);
            if (job.pieceNames.size() < static_cast<std::size_t>(job.header.m_nPiece)) {
                job.pieceNames.push_back(strEntry);
            } else {
                job.pieceNames.back() = strEntry;
            }
            next = SplitSteps::ClearPieceName(*this, job, strPiece);
            std::int64_t nFree = 0;
            if (next == Step::Go) {
                next = SplitSteps::CreatePiece(*this, job, strPiece, piece, nFree);
            }
            const int nHeader = job.header.HeaderSize(job.bHeader);
            if (next == Step::Go) {
                next = SplitSteps::WritePiece(*this, job, source, piece, strPiece, nFree);
            }
            if (next == Step::Go && bChecksum &&
                !ChecksumSteps::AddPieceLine(*this, strPiece, nHeader, job, checksumLines)) {
                return;
            }
        }
        if (next == Step::Stop) {
            return;
        }
    }
    if (bChecksum) {
        // The threads read the source until they are done with it.
        ChecksumSteps::FinishPieceLines(job, checksumLines);
    }
    // Before the batch file is chosen: a piece that cannot be put on its device fails the split.
    FlushPending();
    if (bChecksum) {
        checksumLines.push_back({DigestHex(job.wholeDigest.Digest()), job.header.m_strName});
        if (!ChecksumSteps::WriteChecksumList(*this, job.header.m_strName, job.pieceNames,
                                              checksumLines)) {
            m_progressDlg.DestroyWindow();
            return;
        }
    }

    std::string strRecoveryNote;
    // The automatic size's recovery files read the pieces that have left from the file split.
    if (bRecovery && !RecoverySteps::WriteRecovery(*this, job, source, strRecoveryNote)) {
        m_progressDlg.DestroyWindow();
        return;
    }
    source.Close();

    m_progressDlg.DestroyWindow();
    if (MakesMergeBatch(m_options)) {
        WriteMergeBatch(job.header, job.pieceNames);
    }
    m_result.m_outcome = JobOutcome::Completed;
    ShowInformation(Tr("ファイルの分割が終了しました。") +
                    (strRecoveryNote.empty() ? "" : "\n" + strRecoveryNote));
}

bool SplitSteps::DescribeFile(CEngineHost& host, SplitJob& job) {
    FileStatus status;
    if (!GetStatus(host.m_strFile, status)) {
        host.ShowError(Tr("ファイル情報の取得に失敗しました。"), host.m_strFile, errno);
        return false;
    }
    // A folder has a size of its own, which says nothing about a split; it can never be opened
    // as the file to split, and the open that follows says so.
    job.bFolder = (status.m_attribute & kAttrDirectory) != 0;
    PieceHeader& header = job.header;
    header.m_strName = ExtractPathPart(host.m_strFile, PART_FNAME | PART_EXT);
    header.m_ctime = ClampToInt32(status.m_ctime);
    header.m_mtime = ClampToInt32(status.m_mtime);
    header.m_atime = ClampToInt32(status.m_atime);
    header.m_attribute = static_cast<std::uint8_t>(status.m_attribute & 0x7F);
    header.m_nScheme = host.m_options.m_nNaming;
    header.m_nPiece = 1;
    job.bHeader = host.m_options.m_bHeader != 0;
    if (job.bHeader && status.m_size > kLargestHeaderFile && !job.bFolder) {
        host.ShowError(Tr(kTextTooLargeForHeader));
        return false;
    }
    header.m_size = status.m_size;
    if (header.m_size == 0 && !job.bFolder) {
        host.ShowError(Tr("分割するファイルのサイズが０バイトです。"));
        return false;
    }
    if (host.m_nSize < 0 || host.m_nSize > kCustomSizeIndex) {
        host.ShowError(Tr("分割サイズの項目値が異常です。"));
        return false;
    }
    job.bAuto = host.m_nSize == 0;
    const bool bCustom = host.m_nSize == kCustomSizeIndex;
    job.nCapacity = bCustom ? host.m_options.m_nCustomSize
                            : kPieceCapacity[static_cast<std::size_t>(host.m_nSize)];
    if (const std::string strFault =
            bCustom ? CustomSizeFault(job.nCapacity, header, job.bHeader) : "";
        !strFault.empty()) {
        host.ShowError(strFault);
        return false;
    }
    if (!job.bAuto && job.nCapacity >= header.m_size && !job.bFolder) {
        host.ShowError(Tr("分割せずにコピーできるサイズです。"));
        return false;
    }
    // A name the merge would refuse to read back must not be written in the first place. A
    // folder's name is never written (given as "d/" it has none): its open says what is wrong.
    if (const HeaderNameFault fault =
            job.bHeader && !job.bFolder ? CheckHeaderName(header.m_strName) : HeaderNameFault::None;
        fault != HeaderNameFault::None) {
        host.ShowError(HeaderNameRefusalText(header.m_strName, fault));
        return false;
    }
    return true;
}

Step SplitSteps::AskForMedium(CEngineHost& host, const SplitJob& job) {
    if (!job.bAuto || job.nRemaining >= job.header.m_size || job.bSameMedium) {
        return Step::Go;
    }
    return host.AskRepairable(QuestionKind::NextMedium, Tr("分割先の媒体を交換して下さい。"),
                              kCaptionInfo, MB_OKCANCEL | MB_ICONINFORMATION, host.m_strFolder);
}

Step SplitSteps::ClearPieceName(CEngineHost& host, const SplitJob& job,
                                const std::string& strPiece) {
    // Why the piece cannot go under its name as it is now, or empty.
    const auto refusal = [&]() -> std::string {
        if (IsDanglingLink(strPiece)) {
            return DanglingLinkText(strPiece);
        }
        // Removing an open file succeeds here, so the source must be recognised first.
        if (IdentityOf(strPiece) == job.sourceId) {
            return Tr("分割先のファイル\n") + strPiece +
                   Tr("\nは分割するファイル自身です。\n分割先か分割時のファイル名を変更して下さい"
                      "。");
        }
        return {};
    };
    if (const std::string strRefusal = refusal(); !strRefusal.empty()) {
        host.ShowError(strRefusal);
        return Step::Stop;
    }
    FileStatus existing;
    if (!GetStatus(strPiece, existing)) {
        return Step::Go;
    }
    if (!host.AskOverwrite(strPiece)) {
        return host.ConfirmAbort() ? Step::Stop : Step::Repeat;
    }
    // The answer may have come much later: what has the name now is looked at again.
    if (const std::string strRefusal = refusal(); !strRefusal.empty()) {
        host.ShowError(strRefusal);
        return Step::Stop;
    }
    // Another job (another split into this folder) may be writing it: it is not ours to take.
    if (IsLockedElsewhere(strPiece)) {
        return host.AskRetry(QuestionKind::RetryAfterError, Tr(kTextPieceOpenFailed), kCaptionError,
                             MB_RETRYCANCEL | MB_ICONHAND, strPiece);
    }
    if (!NothingAt(strPiece)) {
        RemoveFile(strPiece);
    }
    return Step::Go;
}

Step SplitSteps::CreatePiece(CEngineHost& host, SplitJob& job, const std::string& strPiece,
                             File& piece, std::int64_t& nFree) {
    const MediumRoom room = RoomFor(host.m_strFolder, job.header.m_size);
    nFree = room.m_nBytes;
    job.bRoomIsFileLimit = room.m_bFileLimit;
    // With the automatic size every medium keeps room for the checksum list, which goes beside
    // whichever piece turns out to be the last.
    if (job.bAuto && host.m_options.m_bChecksum != 0) {
        nFree = std::max<std::int64_t>(
            nFree - ChecksumSteps::ListReserve(job.pieceNames, job.header.m_strName), 0);
    }
    if (nFree < job.header.HeaderSize(job.bHeader) + 1) {
        // No free space can be had of a folder that is not there; saying so helps more.
        const std::string strText = FolderIsMissing(host.m_strFolder)
                                        ? MissingFolderText(Tr("分割先"), host.m_strFolder)
                                        : Tr(kTextTooLittleSpace);
        return host.AskRetry(QuestionKind::RetryAfterError, strText, kCaptionError,
                             MB_RETRYCANCEL | MB_ICONHAND, host.m_strFolder,
                             FolderErrno(host.m_strFolder));
    }
    if (!host.OpenPieceFile(piece, strPiece)) {
        return host.AskRetry(QuestionKind::RetryAfterError, Tr(kTextPieceOpenFailed), kCaptionError,
                             MB_RETRYCANCEL | MB_ICONHAND, strPiece, piece.LastError());
    }
    host.NoteWritten(strPiece);
    return Step::Go;
}

Step SplitSteps::WritePiece(CEngineHost& host, SplitJob& job, File& source, File& piece,
                            const std::string& strPiece, std::int64_t nFree) {
    PieceHeader& header = job.header;
    const int nHeader = header.HeaderSize(job.bHeader);
    const std::int64_t nPieceCapacity = job.bAuto ? nFree : job.nCapacity;
    const std::int64_t nData = std::min(nPieceCapacity - nHeader, job.nRemaining);
    header.m_bContinued = nPieceCapacity - nHeader < job.nRemaining ? 1 : 0;
    // The digests of a checksum list take the header's bytes and the data's as they are copied.
    std::optional<CEngineHost::HashedCopies> hashed;
    job.bPieceHashed = false;
    if (job.pDigests != nullptr) {
        job.pDigests->Aim(job.pieceDigests.emplace_back(), job.wholeDigest);
        if (const std::optional<std::vector<std::byte>> bytes = header.Bytes();
            nHeader > 0 && bytes) {
            job.pDigests->AddToPiece(*bytes);
        }
        hashed.emplace(host, *job.pDigests);
    }
    if (nHeader > 0 && !header.WriteTo(piece)) {
        host.ShowError(Tr("ヘッダ情報の書き込みに失敗しました。"));
        return Step::Stop;
    }
    // The free space a file system reports is more than one file can take there (block maps,
    // clusters, metadata): with the automatic size a piece ends where its medium is really full.
    bool bMediumFull = false;
    const std::int64_t nCopied =
        job.bAuto ? host.CopyChunksToMedium(source, piece, nData, job.dScale, bMediumFull)
                  : host.CopyChunks(source, piece, nData, job.dScale);
    if (nCopied < 0) {
        return Step::Stop;
    }
    // Its digest is taken at the end: the next piece's copy need not wait for its hashing.
    job.bPieceHashed = job.pDigests != nullptr;
    if (bMediumFull && nCopied == 0) {
        // Not one data byte fitted: a piece of a header alone is no piece a merge takes.
        piece.Abort();
        RemoveFile(strPiece);
        return host.AskRetry(QuestionKind::RetryAfterError, Tr(kTextTooLittleSpace), kCaptionError,
                             MB_RETRYCANCEL | MB_ICONHAND, strPiece);
    }
    if (bMediumFull && nCopied < job.nRemaining && header.m_bContinued == 0) {
        // The header said this piece ends the file; it does not any more.
        header.m_bContinued = 1;
        job.bPieceHashed = false;  // its digest is read back
        piece.Seek(0);
        if (nHeader > 0 && !header.WriteTo(piece)) {
            host.ShowError(Tr("ヘッダ情報の書き込みに失敗しました。"));
            return Step::Stop;
        }
    }
    if (!bMediumFull && nCopied < nData) {
        // Only a change behind our back (the source cut short) gets here; going on would write
        // empty pieces without end.
        host.ShowError(Tr("分割するファイルの読み込み中にサイズが変わりました。"));
        return Step::Stop;
    }
    // The piece's bytes as they now stand, for recovery files made once it has left its medium.
    SourcePiece& written = job.pieceSources.emplace_back();
    if (const std::optional<std::vector<std::byte>> bytes = header.Bytes(); nHeader > 0 && bytes) {
        written.m_header = *bytes;
    }
    written.m_nSourceOffset = header.m_size - job.nRemaining;
    written.m_nDataLength = nCopied;
    job.nRemaining -= nCopied;
    job.bSameMedium = job.bAuto && job.bRoomIsFileLimit && !bMediumFull;
    // Flushed later, with the pieces after it: a flush of its own would wait for a journal commit
    // per piece. Its write-back has begun chunk by chunk already.
    host.m_pendingFlushes.Add(std::move(piece));
    ++header.m_nPiece;
    return Step::Go;
}

}  // namespace vrn
