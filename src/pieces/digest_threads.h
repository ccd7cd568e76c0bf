#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/sha256.h"

namespace vrn {

class File;

// The two digests of a checksum list (a piece's, the whole file's) on threads of their own beside
// the copy: the copy stays in the kernel and hands on the stretches it has moved; a reading thread
// reads each stretch once from the page cache into a small ring, and two hashing threads take
// every slot of it, the piece's stream and the whole file's.
class DigestThreads {
  public:
    DigestThreads();
    // Stops the threads where they are (a job that stops leaves its digests unused).
    ~DigestThreads();
    DigestThreads(const DigestThreads&) = delete;
    DigestThreads& operator=(const DigestThreads&) = delete;

    // The digests the bytes given from now on go to. Bytes given before still go to the digests
    // aimed at then, so that the next piece's copy need not wait for the last piece's hashing;
    // every digest aimed at must stay until everything given is hashed (Settle).
    void Aim(Sha256& pieceDigest, Sha256& wholeDigest);
    // Bytes of the piece alone (its header), copied.
    void AddToPiece(std::span<const std::byte> bytes);
    // nCount bytes of the file from nOffset on, for both digests; the file stays open until
    // Settle. Waits while the threads are far behind; rethrows what a thread threw before (a
    // FileError when a read failed or the file ended first).
    void AddFromFile(const File& file, std::int64_t nOffset, std::int64_t nCount);
    // Waits until both digests hold everything given; rethrows what a thread threw.
    void Settle();

  private:
    static constexpr std::size_t kSlots = 4;
    // Small, so that a job with a list stays within a few MiB of one without.
    static constexpr std::size_t kSlotSize = 128 * 1024;
    // How far the copy may run ahead of the reading: the bytes are still in the page cache.
    static constexpr std::int64_t kAhead = std::int64_t{8} << 20;

    // What the reading thread has still to put in the ring: bytes, or a stretch of a file.
    struct Entry {
        std::vector<std::byte> m_bytes;
        const File* m_pFile = nullptr;
        std::int64_t m_nOffset = 0;
        std::int64_t m_nCount = 0;
        std::array<Sha256*, 2> m_targets{};
    };
    struct Slot {
        std::size_t m_nSize = 0;
        bool m_bWhole = false;  // the whole file's digest takes it too
        std::array<Sha256*, 2> m_targets{};
    };

    // Who waits for what. Each sleeps on a condition of its own and is woken only once what it
    // waits for holds: a wake-up costs far more than a slot's hashing on some machines.
    enum Role : std::size_t { kCopy, kReader, kHasher0, kHasher1, kRoles };
    enum class CopyWaits { Room, Settled };

    void Read(const std::stop_token& stop);
    void Hash(std::size_t nStream, const std::stop_token& stop);
    void Fail(std::unique_lock<std::mutex>& lock);
    void RethrowFailure();
    bool Ready(Role role) const;
    // Without the lock: whether Ready(role) may hold by now (the copy's waits are not looked at).
    bool MayBeReady(Role role) const;
    // With the lock held: sleeps until Ready(role).
    void WaitAs(Role role, std::unique_lock<std::mutex>& lock);
    // Unlocks, then wakes those of roles that sleep and are now ready; locks again.
    void WakeUnlocked(std::unique_lock<std::mutex>& lock, std::initializer_list<Role> roles);

    std::unique_ptr<std::byte[]> m_ring;
    std::array<Slot, kSlots> m_slots{};
    std::mutex m_mutex;
    std::array<std::condition_variable, kRoles> m_wake;
    std::array<bool, kRoles> m_sleeping{};
    CopyWaits m_copyWaits = CopyWaits::Room;
    std::deque<Entry> m_entries;
    // Changed under the lock only; atomic, so that a thread can look at them while it spins.
    std::atomic<std::int64_t> m_nQueued = 0;  // bytes of m_entries not yet in the ring
    std::atomic<std::uint64_t> m_nPublished = 0;
    std::array<std::atomic<std::uint64_t>, 2> m_nHashed{};  // 0: the piece's stream, 1: the whole
                                                            // file's
    std::array<Sha256*, 2> m_targets{};                     // of the next entries
    std::exception_ptr m_failure;
    bool m_bStopping = false;
    // Last, so that they start once everything above is set up and stop before it goes.
    std::array<std::jthread, 3> m_threads;
};

}  // namespace vrn
