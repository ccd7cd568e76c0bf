#include "engine/merge_loop.h"

#include <optional>
#include <span>
#include <system_error>

#include "engine/checksum_steps.h"
#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "engine/merge_steps.h"
#include "engine/recovery_steps.h"
#include "merge/merge_checksums.h"
#include "pieces/checksum_list.h"
#include "pieces/digest_threads.h"
#include "pieces/path_parts.h"
#include "pieces/piece_digest.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/sha256.h"

namespace vrn {

namespace {

// The pieces in turn into the open destination; FALSE when the merge stops. nCopied: what the
// destination holds.
bool CopyPieces(CEngineHost& host, PieceSource& source, const std::string& strPieceFolder,
                MergeChecksums& checksums, File& target, File& piece, std::int64_t& nCopied,
                double dScale, std::int64_t nSize) {
    int nPiece = 1;
    // With the list read before a piece is copied, its digests are fed as it is copied; the
    // threads stop before the digest they feed goes.
    Sha256 pieceDigest;
    std::optional<DigestThreads> digests;
    bool bNoThreads = false;
    MergeRecovery recovery;
    for (;;) {
        const std::string strPiece = source.PiecePath(strPieceFolder, nPiece);
        std::int64_t nPieceSize = 0;
        const Step found = MergeSteps::OpenPiece(host, strPiece, nPiece, nSize - nCopied, target,
                                                 piece, nPieceSize);
        if (found == Step::Stop) {
            return false;
        }
        if (found == Step::Repeat) {
            recovery = {};  // the piece may come on a medium with recovery files of its own
            continue;
        }
        // Without a list, the recovery files are what can tell a damaged piece.
        if (!checksums.Found()) {
            const Step checked = RecoverySteps::CheckPiece(host, recovery, piece, strPiece);
            if (checked == Step::Stop) {
                return false;
            }
            if (checked == Step::Repeat) {
                continue;
            }
        }
        const std::optional<PieceData> data = source.ReadPiece(piece, nPiece, nPieceSize);
        if (!data) {
            piece.Close();
            if (MergeSteps::AskDamagedPiece(host, source.DamagedPieceText(), strPiece) ==
                Step::Stop) {
                return false;
            }
            continue;
        }
        checksums.BeginPiece(nPiece, nCopied);
        // Only a piece copied whole from its data on: anything else is read back as before.
        const bool bAlong = checksums.Found() && !checksums.Behind() && !bNoThreads &&
                            data->nDataStart + data->nCount == nPieceSize;
        if (bAlong && !digests) {
            try {
                digests.emplace();
            } catch (const std::system_error&) {
                bNoThreads = true;  // no threads to be had: read back
            }
        }
        std::optional<CEngineHost::HashedCopies> hashed;
        if (bAlong && digests) {
            pieceDigest = Sha256();
            digests->Aim(pieceDigest, checksums.Whole());
            const std::string head = ReadHead(piece, data->nDataStart);
            digests->AddToPiece(std::as_bytes(std::span(head)));
            hashed.emplace(host, *digests, true);
        }
        std::int64_t nResult = 0;
        if (data->nCount > 0) {
            nResult = host.CopyChunks(piece, target, data->nCount, dScale);
            if (nResult < 0) {
                return false;
            }
            nCopied += nResult;
        }
        std::optional<Sha256Digest> hashedDigest;
        if (hashed) {
            digests->Settle();
            hashed.reset();
            if (nResult == data->nCount) {
                hashedDigest = pieceDigest.Digest();
            }
        }
        const Step check = ChecksumSteps::CheckCopiedPiece(host, checksums, piece, nPiece,
                                                           nPieceSize, data->nDataStart, target,
                                                           nCopied, dScale, hashedDigest);
        piece.Close();
        if (check == Step::Stop) {
            return false;
        }
        // Repeat: nPiece is the damaged piece, to be read again.
        if (check == Step::Repeat) {
            continue;
        }
        if (source.IsLast(nPiece)) {
            return true;
        }
        ++nPiece;
    }
}

}  // namespace

void MergeLoop::Run(CEngineHost& host, PieceSource& source, File& target, File& piece) {
    // The job's pipe goes with the merge, whichever way it ends.
    const SplicePipe::ClosedAtEnd closer{host.m_splicePipe};
    const PieceHeader& description = source.Description();
    const std::string strPieceFolder = ExtractPathPart(host.m_strFile, PART_DRIVE | PART_DIR);
    MergeChecksums checksums(
        JoinPath(strPieceFolder, ChecksumListName(description.GetSourceName())),
        description.GetSourceName(), description.m_size);
    std::string strTarget;
    if (!MergeSteps::OpenMergeTarget(host, description, strPieceFolder, source.Count(), checksums,
                                     target, strTarget)) {
        return;
    }

    const double dScale = static_cast<double>(description.m_size) * 0.01;
    host.m_progressDlg.OpenProgress();
    host.m_progressDlg.SetPos(0);
    host.m_progressTally.Restart();
    std::int64_t nCopied = 0;
    if (CopyPieces(host, source, strPieceFolder, checksums, target, piece, nCopied, dScale,
                   description.m_size) &&
        ChecksumSteps::CheckMergedFile(host, checksums, strTarget)) {
        MergeSteps::FinishMerge(host, target, strTarget, description, nCopied);
    }
}

}  // namespace vrn
