#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

constexpr const char* kTextNoBuffer = "メモリが確保できません。";
constexpr const char* kTextCopyError = "ファイルコピー中にエラーが発生しました。";

// The kernel copies fastest, in whole page-cache folios, between positions that lie on a
// boundary of this size in both files; a chunk that starts elsewhere is first brought to one.
constexpr std::int64_t kFolioAlign = 64 * 1024;
// A pipe of this size carries the chunks between files whose positions can never both lie on
// such a boundary (a header shifts one against the other): fewer, larger writes.
constexpr int kPipeSize = 1024 * 1024;
// The most the fallback touches of its buffer at a time: a buffer of a fifth of a large count
// holds no memory until it is written to.
constexpr std::size_t kBufferSlice = 1024 * 1024;

// The buffer of one call: a fifth of the count (the whole count below 10), shrinking to a fifth
// of a half, a third, ... of it while memory is short. Empty when not even one byte can be had.
// A count above kSlicedFrom gets the buffer of kSlicedFrom: its chunks go through in slices, so
// that no memory is taken in proportion to a piece of gigabytes.
class ChunkBuffer {
  public:
    static constexpr std::int64_t kSlicedFrom = 5 * static_cast<std::int64_t>(kBufferSlice);

    static std::size_t SizeFor(std::int64_t nCount, std::int64_t nDivisor) {
        std::int64_t nSize = nCount / nDivisor;
        if (nSize / 5 > 1) {
            nSize /= 5;
        }
        return nSize > 0 ? static_cast<std::size_t>(nSize) : 0;
    }

    bool Allocate(std::int64_t nCount) {
        nCount = std::min(nCount, kSlicedFrom);
        for (std::int64_t nDivisor = 1; nCount > 0 && nDivisor <= nCount; ++nDivisor) {
            const std::size_t nSize = SizeFor(nCount, nDivisor);
            if (nSize == 0) {
                break;
            }
            try {
                m_data = std::make_unique_for_overwrite<std::byte[]>(nSize);
                m_nSize = nSize;
                return true;
            } catch (const std::bad_alloc&) {
            }
        }
        return false;
    }

    bool Empty() const { return m_nSize == 0; }
    std::size_t Size() const { return m_nSize; }
    std::span<std::byte> First(std::size_t nCount) { return {m_data.get(), nCount}; }

  private:
    std::unique_ptr<std::byte[]> m_data;
    std::size_t m_nSize = 0;
};

bool IsRegular(const File& file) {
    struct stat st {};
    return ::fstat(file.Descriptor(), &st) == 0 && S_ISREG(st.st_mode);
}

