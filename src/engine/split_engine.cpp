#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "pieces/path_parts.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_status.h"
#include "platform/free_space.h"

namespace vrn {

namespace {

// Capacity of a piece, header included, by size preset; 0 is the automatic size.
constexpr std::array<std::int32_t, 5> kPieceCapacity = {0, 1457664, 1250304, 730112, 3145728};

constexpr std::int64_t kLargestFile = std::numeric_limits<std::int32_t>::max();

std::string HeaderNameRefusalText(const std::string& strName, HeaderNameFault fault) {
    if (fault == HeaderNameFault::NotShiftJis) {
        return "ファイル名に、ヘッダ情報に書き込めない文字が含まれています。";
    }
    const char* pszWhy = fault == HeaderNameFault::TooLong
                             ? "\nは長すぎるため、ヘッダ情報に書き込めません。"
                             : "\nは「\\」を含むか「英字:」で始まるため、ヘッダ情報に書き込めませ"
                               "ん。";
    return "ファイル名\n" + strName + pszWhy +
           "\nファイル名を変更するか、ヘッダ情報なしで分割して下さい。";
}

constexpr const char* kTextTooLittleSpace =
    "分割先の空き容量が少なすぎます。\nディスクの空き容量を確認して下さい。";

}  // namespace

bool CEngineHost::OpenPieceFile(File& piece, const std::string& strPiece) {
    constexpr unsigned kMode =
        File::modeCreate | File::modeWrite | File::shareExclusive | File::typeBinary;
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
    try {
        SplitFileSteps(source, piece);
        // Every way out of the job leaves the finished pieces on their device.
        FlushPending();
    } catch (const FlushError& failure) {
        LeaveFile(piece);
        ReportFileError(failure.m_error);
    } catch (const FileError& error) {
        LeaveFile(piece);
        ReportFileError(error);
    } catch (const std::bad_alloc&) {
        LeaveFile(piece);
        m_progressDlg.DestroyWindow();
        ShowError(kTextNoMemory);
    }
}

void CEngineHost::SplitFileSteps(File& source, File& piece) {
    const WritingFile writing(*this, piece);
    FileStatus status;
    if (!GetStatus(m_strFile, status)) {
        ShowError("ファイル情報の取得に失敗しました。");
        return;
    }
    // A folder has a size of its own, which says nothing about a split; it can never be opened
    // as the file to split, and the open below says so.
    const bool bFolder = (status.m_attribute & kAttrDirectory) != 0;
    PieceHeader header;
    header.m_strName = ExtractPathPart(m_strFile, PART_FNAME | PART_EXT);
    header.m_ctime = ClampToInt32(status.m_ctime);
    header.m_mtime = ClampToInt32(status.m_mtime);
    header.m_atime = ClampToInt32(status.m_atime);
    header.m_attribute = static_cast<std::uint8_t>(status.m_attribute & 0x7F);
    header.m_nScheme = m_options.m_nNaming;
    header.m_nPiece = 1;
    if (status.m_size > kLargestFile) {
        ShowError("分割するファイルが大きすぎます。\n2GB以上のファイルは分割できません。");
        return;
    }
    header.m_size = static_cast<std::int32_t>(status.m_size);
    if (header.m_size == 0 && !bFolder) {
        ShowError("分割するファイルのサイズが０バイトです。");
        return;
    }
    if (m_nSize < 0 || m_nSize >= static_cast<int>(kPieceCapacity.size())) {
        ShowError("分割サイズの項目値が異常です。");
        return;
    }
    const bool bAuto = m_nSize == 0;
    const std::int32_t nCapacity = kPieceCapacity[static_cast<std::size_t>(m_nSize)];
    if (!bAuto && nCapacity >= header.m_size && !bFolder) {
        ShowError("分割せずにコピーできるサイズです。");
        return;
    }
    const bool bHeader = m_options.m_bHeader != 0;
    // A name the merge would refuse to read back must not be written in the first place.
    if (const HeaderNameFault fault =
            bHeader ? CheckHeaderName(header.m_strName) : HeaderNameFault::None;
        fault != HeaderNameFault::None) {
        ShowError(HeaderNameRefusalText(header.m_strName, fault));
        return;
    }

    const double dScale = header.m_size * 0.01;
    m_progressDlg.OpenProgress();
    m_progressDlg.SetPos(0);
    m_progressTally.Restart();
    if (!source.Open(m_strFile, File::modeRead | File::shareDenyWrite | File::typeBinary)) {
        ShowError("分割するファイルがオープンできません。");
        return;
    }
    const FileIdentity sourceId = source.Identity();
    // Computed from the size and the capacity alone, so it stays the same for every piece.
    const std::int64_t nTotalPieces =
        bAuto ? 0 : (std::int64_t{header.m_size} + nCapacity - 1) / nCapacity;
    std::int32_t nRemaining = header.m_size;
    std::vector<std::string> pieceNames;

    while (nRemaining > 0) {
        m_progressDlg.SetStatusText(SplitStatusText(header.m_nPiece, nTotalPieces, nRemaining));
        if (bAuto && nRemaining < header.m_size) {
            const Reply reply = AskRepairable("分割先の媒体を交換して下さい。", kCaptionInfo,
                                              MB_OKCANCEL | MB_ICONINFORMATION);
            if (reply == Reply::Stop) {
                return;
            }
            if (reply == Reply::Repeat) {
                continue;
            }
        }
        const std::string strPiece = header.MakePieceName(m_strFolder);
        const std::string strEntry = ExtractPathPart(strPiece, PART_FNAME | PART_EXT);
        if (pieceNames.size() < static_cast<std::size_t>(header.m_nPiece)) {
            pieceNames.push_back(strEntry);
        } else {
            pieceNames.back() = strEntry;
        }

        if (IsDanglingLink(strPiece)) {
            ShowError(DanglingLinkText(strPiece));
            return;
        }
        FileStatus existing;
        if (GetStatus(strPiece, existing)) {
            // Removing an open file succeeds here, so the source must be recognised first.
            if (IdentityOf(strPiece) == sourceId) {
                ShowError("分割先のファイル\n" + strPiece +
                          "\nは分割するファイル自身です。\n分割先か分割時のファイル名を変更して"
                          "下さい。");
                return;
            }
            if (!AskOverwrite(strPiece)) {
                if (ConfirmAbort()) {
                    return;
                }
                continue;
            }
            RemoveFile(strPiece);
        }

        const std::int32_t nFree = GetFreeBytes(m_strFolder);
        const int nHeader = header.HeaderSize(bHeader);
        if (nFree < nHeader + 1) {
            // No free space can be had of a folder that is not there; saying so helps more.
            const std::string strText = FolderIsMissing(m_strFolder)
                                            ? MissingFolderText("分割先", m_strFolder)
                                            : kTextTooLittleSpace;
            if (AskRepairable(strText, kCaptionError, MB_RETRYCANCEL | MB_ICONHAND) ==
                Reply::Stop) {
                return;
            }
            continue;
        }
        if (!OpenPieceFile(piece, strPiece)) {
            if (AskRepairable("分割先のファイルがオープンできません。\n空き容量や媒体の有無を確認し"
                              "て下さい。",
                              kCaptionError, MB_RETRYCANCEL | MB_ICONHAND) == Reply::Stop) {
                return;
            }
            continue;
        }

        const std::int32_t nPieceCapacity = bAuto ? nFree : nCapacity;
        const std::int32_t nData = std::min(nPieceCapacity - nHeader, nRemaining);
        header.m_bContinued = nPieceCapacity - nHeader < nRemaining ? 1 : 0;
        if (nHeader > 0 && !header.WriteTo(piece)) {
            LeaveFile(piece);
            ShowError("ヘッダ情報の書き込みに失敗しました。");
            return;
        }
        // The free space a file system reports is more than one file can take there (block
        // maps, clusters, metadata): with the automatic size a piece ends where its medium is
        // really full.
        bool bMediumFull = false;
        const int nCopied = bAuto ? CopyChunksToMedium(source, piece, nData, dScale, bMediumFull)
                                  : CopyChunks(source, piece, nData, dScale);
        if (nCopied < 0) {
            LeaveFile(piece);
            return;
        }
        if (bMediumFull && nCopied == 0) {
            // Not one data byte fitted: a piece of a header alone is no piece a merge takes.
            piece.Abort();
            RemoveFile(strPiece);
            if (AskRepairable(kTextTooLittleSpace, kCaptionError, MB_RETRYCANCEL | MB_ICONHAND) ==
                Reply::Stop) {
                return;
            }
            continue;
        }
        if (bMediumFull && nCopied < nRemaining && header.m_bContinued == 0) {
            // The header said this piece ends the file; it does not any more.
            header.m_bContinued = 1;
            piece.Seek(0);
            if (nHeader > 0 && !header.WriteTo(piece)) {
                LeaveFile(piece);
                ShowError("ヘッダ情報の書き込みに失敗しました。");
                return;
            }
        }
        if (!bMediumFull && nCopied < nData) {
            // Only a change behind our back (the source cut short) gets here; going on would
            // write empty pieces without end.
            LeaveFile(piece);
            ShowError("分割するファイルの読み込み中にサイズが変わりました。");
            return;
        }
        nRemaining -= nCopied;
        // Flushed later, with the pieces after it: a flush of its own would wait for a journal
        // commit per piece. Its write-back has begun chunk by chunk already.
        m_pendingFlushes.Add(std::move(piece));
        ++header.m_nPiece;
    }
    source.Close();
    // Before the batch file is chosen: a piece that cannot be put on its device fails the split.
    FlushPending();

    m_progressDlg.DestroyWindow();
    if (m_options.m_bMakeBatch != 0) {
        WriteMergeBatch(header, pieceNames);
    }
    m_result.m_outcome = JobOutcome::Completed;
    MessageBox("ファイルの分割が終了しました。", kCaptionInfo, MB_OK | MB_ICONINFORMATION);
}

}  // namespace vrn
