// The recovery files: written after a split's pieces, offered for a repair in a merge.
#include "engine/recovery_steps.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "engine/medium_room.h"
#include "engine/recovery_messages.h"
#include "engine/repair_engine.h"
#include "engine/split_files.h"
#include "engine/split_steps.h"
#include "pieces/checksum_list.h"
#include "pieces/path_parts.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_status.h"
#include "platform/translation.h"
#include "recovery/description_match.h"
#include "recovery/piece_reader.h"
#include "recovery/recovery_plan.h"
#include "recovery/recovery_writer.h"

namespace vrn {

namespace {

// The pieces' sizes a split of the job writes, headers included: all full but the last.
std::vector<std::int64_t> PlannedSizes(const SplitJob& job) {
    const std::int64_t nData = job.nCapacity - job.header.HeaderSize(job.bHeader);
    std::vector<std::int64_t> sizes;
    if (nData <= 0) {
        return sizes;
    }
    const std::int64_t nPieces = (job.header.m_size + nData - 1) / nData;
    sizes.assign(static_cast<std::size_t>(nPieces), job.nCapacity);
    sizes.back() = job.nCapacity - (nPieces * nData - job.header.m_size);
    return sizes;
}

// The blocks a split aims at: one per 64 KiB of pieces, up to the plan's usual aim. Blocks far
// smaller than that make the work of every program that reads the set slow for no gain.
std::uint32_t AimedSlices(const std::vector<std::int64_t>& sizes) {
    constexpr std::int64_t kBytesPerBlock = 64 << 10;
    std::int64_t nTotal = 0;
    for (const std::int64_t nSize : sizes) {
        nTotal += nSize;
    }
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(nTotal / kBytesPerBlock, 1, kAimedSourceSlices));
}

RecoveryPlan PlanFor(const std::vector<std::int64_t>& sizes, int nPercent) {
    return PlanRecovery(sizes, nPercent, AimedSlices(sizes));
}

// Bar and Cancel for a recovery job: FALSE when the stop was confirmed.
RecoveryProgress BarProgress(CEngineHost& host, ProgressWindow& progress) {
    return [&host, &progress, nShown = -1](std::int64_t nDone, std::int64_t nTotal) mutable {
        const int nPos = nTotal > 0 ? static_cast<int>(nDone * 100 / nTotal) : 0;
        if (nPos != nShown) {
            progress.SetPos(nPos);
            nShown = nPos;
        }
        return host.GoesOn();
    };
}

// Cancel for a repair; once the stop is confirmed it stays so without asking again (the check
// may still report pieces that other threads finish).
RecoveryProgress CancelOnly(CEngineHost& host) {
    return [&host, bStopped = false](std::int64_t, std::int64_t) mutable {
        bStopped = bStopped || !host.GoesOn();
        return !bStopped;
    };
}

}  // namespace

bool RecoverySteps::CheckSplit(CEngineHost& host, const SplitJob& job) {
    if (job.bFolder) {
        return true;  // its open says what is wrong
    }
    if (job.bAuto) {
        return true;  // the pieces' sizes are known once they are written
    }
    const std::vector<std::int64_t> sizes = PlannedSizes(job);
    if (sizes.empty() || !PlanFor(sizes, host.m_options.m_nRecoveryPercent).m_bPossible) {
        host.ShowError(Tr(kTextRecoveryTooSmall));
        return false;
    }
    return true;
}