void AdviseSequential(const File& file) {
    // Only a hint; a file system that ignores it copies just as well.
    (void)::posix_fadvise(file.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::int64_t PositionOf(const File& file) {
    const off_t nPos = ::lseek(file.Descriptor(), 0, SEEK_CUR);
    return nPos < 0 ? 0 : nPos;
}

bool KernelRefuses(int nErrno) {
    return nErrno == EXDEV || nErrno == EINVAL || nErrno == ENOSYS || nErrno == EOPNOTSUPP;
}

// The two ends of a pipe, closed with the object.
class Pipe {
  public:
    Pipe() = default;
    ~Pipe() {
        for (int fd : m_fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool Open() {
        if (::pipe2(m_fds, O_CLOEXEC) != 0) {
            return false;
        }
        // A smaller pipe (the user's pipe allowance is spent) only means more rounds.
        (void)::fcntl(m_fds[1], F_SETPIPE_SZ, kPipeSize);
        const int nSize = ::fcntl(m_fds[1], F_GETPIPE_SZ);
        m_nSize = nSize > 0 ? static_cast<std::size_t>(nSize) : 0;
        return m_nSize > 0;
    }
    int ReadEnd() const { return m_fds[0]; }
    int WriteEnd() const { return m_fds[1]; }
    std::size_t Size() const { return m_nSize; }

  private:
    int m_fds[2] = {-1, -1};
    std::size_t m_nSize = 0;
};

// Moves the chunks of one call from the source's position to the target's, advancing both, by
// the fastest way these two files allow: copy_file_range where their positions are in step, a
// pipe (splice) where they are not or copy_file_range refuses the pair (another file system),
// and the buffer where the pipe is refused too. Failures other than such refusals (a full
// medium, an I/O error) throw FileError.
class ChunkMover {
  public:
    enum class Route {
        CopyRange,
        Splice,
        Buffer,
    };

    ChunkMover(File& source, File& target, ChunkBuffer& buffer, std::int64_t nCount)
        : m_source(source), m_target(target), m_buffer(buffer), m_nCount(nCount) {
        m_nTargetPos = PositionOf(target);
        const bool bInStep = (PositionOf(source) - m_nTargetPos) % kFolioAlign == 0;
        m_route = bInStep ? Route::CopyRange : Route::Splice;
    }

    // Up to nCount bytes, fewer only where the source ends; nullopt when the buffer is needed
    // and not even one byte of it can be had.
    std::optional<std::size_t> Move(std::size_t nCount) {
        std::size_t nDone = 0;
        if (m_route == Route::CopyRange) {
            const auto nHead =
                static_cast<std::size_t>((kFolioAlign - m_nTargetPos % kFolioAlign) % kFolioAlign);
            if (nHead > 0 && nHead < nCount) {
                nDone = CopyRange(nHead);
            }
            if (m_route == Route::CopyRange && !m_bEnded) {
                nDone += CopyRange(nCount - nDone);
            }
        }
        if (m_route == Route::Splice && nDone < nCount) {
            nDone += Splice(nCount - nDone);
        }
        if (m_route == Route::Buffer && nDone < nCount && !m_bEnded) {
            if (m_buffer.Empty() && !m_buffer.Allocate(m_nCount)) {
                return std::nullopt;
            }
            nDone += Buffered(nCount - nDone);
        }
        // Writing the chunk back starts now, so the flush at the end of the piece waits for
        // the last chunk only. Only a hint: the flush reports any failure.
        if (nDone > 0) {
            (void)::sync_file_range(m_target.Descriptor(), m_nTargetPos, static_cast<off_t>(nDone),
                                    SYNC_FILE_RANGE_WRITE);
        }
        m_nTargetPos += static_cast<std::int64_t>(nDone);
        return nDone;
    }

  private:
    std::size_t CopyRange(std::size_t nCount) {
        std::size_t nDone = 0;
        while (nDone < nCount) {
            const ssize_t n = ::copy_file_range(m_source.Descriptor(), nullptr,
                                                m_target.Descriptor(), nullptr, nCount - nDone, 0);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (KernelRefuses(errno)) {
                    m_route = Route::Splice;
                    break;
                }
                // The kernel does not say which side failed; a failed write is the usual cause.
                throw FileError(errno,
                                errno == EIO ? m_source.GetFilePath() : m_target.GetFilePath());
            }
            if (n == 0) {
                m_bEnded = true;
                break;
            }
            nDone += static_cast<std::size_t>(n);
        }
        return nDone;
    }

    std::size_t Splice(std::size_t nCount) {
        if (m_pipe.Size() == 0 && !m_pipe.Open()) {
            m_route = Route::Buffer;
            return 0;
        }
        std::size_t nDone = 0;
        while (nDone < nCount) {
            const ssize_t nIn = ::splice(m_source.Descriptor(), nullptr, m_pipe.WriteEnd(), nullptr,
                                         std::min(nCount - nDone, m_pipe.Size()), SPLICE_F_MOVE);
            if (nIn < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (KernelRefuses(errno)) {
                    m_route = Route::Buffer;
                    break;
                }
                throw FileError(errno, m_source.GetFilePath());
            }
            if (nIn == 0) {
                m_bEnded = true;
                break;
            }
            nDone += Drain(static_cast<std::size_t>(nIn));
        }
        return nDone;
    }

    // Empties the pipe into the target. A target the pipe cannot write to takes the rest
    // through the buffer.
    std::size_t Drain(std::size_t nCount) {
        std::size_t nDone = 0;
        while (nDone < nCount) {
            const ssize_t n = ::splice(m_pipe.ReadEnd(), nullptr, m_target.Descriptor(), nullptr,
                                       nCount - nDone, SPLICE_F_MOVE);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (!KernelRefuses(errno)) {
                    throw FileError(errno, m_target.GetFilePath());
                }
                m_route = Route::Buffer;
                if (m_buffer.Empty() && !m_buffer.Allocate(m_nCount)) {
                    throw std::bad_alloc();
                }
                while (nDone < nCount) {
                    const std::size_t nSlice =
                        std::min({nCount - nDone, m_buffer.Size(), kBufferSlice});
                    const ssize_t nRead =
                        ::read(m_pipe.ReadEnd(), m_buffer.First(nSlice).data(), nSlice);
                    if (nRead <= 0) {
                        throw FileError(nRead < 0 ? errno : EIO, m_target.GetFilePath());
                    }
                    m_target.Write(m_buffer.First(static_cast<std::size_t>(nRead)));
                    nDone += static_cast<std::size_t>(nRead);
                }
                break;
            }
            nDone += static_cast<std::size_t>(n);
        }
        return nDone;
    }

    std::size_t Buffered(std::size_t nCount) {
        std::size_t nDone = 0;
        while (nDone < nCount) {
            const std::size_t nSlice = std::min({nCount - nDone, m_buffer.Size(), kBufferSlice});
            const std::size_t nGot = m_source.Read(m_buffer.First(nSlice));
            if (nGot == 0) {
                m_bEnded = true;
                break;
            }
            m_target.Write(m_buffer.First(nGot));
            nDone += nGot;
        }
        return nDone;
    }

    File& m_source;
    File& m_target;
    ChunkBuffer& m_buffer;
    std::int64_t m_nCount;
    Route m_route = Route::CopyRange;
    Pipe m_pipe;
    std::int64_t m_nTargetPos = 0;
    bool m_bEnded = false;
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
            const ssize_t nRead = ::pread(source.Descriptor(), block.data(), nWant, nSourcePos);
            if (nRead < 0 && errno == EINTR) {
                continue;
            }
            if (nRead < 0) {
                throw FileError(errno, source.GetFilePath());
            }
            if (nRead == 0) {
                return nAdded;  // the source has ended
            }
            const ssize_t nWritten =
                ::write(target.Descriptor(), block.data(), static_cast<std::size_t>(nRead));
            if (nWritten < 0 && errno == EINTR) {
                continue;
            }
            if (nWritten < 0 && errno != ENOSPC && errno != EFBIG) {
                throw FileError(errno, target.GetFilePath());
            }
            if (nWritten <= 0) {
                break;  // full for writes of this size
            }
            nAdded += nWritten;
            nLeft -= nWritten;
            nSourcePos += nWritten;
            if (nWritten < nRead) {
                break;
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

// One chunk through a buffer smaller than it; fewer bytes only where the source ends.
std::size_t CopySlices(File& source, File& target, ChunkBuffer& buffer, std::size_t nCount) {
    std::size_t nDone = 0;
    while (nDone < nCount) {
        const std::size_t nGot = source.Read(buffer.First(std::min(buffer.Size(), nCount - nDone)));
        if (nGot == 0) {
            break;
        }
        target.Write(buffer.First(nGot));
        nDone += nGot;
    }
    return nDone;
}

}  // namespace

bool CEngineHost::ConfirmAbort() {
    const bool bStop =
        MessageBox(kTextAbortQuestion, kCaptionConfirm, MB_YESNO | MB_ICONQUESTION) == IDYES;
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
    const std::size_t nChunk = nCount > 0 ? ChunkBuffer::SizeFor(nCount, 1) : 0;
    const bool bKernel =
        m_copyMethod == CopyMethod::Kernel && nChunk > 0 && IsRegular(source) && IsRegular(target);
    // The kernel needs no buffer; it is allocated only if the kernel refuses these files.
    ChunkBuffer buffer;
    if (nChunk == 0 || (!bKernel && !buffer.Allocate(nCount))) {
        MessageBox(kTextNoBuffer, kCaptionError, MB_OK | MB_ICONHAND);
        return -1;
    }
    AdviseSequential(source);
    AdviseSequential(target);
    std::optional<ChunkMover> mover;
    if (bKernel) {
        mover.emplace(source, target, buffer, nCount);
    }

    std::int64_t nTotal = 0;
    std::size_t nLeft = static_cast<std::size_t>(nCount);
    // Chunks larger than the buffer go through it slice by slice, Cancel looked at before.
    const bool bSliced = nCount > ChunkBuffer::kSlicedFrom;
    std::int64_t nSourceStart = 0;
    std::int64_t nTargetStart = 0;
    try {
        if (pbMediumFull != nullptr) {
            nSourceStart = source.GetPosition();
            nTargetStart = target.GetPosition();
        }
        while (nLeft > 0) {
            std::size_t nGot = 0;
            if (mover) {
                // The chunk is moved only once the Cancel request has been looked at, so a
                // confirmed stop leaves the target as far as the chunks before it, as below.
                if (m_progressDlg.TakeCancelRequest() && ConfirmAbort()) {
                    return -1;
                }
                const std::optional<std::size_t> nMoved = mover->Move(std::min(nChunk, nLeft));
                if (!nMoved) {
                    MessageBox(kTextNoBuffer, kCaptionError, MB_OK | MB_ICONHAND);
                    return -1;
                }
                nGot = *nMoved;
            } else if (bSliced) {
                if (m_progressDlg.TakeCancelRequest() && ConfirmAbort()) {
                    return -1;
                }
                nGot = CopySlices(source, target, buffer, std::min(nChunk, nLeft));
            } else {
                nGot = source.Read(buffer.First(std::min(buffer.Size(), nLeft)));
                if (m_progressDlg.TakeCancelRequest() && ConfirmAbort()) {
                    return -1;  // the chunk just read is not written
                }
                if (nGot > 0) {
                    target.Write(buffer.First(nGot));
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
    } catch (const FileError& error) {
        if (pbMediumFull != nullptr && IsFullMedium(error, target)) {
            const std::optional<std::int64_t> nHeld =
                SettleFullMedium(source, target, nSourceStart, nTargetStart, nTotal, nCount);
            if (nHeld) {
                if (*nHeld > nTotal) {
                    m_progressDlg.OffsetPos(m_progressTally.Add(*nHeld - nTotal, dScale));
                }
                *pbMediumFull = true;
                return *nHeld;
            }
        }
        MessageBox(kTextCopyError, kCaptionError, MB_OK | MB_ICONHAND);
        return -1;
    } catch (const std::bad_alloc&) {
        // The pipe held bytes that only the buffer could take on, and there was none.
        MessageBox(kTextNoBuffer, kCaptionError, MB_OK | MB_ICONHAND);
        return -1;
    }
    return nTotal;
}

}  // namespace vrn
