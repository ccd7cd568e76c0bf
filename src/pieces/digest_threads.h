#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "platform/sha256.h"

namespace vrn {

class File;

// The two digests of a checksum list (a piece's, the whole file's) on two threads of their own,
// fed from one read of the bytes just copied: the copy stays in the kernel, and each byte is
// read once from the page cache into a small ring that both threads hash from.
class DigestThreads {
  public:
    DigestThreads();
    // Stops both threads where they are (a job that stops leaves its digests unused).
    ~DigestThreads();
    DigestThreads(const DigestThreads&) = delete;
    DigestThreads& operator=(const DigestThreads&) = delete;

    // The digests the bytes go to until the next Aim; only once everything given is hashed
    // (Settle), since the threads hold them meanwhile.
    void Aim(Sha256& pieceDigest, Sha256& wholeDigest);
    // Bytes of the piece alone (its header).
    void AddToPiece(std::span<const std::byte> bytes);
    // nCount bytes of the file from nOffset on, for both digests. Throws FileError when a read
    // fails or the file ends first, and what a thread's digest threw.
    void AddFromFile(const File& file, std::int64_t nOffset, std::int64_t nCount);
    // Waits until both digests hold everything given; rethrows what a thread's digest threw.
    void Settle();

  private:
    static constexpr std::size_t kSlots = 4;
    // Small, so that a job with a list stays within a few MiB of one without.
    static constexpr std::size_t kSlotSize = 128 * 1024;

    struct Slot {
        std::size_t m_nSize = 0;
        bool m_bWhole = false;  // the whole file's digest takes it too
    };

    // Waits for a free slot: the index of the next one. Rethrows a thread's failure.
    std::size_t TakeSlot(std::unique_lock<std::mutex>& lock);
    void Publish(std::size_t nSize, bool bWhole);
    void Hash(int nStream, const std::stop_token& stop);
    void RethrowFailure();

    std::unique_ptr<std::byte[]> m_ring;
    std::array<Slot, kSlots> m_slots{};
    std::mutex m_mutex;
    std::condition_variable m_filled;  // a slot was published, or a stop asked for
    std::condition_variable m_freed;   // a stream is done with a slot
    std::uint64_t m_nPublished = 0;
    std::array<std::uint64_t, 2> m_nHashed{};  // 0: the piece's stream, 1: the whole file's
    std::array<Sha256*, 2> m_targets{};
    std::exception_ptr m_failure;
    bool m_bStopping = false;
    // Last, so that they start once everything above is set up and stop before it goes.
    std::array<std::jthread, 2> m_threads;
};

}  // namespace vrn