Step RecoverySteps::ClearName(CEngineHost& host, const SplitJob& job, const std::string& strPath) {
    const std::string& strFolder = host.m_strFolder;
    const bool bList = host.m_options.m_bChecksum != 0;
    // Why a recovery file cannot go under its name as it is now, or empty. The pieces and the
    // list are looked for as the folder holds them now: with the automatic size the medium may
    // have changed since.
    const auto refusal = [&]() -> std::string {
        if (IsDanglingLink(strPath)) {
            return DanglingLinkText(strPath);
        }
        const std::optional<FileIdentity> id = IdentityOf(strPath);
        if (!id) {
            return {};
        }
        if (id == job.sourceId) {
            return RecoveryIsSourceText(strPath);
        }
        const std::vector<FileIdentity> pieces = PieceIdentities(strFolder, job.pieceNames);
        if (std::find(pieces.begin(), pieces.end(), *id) != pieces.end()) {
            return RecoveryIsPieceText(strPath);
        }
        if (bList &&
            id == IdentityOf(JoinPath(strFolder, ChecksumListName(job.header.m_strName)))) {
            return RecoveryIsListText(strPath);
        }
        return {};
    };
    for (;;) {
        if (const std::string strRefusal = refusal(); !strRefusal.empty()) {
            host.ShowError(strRefusal);
            return Step::Stop;
        }
        FileStatus existing;
        if (!GetStatus(strPath, existing) && NothingAt(strPath)) {
            return Step::Go;
        }
        if (!host.AskOverwrite(strPath)) {
            if (host.ConfirmAbort()) {
                return Step::Stop;
            }
            continue;
        }
        // The answer may have come much later: what has the name now is looked at again.
        if (const std::string strRefusal = refusal(); !strRefusal.empty()) {
            host.ShowError(strRefusal);
            return Step::Stop;
        }
        RemoveFile(strPath);
        return Step::Go;
    }
}

bool RecoverySteps::WriteRecovery(CEngineHost& host, const SplitJob& job, const File& source,
                                  std::string& strNote) {
    if (job.bAuto) {
        return WriteOntoMedia(host, job, source, strNote);
    }
    const std::string& strFolder = host.m_strFolder;
    const std::string& strBase = job.header.m_strName;
    // The plan of the pieces as they are on the medium, which the writer reads back.
    std::vector<std::int64_t> sizes;
    for (const std::string& strPiece : job.pieceNames) {
        FileStatus status;
        if (!GetStatus(JoinPath(strFolder, strPiece), status)) {
            host.ShowError(Tr("分割先のファイルがオープンできません。"),
                           JoinPath(strFolder, strPiece), errno);
            return false;
        }
        sizes.push_back(status.m_size);
    }
    const RecoveryPlan plan = PlanFor(sizes, host.m_options.m_nRecoveryPercent);
    if (!plan.m_bPossible) {
        host.ShowError(Tr(kTextRecoveryTooSmall));
        return false;
    }
    std::vector<std::string> outputs{strBase + ".par2"};
    for (std::string& strVolume : VolumeNames(strBase, plan.m_volumeSlices)) {
        outputs.push_back(std::move(strVolume));
    }
    for (const std::string& strName : outputs) {
        if (ClearName(host, job, JoinPath(strFolder, strName)) == Step::Stop) {
            return false;
        }
    }
    host.m_progressDlg.SetStatusText(Tr(kTextRecoveryStatus));
    host.m_progressDlg.SetPos(0);
    for (;;) {
        try {
            const RecoveryWriteResult written = WriteRecoveryFiles(
                strFolder, strBase, job.pieceNames, plan, BarProgress(host, host.m_progressDlg));
            if (written.m_bStopped) {
                return false;
            }
            for (const std::string& strPath : written.m_files) {
                host.NoteWritten(strPath);
            }
            strNote = LosablePiecesText(plan.m_nLosablePieces);
            return true;
        } catch (const FileError&) {
        }
        if (host.AskRepairable(QuestionKind::RetryAfterError, Tr(kTextRecoveryWriteFailed),
                               kCaptionError, MB_RETRYCANCEL | MB_ICONHAND,
                               JoinPath(strFolder, outputs.front())) == Step::Stop) {
            return false;
        }
    }
}

