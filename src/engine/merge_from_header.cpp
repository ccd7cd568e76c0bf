#include <algorithm>
#include <new>

#include "engine/checksum_steps.h"
#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "engine/left_files.h"
#include "engine/merge_steps.h"
#include "merge/merge_checksums.h"
#include "pieces/checksum_list.h"
#include "pieces/naming_scheme.h"
#include "pieces/path_parts.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_status.h"

namespace vrn {

namespace {

constexpr const char* kTextFirstHeaderFailed =
    "ヘッダ情報の読み込みに失敗しました。以下の点を確認してください。\n\n"
    "　・ファイルが存在しない、又は壊れている\n"
    "　・Morvella で分割されたファイルではない\n"
    "　・第１ファイルではない";
constexpr const char* kTextPieceHeaderFailed =
    "ヘッダ情報の読み込みに失敗しました。以下の点を確認してください。\n\n"
    "　・ファイル(ディスク)が壊れている\n"
    "　・Morvella で分割されたファイルではない";

}  // namespace

void CEngineHost::MergeFromHeader() {
    File target;
    File piece;
    RunReported([&] { MergeFromHeaderSteps(target, piece); });
}

void CEngineHost::MergeFromHeaderSteps(File& target, File& piece) {
    // Whichever way the merge stops, also by an exception, the file stays as far as it got, put
    // on its device.
    const LeftFiles left{target};
    const WritingFile writing(*this, target);
    PieceHeader header;
    // A scheme outside 0-3 names no piece; such a header is damaged.
    if (!header.ReadFromFile(m_strFile, 1) || !IsKnownScheme(header.m_nScheme)) {
        ShowError(kTextFirstHeaderFailed, m_strFile, ReadErrno(m_strFile));
        return;
    }
    FileStatus first;
    if (GetStatus(m_strFile, first) && first.m_size > kLargestHeaderFile) {
        ShowError(kTextMergeTooLarge);
        return;
    }
    const PieceHeader description = header;
    const std::string strPieceFolder = ExtractPathPart(m_strFile, PART_DRIVE | PART_DIR);
    MergeChecksums checksums(
        JoinPath(strPieceFolder, ChecksumListName(description.GetSourceName())),
        description.GetSourceName());
    std::string strTarget;
    if (!MergeSteps::OpenMergeTarget(*this, description, strPieceFolder, 0, checksums, target,
                                     strTarget)) {
        return;
    }

    const double dScale = static_cast<double>(description.m_size) * 0.01;
    m_progressDlg.OpenProgress();
    m_progressDlg.SetPos(0);
    m_progressTally.Restart();
    const bool bHeader = m_options.m_bHeader != 0;
    std::int64_t nCopied = 0;
    for (;;) {
        const std::string strPiece = header.MakePieceName(strPieceFolder);
        std::int64_t nPieceSize = 0;
        const MergeSteps::Lookup lookup =
            MergeSteps::OpenPiece(*this, strPiece, header.m_nPiece, description.m_size - nCopied,
                                  target, piece, nPieceSize);
        if (lookup == MergeSteps::Lookup::Stop) {
            return;
        }
        if (lookup == MergeSteps::Lookup::Repeat) {
            continue;
        }
        // Read into a copy: a header that fails half-way must not change the piece sought, its
        // flag or, for piece 1, the description that names the pieces.
        PieceHeader found = header;
        if (!found.ReadFrom(piece, header.m_nPiece)) {
            piece.Close();
            if (AskRepairable(QuestionKind::RetryAfterError, kTextPieceHeaderFailed, kCaptionError,
                              MB_OKCANCEL | MB_ICONHAND, strPiece) == Reply::Stop) {
                return;
            }
            continue;
        }
        header.m_bContinued = found.m_bContinued;
        // A piece that holds its header alone has nothing to copy.
        const std::int64_t nCount = nPieceSize - header.HeaderSize(bHeader);
        checksums.BeginPiece(header.m_nPiece, nCopied);
        if (nCount > 0) {
            const std::int64_t nResult = CopyChunks(piece, target, nCount, dScale);
            if (nResult < 0) {
                return;
            }
            nCopied += nResult;
        }
        // The piece's digest takes in the header it holds, the whole file's digest leaves it
        // out, whatever the header option says.
        const std::int64_t nDataStart = std::min<std::int64_t>(header.HeaderSize(true), nPieceSize);
        const MergeSteps::Lookup check =
            ChecksumSteps::CheckCopiedPiece(*this, checksums, piece, header.m_nPiece, nPieceSize,
                                            nDataStart, target, nCopied, dScale);
        piece.Close();
        if (check == MergeSteps::Lookup::Stop) {
            return;
        }
        if (check == MergeSteps::Lookup::Repeat) {
            continue;
        }
        if (header.m_bContinued == 0) {
            break;
        }
        ++header.m_nPiece;
    }
    if (ChecksumSteps::CheckMergedFile(*this, checksums, strTarget)) {
        MergeSteps::FinishMerge(*this, target, strTarget, description, nCopied);
    }
}

}  // namespace vrn
