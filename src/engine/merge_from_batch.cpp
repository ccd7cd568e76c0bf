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

namespace vrn {

// File errors and running out of memory leave this engine; the job launcher reports them.
void CEngineHost::MergeFromBatch(std::span<const PieceHeader> headers) {
    // No description without a first element; a scheme outside 0-3 or a name that is not a
    // plain file name cannot name the pieces or the destination.
    if (headers.empty() || !IsKnownScheme(headers[0].m_nScheme) ||
        !IsPlainFileName(headers[0].m_strName) || headers[0].m_size < 0) {
        ShowError(kTextMergeInfoFailed);
        return;
    }
    const PieceHeader& description = headers[0];
    const std::string strPieceFolder = ExtractPathPart(m_strFile, PART_DRIVE | PART_DIR);
    File target;
    // Whichever way the merge stops, also by an exception, the file stays as far as it got,
    // put on its device.
    const LeftFiles left{target};
    const WritingFile writing(*this, target);
    MergeChecksums checksums(
        JoinPath(strPieceFolder, ChecksumListName(description.GetSourceName())),
        description.GetSourceName());
    std::string strTarget;
    if (!MergeSteps::OpenMergeTarget(*this, description, strPieceFolder, headers.size(), checksums,
                                     target, strTarget)) {
        return;
    }

    const double dScale = static_cast<double>(description.m_size) * 0.01;
    m_progressDlg.OpenProgress();
    m_progressDlg.SetPos(0);
    m_progressTally.Restart();
    std::int64_t nCopied = 0;
    for (std::size_t i = 0; i < headers.size();) {
        const std::string strPiece = headers[i].MakePieceName(strPieceFolder);
        File piece;
        std::int64_t nPieceSize = 0;
        const MergeSteps::Lookup lookup =
            MergeSteps::OpenPiece(*this, strPiece, static_cast<int>(i + 1),
                                  description.m_size - nCopied, target, piece, nPieceSize);
        if (lookup == MergeSteps::Lookup::Stop) {
            return;
        }
        if (lookup == MergeSteps::Lookup::Repeat) {
            continue;
        }
        // The whole piece file; an empty one has nothing to copy.
        checksums.BeginPiece(static_cast<int>(i + 1), nCopied);
        if (nPieceSize > 0) {
            const std::int64_t nResult = CopyChunks(piece, target, nPieceSize, dScale);
            if (nResult < 0) {
                return;
            }
            nCopied += nResult;
        }
        int nPiece = static_cast<int>(i + 1);
        const MergeSteps::Lookup check = ChecksumSteps::CheckCopiedPiece(
            *this, checksums, piece, nPiece, nPieceSize, 0, target, nCopied, dScale);
        piece.Close();
        if (check == MergeSteps::Lookup::Stop) {
            return;
        }
        if (check == MergeSteps::Lookup::Repeat) {
            i = static_cast<std::size_t>(nPiece - 1);
            continue;
        }
        ++i;
    }
    if (ChecksumSteps::CheckMergedFile(*this, checksums, strTarget)) {
        MergeSteps::FinishMerge(*this, target, strTarget, description, nCopied);
    }
}

}  // namespace vrn