bool RecoverySteps::WriteOntoMedia(CEngineHost& host, const SplitJob& job, const File& source,
                                   std::string& strNote) {
    const std::string& strFolder = host.m_strFolder;
    const std::string& strBase = job.header.m_strName;
    std::vector<std::int64_t> sizes;
    std::vector<RecoveryInput> inputs;
    for (std::size_t n = 0; n < job.pieceSources.size(); ++n) {
        sizes.push_back(job.pieceSources[n].Size());
        inputs.push_back({job.pieceNames.at(n), sizes.back()});
    }
    const RecoveryPlan plan = PlanFor(sizes, host.m_options.m_nRecoveryPercent);
    if (!plan.m_bPossible) {
        // Known only now that the media have set the pieces' sizes: the pieces stay.
        host.ShowError(Tr(kTextRecoveryTooSmall));
        return false;
    }
    host.m_progressDlg.SetStatusText(Tr(kTextRecoveryStatus));
    host.m_progressDlg.SetPos(0);
    // The earlier pieces have left with their media: they are read from the file split.
    const SourcePieces reader(source, job.pieceSources);
    std::optional<RecoveryFeed> feed;
    while (!feed) {
        try {
            feed.emplace(plan, inputs);
            FeedPieces(*feed, reader, sizes);
            // Bytes that are not the pieces' any more would make recovery files that "repair"
            // the pieces into something else.
            if (source.Stamp() != job.sourceStamp) {
                host.ShowError(Tr(kTextRecoverySourceChanged), source.GetFilePath());
                return false;
            }
        } catch (const FileError&) {
            feed.reset();
            if (host.AskRepairable(QuestionKind::RetryAfterError, Tr(kTextRecoveryWriteFailed),
                                   kCaptionError, MB_RETRYCANCEL | MB_ICONHAND,
                                   JoinPath(strFolder, strBase + ".par2")) == Step::Stop) {
                return false;
            }
        }
    }
    const std::vector<RecoveryFileShape> files = feed->Files(strBase);
    // Each volume passes over the pieces once: the bar shares its width among them.
    const auto nVolumes = static_cast<std::int64_t>(files.size() - 1);
    for (std::size_t n = 0; n < files.size(); ++n) {
        const std::string strPath = JoinPath(strFolder, files[n].m_strName);
        const RecoveryProgress bar = BarProgress(host, host.m_progressDlg);
        const auto nBefore = static_cast<std::int64_t>(n == 0 ? 0 : n - 1);
        const RecoveryProgress progress = [&bar, nBefore, nVolumes](std::int64_t nDone,
                                                                    std::int64_t nTotal) {
            return bar(nBefore * nTotal + nDone, nVolumes * nTotal);
        };
        bool bMediumAsked = false;
        for (;;) {
            if (ClearName(host, job, strPath) == Step::Stop) {
                return false;
            }
            const Step room = MakeRoom(host, job, files[n].m_nSize, bMediumAsked);
            if (room == Step::Stop) {
                return false;
            }
            if (room == Step::Repeat) {
                continue;  // another medium, whose names are cleared again
            }
            try {
                const RecoveryWriteResult written =
                    feed->WriteFile(n, strFolder, strBase, reader, progress);
                if (written.m_bStopped) {
                    return false;
                }
                host.NoteWritten(strPath);
                break;
            } catch (const FileError& error) {
                // The free space a file system reports is more than one file can take there: a
                // medium that fills is one the file does not fit, as the room said.
                if ((error.Errno() == ENOSPC || error.Errno() == EFBIG) &&
                    error.Path() == strPath) {
                    if (MediumFull(host, bMediumAsked) == Step::Stop) {
                        return false;
                    }
                    continue;
                }
            }
            if (host.AskRepairable(QuestionKind::RetryAfterError, Tr(kTextRecoveryWriteFailed),
                                   kCaptionError, MB_RETRYCANCEL | MB_ICONHAND,
                                   strPath) == Step::Stop) {
                return false;
            }
        }
    }
    strNote = LosablePiecesText(plan.m_nLosablePieces);
    return true;
}

Step RecoverySteps::MakeRoom(CEngineHost& host, const SplitJob& job, std::int64_t nSize,
                             bool& bMediumAsked) {
    const std::string& strFolder = host.m_strFolder;
    const MediumRoom room = RoomFor(strFolder, job.header.m_size);
    if (room.m_nBytes >= nSize) {
        return Step::Go;
    }
    if (room.m_nBytes < 0) {
        // No free space can be had of a folder that is not there; saying so helps more.
        const std::string strText = FolderIsMissing(strFolder)
                                        ? MissingFolderText(Tr("分割先"), strFolder)
                                        : Tr(kTextTooLittleSpace);
        return host.AskRetry(QuestionKind::RetryAfterError, strText, kCaptionError,
                             MB_RETRYCANCEL | MB_ICONHAND, strFolder, FolderErrno(strFolder));
    }
    const Step next = MediumFull(host, bMediumAsked);
    return next == Step::Stop ? Step::Stop : Step::Repeat;
}

