#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <span>

#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "pieces/chunk_mover.h"
#include "pieces/digest_threads.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/translation.h"

namespace vrn {

namespace {

constexpr const char* kTextNoBuffer = TrNoop("メモリが確保できません。");
constexpr const char* kTextCopyError = TrNoop("ファイルコピー中にエラーが発生しました。");
// The most a chunk moves before Cancel is looked at again: a fifth of a large piece would take
// seconds on a slow medium.
constexpr std::size_t kLongestStretch = std::size_t{4} << 20;
// How far the digests of a source that is whole before its copy run ahead of the copy: enough
// for the hashing threads to start at once, little enough to stay in the page cache.
constexpr std::int64_t kDigestsAhead = std::int64_t{1} << 20;

// A copy of fewer bytes (a floppy's piece) goes in fifths, as it always has, so that the bar
// moves on a slow medium; a larger one in chunks of at least kSmallestDiskChunk and a whole count
// of pages, so that a disk writes them in large requests and a copy-on-write file system can
// share their blocks.
constexpr std::int64_t kFifthsBelow = std::int64_t{2} << 20;
constexpr std::int64_t kSmallestDiskChunk = std::int64_t{1} << 20;
constexpr std::int64_t kPage = 4096;

// bWholePages: every chunk but the last ends on a page, whatever the count (a target that
// shares blocks shares only whole ones).
std::size_t ChunkSizeFor(std::int64_t nCount, bool bWholePages) {
    if (bWholePages && nCount < kFifthsBelow) {
        return static_cast<std::size_t>(
            std::max(nCount / 5 / kPage * kPage, std::min(nCount, kPage)));
    }
    if (nCount < kFifthsBelow) {
        return nCount > 0 ? ChunkBuffer::SizeFor(nCount, 1) : 0;
    }
    const std::int64_t nFifth = nCount / 5 / kPage * kPage;
    return static_cast<std::size_t>(std::min(std::max(nFifth, kSmallestDiskChunk), nCount));
}

// A failure of the checksum list's digests, which leaves the copy as the failure it is (a read
// error of that file, a shortage of memory) rather than as a copy error.
struct DigestFault {
    std::exception_ptr m_error;
};

bool IsFullMedium(const FileError& error, const File& target) {
    return (error.Errno() == ENOSPC || error.Errno() == EFBIG) &&
           error.Path() == target.GetFilePath();
}

// A write the medium refuses whole can still find room in smaller ones (a file system that
// allocates a large write's blocks together): the rest of the copy goes on in ever smaller
// writes, from nSourcePos on, until not even one byte more fits. The bytes added; any other
// failure throws FileError.
std::int64_t FillUp(File& source, File& target, std::int64_t nSourcePos, std::int64_t nLeft) {
    std::array<std::byte, 4096> block{};
    std::int64_t nAdded = 0;
    for (const std::int64_t nStep : {std::int64_t{4096}, std::int64_t{512}, std::int64_t{1}}) {
        while (nLeft > 0) {
            const auto nWant = static_cast<std::size_t>(std::min(nStep, nLeft));
            const std::size_t nRead = source.ReadAt(std::span(block).first(nWant), nSourcePos);
            if (nRead == 0) {
                return nAdded;  // the source has ended
            }
            // A write that fits only in part has moved the position by what it wrote.
            const std::int64_t nBefore = target.GetPosition();
            bool bFull = false;
            try {
                target.Write(block.data(), nRead);
            } catch (const FileError& error) {
                if (!IsFullMedium(error, target)) {
                    throw;
                }
                bFull = true;
            }
            const std::int64_t nWritten = target.GetPosition() - nBefore;
            nAdded += nWritten;
            nLeft -= nWritten;
            nSourcePos += nWritten;
            if (bFull) {
                break;  // full for writes of this size
            }
        }
    }
    return nAdded;
}

// After a full medium: fills what room is left, then answers what the target really holds of
// this copy (a write may have taken part of a chunk, and the bytes of a chunk may already have
// left the source for a pipe or the buffer), with the source put just past those bytes.
// nullopt when that cannot be known or another failure comes up.
std::optional<std::int64_t> SettleFullMedium(File& source, File& target, std::int64_t nSourceStart,
                                             std::int64_t nTargetStart, std::int64_t nCounted,
                                             std::int64_t nCount) {
    try {
        std::int64_t nHeld = target.GetPosition() - nTargetStart;
        if (nHeld < nCounted || nHeld > nCount) {
            return std::nullopt;
        }
        nHeld += FillUp(source, target, nSourceStart + nHeld, nCount - nHeld);
        source.Seek(nSourceStart + nHeld);
        return nHeld;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace

bool CEngineHost::ConfirmAbort() {
    const bool bStop = Ask({QuestionKind::Stop,
                            Tr(kTextAbortQuestion),
                            kCaptionConfirm,
                            MB_YESNO | MB_ICONQUESTION,
                            {}}) == IDYES;
    if (bStop) {
        m_result.m_outcome = JobOutcome::Stopped;
    }
    return bStop;
}

std::int64_t CEngineHost::CopyChunks(File& source, File& target, std::int64_t nCount,
                                     double dScale) {
    return CopyChunks(source, target, nCount, dScale, nullptr);
}

std::int64_t CEngineHost::CopyChunksToMedium(File& source, File& target, std::int64_t nCount,
                                             double dScale, bool& bMediumFull) {
    bMediumFull = false;
    return CopyChunks(source, target, nCount, dScale, &bMediumFull);
}

std::int64_t CEngineHost::CopyChunks(File& source, File& target, std::int64_t nCount, double dScale,
                                     bool* pbMediumFull) {
    // A count of 0 has no buffer, whichever way the bytes would move.
    const std::size_t nChunk = ChunkSizeFor(nCount, nCount > 0 && SharesBlocks(target));
    if (nChunk == 0) {
        ShowError(Tr(kTextNoBuffer));
        return -1;
    }
    source.AdviseSequential();
    target.AdviseSequential();
    // The kernel needs no buffer; the mover allocates it only if the kernel refuses these files.
    ChunkBuffer buffer;
    ChunkMover mover(source, target, buffer, nCount,
                     m_chunkRoute.value_or(RouteFor(source, target)), m_splicePipe);
    // The bytes just moved, from the page cache, to the checksum list's digests.
    std::int64_t nSourceStart = 0;
    std::int64_t nHashed = 0;
    const std::int64_t nAhead = m_bDigestsAhead ? kDigestsAhead : 0;
    // Hands on the source's bytes up to nMoved (and those ahead of it); never beyond nCount.
    const auto hashTo = [&](std::int64_t nMoved) {
        const std::int64_t nUpTo = std::min(nCount, nMoved + nAhead);
        if (m_pDigests == nullptr || nUpTo <= nHashed) {
            return;
        }
        try {
            m_pDigests->AddFromFile(source, nSourceStart + nHashed, nUpTo - nHashed);
            nHashed = nUpTo;
        } catch (...) {
            throw DigestFault{std::current_exception()};
        }
    };

    std::int64_t nTotal = 0;
    std::size_t nLeft = static_cast<std::size_t>(nCount);
    std::int64_t nTargetStart = 0;
    try {
        if (pbMediumFull != nullptr || m_pDigests != nullptr) {
            nSourceStart = source.GetPosition();
            nTargetStart = target.GetPosition();
        }
        hashTo(0);
        while (nLeft > 0) {
            // The chunk is moved only once the Cancel request has been looked at, so a confirmed
            // stop leaves the target as far as the chunks before it.
            if (!GoesOn()) {
                return -1;
            }
            // A large chunk goes in stretches, so that Cancel is seen inside it too.
            const std::size_t nWant = std::min(nChunk, nLeft);
            std::size_t nGot = 0;
            while (nGot < nWant) {
                if (nGot > 0 && !GoesOn()) {
                    return -1;
                }
                const std::size_t nAsked = std::min(kLongestStretch, nWant - nGot);
                const std::optional<std::size_t> nMoved = mover.Move(nAsked);
                if (!nMoved) {
                    ShowError(Tr(kTextNoBuffer));
                    return -1;
                }
                hashTo(nTotal + static_cast<std::int64_t>(nGot + *nMoved));
                nGot += *nMoved;
                if (*nMoved < nAsked) {
                    break;  // the chunk ends with what the source had
                }
            }
            if (nGot > 0) {
                m_progressDlg.OffsetPos(
                    m_progressTally.Add(static_cast<std::int64_t>(nGot), dScale));
            }
            nTotal += static_cast<std::int64_t>(nGot);
            if (nGot == 0) {
                break;  // the source has ended
            }
            nLeft -= nGot;
        }
    } catch (const DigestFault& fault) {
        m_splicePipe.Close();
        std::rethrow_exception(fault.m_error);
    } catch (const FileError& error) {
        m_splicePipe.Close();
        if (pbMediumFull != nullptr && IsFullMedium(error, target)) {
            const std::optional<std::int64_t> nHeld =
                SettleFullMedium(source, target, nSourceStart, nTargetStart, nTotal, nCount);
            if (nHeld) {
                // The digests take what the copy had moved so far; the rest is what the last
                // writes added.
                try {
                    hashTo(*nHeld);
                } catch (const DigestFault& fault) {
                    std::rethrow_exception(fault.m_error);
                }
                if (*nHeld > nTotal) {
                    m_progressDlg.OffsetPos(m_progressTally.Add(*nHeld - nTotal, dScale));
                }
                *pbMediumFull = true;
                return *nHeld;
            }
        }
        ShowError(Tr(kTextCopyError), error.Path(), error.Errno());
        return -1;
    } catch (const std::bad_alloc&) {
        m_splicePipe.Close();
        // The pipe held bytes that only the buffer could take on, and there was none.
        ShowError(Tr(kTextNoBuffer));
        return -1;
    }
    return nTotal;
}

}  // namespace vrn
