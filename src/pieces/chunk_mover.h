#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace vrn {

class File;

// The buffer of one copy: a fifth of the count (the whole count below 10), shrinking to a fifth
// of a half, a third, ... of it while memory is short. Empty when not even one byte can be had.
// Its pages are only touched a slice at a time, and it never holds more than kLargest, so that
// no memory is taken in proportion to a piece of gigabytes.
class ChunkBuffer {
  public:
    static constexpr std::size_t kLargest = 16 * 1024 * 1024;

    static std::size_t SizeFor(std::int64_t nCount, std::int64_t nDivisor);

    bool Allocate(std::int64_t nCount);
    bool Empty() const { return m_nSize == 0; }
    std::size_t Size() const { return m_nSize; }
    std::span<std::byte> First(std::size_t nCount) { return {m_data.get(), nCount}; }

  private:
    std::unique_ptr<std::byte[]> m_data;
    std::size_t m_nSize = 0;
};

// The most the buffer route reads or writes at a time.
inline constexpr std::size_t kBufferSlice = 1024 * 1024;

// The two ends of the pipe the spliced route goes through, made with the first chunk that needs
// it and closed with the object; a job keeps one for all its copies.
class SplicePipe {
  public:
    SplicePipe() = default;
    ~SplicePipe() { Close(); }
    SplicePipe(const SplicePipe&) = delete;
    SplicePipe& operator=(const SplicePipe&) = delete;

    bool Open();
    // Bytes left in it by a copy that failed must not reach the next one.
    void Close();
    int ReadEnd() const { return m_fds[0]; }
    int WriteEnd() const { return m_fds[1]; }
    std::size_t Size() const { return m_nSize; }

    // Closes the pipe when a job's scope ends, whichever way.
    struct ClosedAtEnd {
        SplicePipe& m_pipe;
        ~ClosedAtEnd() { m_pipe.Close(); }
    };

  private:
    int m_fds[2] = {-1, -1};
    std::size_t m_nSize = 0;
};

// The ways a chunk can travel, fastest first.
enum class ChunkRoute {
    CopyRange,  // copy_file_range, inside the kernel
    Splice,     // through a pipe (splice), inside the kernel
    Buffer,     // read into the buffer and written from it
};

// The route the positions of the two files call for: copy_file_range where they lie in step
// on the kernel's copy boundary, the pipe where a header shifts one against the other.
ChunkRoute RouteFor(const File& source, const File& target);

// TRUE where the target's file system can share blocks between files (btrfs, XFS): there the
// kernel's copy shares whole blocks and copies the rest.
bool SharesBlocks(const File& target);

// Moves the chunks of one copy from the source's position to the target's, advancing both.
// A route the kernel refuses for this pair hands on to the next: copy_file_range to the pipe
// (another file system, a target that is no regular file), the pipe to the buffer (no pipe to
// be had, a file that does not splice). Failures other than such refusals (a full medium, an
// I/O error) throw FileError; std::bad_alloc when bytes already in the pipe need the buffer and
// none can be had.
class ChunkMover {
  public:
    // nCount is the count of the whole copy, which sizes the buffer if one becomes needed.
    ChunkMover(File& source, File& target, ChunkBuffer& buffer, std::int64_t nCount);
    // Starts on the given route instead of the one the positions call for.
    ChunkMover(File& source, File& target, ChunkBuffer& buffer, std::int64_t nCount,
               ChunkRoute route);
    // The same through the given pipe, which outlives the mover.
    ChunkMover(File& source, File& target, ChunkBuffer& buffer, std::int64_t nCount,
               ChunkRoute route, SplicePipe& pipe);
    ChunkMover(const ChunkMover&) = delete;
    ChunkMover& operator=(const ChunkMover&) = delete;

    // Up to nCount bytes, fewer only where the source ends; nullopt when the buffer is needed
    // and not even one byte of it can be had.
    std::optional<std::size_t> Move(std::size_t nCount);
    // The route the next chunk starts on.
    ChunkRoute Route() const { return m_route; }

  private:
    std::size_t CopyRange(std::size_t nCount);
    std::size_t Splice(std::size_t nCount);
    std::size_t Drain(std::size_t nCount);
    std::size_t Buffered(std::size_t nCount);

    File& m_source;
    File& m_target;
    ChunkBuffer& m_buffer;
    std::int64_t m_nCount;
    ChunkRoute m_route;
    SplicePipe m_ownPipe;
    SplicePipe& m_pipe;
    std::int64_t m_nTargetPos = 0;
    bool m_bEnded = false;
};

}  // namespace vrn