Step RecoverySteps::MediumFull(CEngineHost& host, bool& bMediumAsked) {
    const std::string& strFolder = host.m_strFolder;
    if (!bMediumAsked) {
        // The file does not fit the rest of this medium: the next one, as for a piece.
        const Step next =
            host.AskRepairable(QuestionKind::NextMedium, Tr("分割先の媒体を交換して下さい。"),
                               kCaptionInfo, MB_OKCANCEL | MB_ICONINFORMATION, strFolder);
        bMediumAsked = next == Step::Go;
        return next;
    }
    return host.AskRetry(QuestionKind::RetryAfterError, Tr(kTextTooLittleSpace), kCaptionError,
                         MB_RETRYCANCEL | MB_ICONHAND, strFolder);
}

std::optional<Step> RecoverySteps::OfferRepair(CEngineHost& host, const std::string& strPiece,
                                               bool bMissing) {
    const std::string strFolder = ExtractPathPart(strPiece, PART_DRIVE | PART_DIR);
    if (host.m_bRepairDeclined || !HasRecoveryFiles(strFolder)) {
        return std::nullopt;
    }
    const std::optional<std::string> base =
        FindRecoverySet(strFolder, ExtractPathPart(strPiece, PART_FNAME | PART_EXT), {});
    if (!base) {
        return std::nullopt;
    }
    if (host.Ask({QuestionKind::Repair, RepairQuestionText(strPiece, bMissing), kCaptionConfirm,
                  MB_YESNO | MB_ICONQUESTION, strPiece}) != IDYES) {
        // Asked once a job: the merge then goes on as it does without recovery files.
        host.m_bRepairDeclined = true;
        return std::nullopt;
    }
    host.m_progressDlg.SetStatusText(Tr(kTextRepairStatus));
    const RepairReport report = RepairSet(strFolder, *base, CancelOnly(host));
    if (report.m_verdict == RepairVerdict::Stopped) {
        return Step::Stop;
    }
    if (report.m_verdict == RepairVerdict::AlreadyWhole) {
        // The recovery files find nothing to mend: the merge asks as it always did.
        host.m_bRepairDeclined = true;
        return std::nullopt;
    }
    if (!report.IsWhole()) {
        host.ShowError(RepairFailedText(report), strPiece);
        host.m_bRepairDeclined = true;
        return std::nullopt;
    }
    for (const std::string& strName : report.m_result.m_rebuilt) {
        host.NoteWritten(JoinPath(strFolder, strName));
    }
    return Step::Go;
}

Step RecoverySteps::CheckPiece(CEngineHost& host, MergeRecovery& recovery, File& piece,
                               const std::string& strPiece) {
    // Once declined, the repair is not offered again: reading the piece once more is no use.
    if (host.m_bRepairDeclined || std::exchange(recovery.m_strRebuilt, {}) == strPiece) {
        return Step::Go;
    }
    const std::string strFolder = ExtractPathPart(strPiece, PART_DRIVE | PART_DIR);
    const std::string strName = ExtractPathPart(strPiece, PART_FNAME | PART_EXT);
    if (!recovery.m_bRead) {
        // Once: listing a folder of many pieces for each of them would cost more than the copy.
        recovery.m_bRead = true;
        if (HasRecoveryFiles(strFolder)) {
            recovery.m_set = FindDescribedSet(strFolder, strName, {});
        }
    }
    if (!recovery.m_set) {
        return Step::Go;
    }
    const auto described = recovery.m_set->m_files.find(strName);
    if (described == recovery.m_set->m_files.end()) {
        return Step::Go;
    }
    switch (MatchDescription(piece, described->second, [&host] { return host.GoesOn(); })) {
        case DescriptionMatch::Same:
            return Step::Go;
        case DescriptionMatch::Stopped:
            return Step::Stop;
        case DescriptionMatch::Differs:
            break;
    }
    // The repair replaces the file under its name; the merge opens what is there then.
    piece.Close();
    const std::optional<Step> repaired = OfferRepair(host, strPiece, false);
    if (repaired == Step::Stop) {
        return Step::Stop;
    }
    if (repaired) {
        // The repair checked what it rebuilt.
        recovery.m_strRebuilt = strPiece;
    } else {
        // Declined or failed: the merge goes on as without recovery files.
        recovery.m_set.reset();
    }
    return Step::Repeat;
}

}  // namespace vrn
