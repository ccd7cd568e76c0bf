#include "pieces/chunk_mover.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

// The kernel copies fastest, in whole page-cache folios, between positions that lie on a
// boundary of this size in both files; a chunk that starts elsewhere is first brought to one.
constexpr std::int64_t kFolioAlign = 64 * 1024;
// A pipe of this size carries the chunks between files whose positions can never both lie on
// such a boundary (a header shifts one against the other): fewer, larger writes.
constexpr int kPipeSize = 1024 * 1024;

// 0 for a file without a position (a pipe under the descriptor).
std::int64_t PositionOf(const File& file) {
    try {
        return file.GetPosition();
    } catch (const FileError&) {
        return 0;
    }
}

bool KernelRefuses(int nErrno) {
    return nErrno == EXDEV || nErrno == EINVAL || nErrno == ENOSYS || nErrno == EOPNOTSUPP;
}

}  // namespace

std::size_t ChunkBuffer::SizeFor(std::int64_t nCount, std::int64_t nDivisor) {
    std::int64_t nSize = nCount / nDivisor;
    if (nSize / 5 > 1) {
        nSize /= 5;
    }
    return nSize > 0 ? static_cast<std::size_t>(nSize) : 0;
}

bool ChunkBuffer::Allocate(std::int64_t nCount) {
    // The count whose fifth is the largest buffer: below it the buffer is what it always was.
    nCount = std::min(nCount, static_cast<std::int64_t>(5 * kLargest));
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

bool SharesBlocks(const File& target) {
    struct statfs info {};
    if (::fstatfs(target.Descriptor(), &info) != 0) {
        return false;
    }
    constexpr auto kXfsMagic = 0x58465342;  // not in linux/magic.h
    return info.f_type == BTRFS_SUPER_MAGIC || info.f_type == kXfsMagic;
}

ChunkRoute RouteFor(const File& source, const File& target) {
    const bool bInStep = (PositionOf(source) - PositionOf(target)) % kFolioAlign == 0;
    return bInStep ? ChunkRoute::CopyRange : ChunkRoute::Splice;
}

void SplicePipe::Close() {
    for (int& fd : m_fds) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    m_nSize = 0;
}

bool SplicePipe::Open() {
    if (::pipe2(m_fds, O_CLOEXEC) != 0) {
        return false;
    }
    // A smaller pipe (the user's pipe allowance is spent) only means more rounds.
    (void)::fcntl(m_fds[1], F_SETPIPE_SZ, kPipeSize);
    const int nSize = ::fcntl(m_fds[1], F_GETPIPE_SZ);
    m_nSize = nSize > 0 ? static_cast<std::size_t>(nSize) : 0;
    return m_nSize > 0;
}

ChunkMover::ChunkMover(File& source, File& target, ChunkBuffer& buffer, std::int64_t nCount)
    : ChunkMover(source, target, buffer, nCount, RouteFor(source, target)) {}

ChunkMover::ChunkMover(File& source, File& target, ChunkBuffer& buffer, std::int64_t nCount,
                       ChunkRoute route)
    : m_source(source),
      m_target(target),
      m_buffer(buffer),
      m_nCount(nCount),
      m_route(route),
      m_pipe(m_ownPipe),
      m_nTargetPos(PositionOf(target)) {}

ChunkMover::ChunkMover(File& source, File& target, ChunkBuffer& buffer, std::int64_t nCount,
                       ChunkRoute route, SplicePipe& pipe)
    : m_source(source),
      m_target(target),
      m_buffer(buffer),
      m_nCount(nCount),
      m_route(route),
      m_pipe(pipe),
      m_nTargetPos(PositionOf(target)) {}

std::optional<std::size_t> ChunkMover::Move(std::size_t nCount) {
    std::size_t nDone = 0;
    if (m_route == ChunkRoute::CopyRange) {
        const auto nHead =
            static_cast<std::size_t>((kFolioAlign - m_nTargetPos % kFolioAlign) % kFolioAlign);
        if (nHead > 0 && nHead < nCount) {
            nDone = CopyRange(nHead);
        }
        if (m_route == ChunkRoute::CopyRange && !m_bEnded) {
            nDone += CopyRange(nCount - nDone);
        }
    }
    if (m_route == ChunkRoute::Splice && nDone < nCount) {
        nDone += Splice(nCount - nDone);
    }
    if (m_route == ChunkRoute::Buffer && nDone < nCount && !m_bEnded) {
        if (m_buffer.Empty() && !m_buffer.Allocate(m_nCount)) {
            return std::nullopt;
        }
        nDone += Buffered(nCount - nDone);
    }
    // Writing the chunk back starts now, so the flush at the end of the piece waits for the
    // last chunk only. Only a hint: the flush reports any failure.
    if (nDone > 0) {
        (void)::sync_file_range(m_target.Descriptor(), m_nTargetPos, static_cast<off_t>(nDone),
                                SYNC_FILE_RANGE_WRITE);
    }
    m_nTargetPos += static_cast<std::int64_t>(nDone);
    return nDone;
}

std::size_t ChunkMover::CopyRange(std::size_t nCount) {
    std::size_t nDone = 0;
    while (nDone < nCount) {
        const ssize_t n = ::copy_file_range(m_source.Descriptor(), nullptr, m_target.Descriptor(),
                                            nullptr, nCount - nDone, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (KernelRefuses(errno)) {
                m_route = ChunkRoute::Splice;
                break;
            }
            // The kernel does not say which side failed; a failed write is the usual cause.
            throw FileError(errno, errno == EIO ? m_source.GetFilePath() : m_target.GetFilePath());
        }
        if (n == 0) {
            m_bEnded = true;
            break;
        }
        nDone += static_cast<std::size_t>(n);
    }
    return nDone;
}

std::size_t ChunkMover::Splice(std::size_t nCount) {
    if (m_pipe.Size() == 0 && !m_pipe.Open()) {
        m_pipe.Close();
        m_route = ChunkRoute::Buffer;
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
                m_route = ChunkRoute::Buffer;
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

// Empties the pipe into the target. A target the pipe cannot write to takes the rest through
// the buffer.
std::size_t ChunkMover::Drain(std::size_t nCount) {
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
            m_route = ChunkRoute::Buffer;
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

std::size_t ChunkMover::Buffered(std::size_t nCount) {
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

}  // namespace vrn
