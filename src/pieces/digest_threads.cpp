/*
 * Feeds two running SHA-256 digests, one of the piece and one of the whole file, on threads beside
 * the copy. The copy queues entries, a reader cuts them into slots of a ring, and two hashers each
 * pass over every published slot in order. One mutex guards the queue and the slot records, while
 * reading and hashing run without it. Aim must come before the entries it is meant for, and Settle
 * before a digest is used.
 */
#include "pieces/digest_threads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

constexpr auto kSpinTime = std::chrono::microseconds(500);

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

// The ring starts uninitialised, as a slot is filled before it is published. The threads start in
// the body, when the members they use have been built.
DigestThreads::DigestThreads()
    : m_ring(std::make_unique_for_overwrite<std::byte[]>(kSlots * kSlotSize)) {
    m_threads[0] = std::jthread([this](const std::stop_token& stop) { Read(stop); });
    for (std::size_t nStream = 0; nStream < 2; ++nStream) {
        m_threads[nStream + 1] =
            std::jthread([this, nStream](const std::stop_token& stop) { Hash(nStream, stop); });
    }
}

// Work still queued or not yet hashed is dropped, so a caller that wants the digests settles
// first. The flag is set under the mutex so that a thread between its test and its sleep cannot
// miss the wake-up.
DigestThreads::~DigestThreads() {
    {
        const std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    for (std::condition_variable& wake : m_wake) {
        wake.notify_all();
    }
    for (std::jthread& thread : m_threads) {
        thread.request_stop();
        thread.join();
    }
}

// Each entry takes the current pair along when it is queued, so a new aim leaves earlier entries
// on their old digests. Both objects must outlive the entries aimed at them.
void DigestThreads::Aim(Sha256& pieceDigest, Sha256& wholeDigest) {
    const std::lock_guard lock(m_mutex);
    m_targets = {&pieceDigest, &wholeDigest};
}

// Called with the lock held. A failure ends either wait of the copy, which then rethrows it. Room
// is tested before an entry is added, so one entry may carry the queue past kAhead.
bool DigestThreads::Ready(Role role) const {
    switch (role) {
        case kCopy:
            return m_failure || (m_copyWaits == CopyWaits::Room
                                     ? m_nQueued < kAhead
                                     : m_nQueued == 0 && m_nHashed[0] == m_nPublished &&
                                           m_nHashed[1] == m_nPublished);
        case kReader:
        case kHasher0:
        case kHasher1:
            return m_bStopping || MayBeReady(role);
        case kRoles:
            break;
    }
    return true;
}

// Also called without the lock, where the answer may be out of date; Ready decides again under it.
// The slower hasher limits the reader: with 10 slots published and 9 and 7 hashed, 3 are still in
// use.
bool DigestThreads::MayBeReady(Role role) const {
    switch (role) {
        case kReader:
            // Bytes are queued exactly while an entry waits: entries are never empty.
            return m_nQueued > 0 &&
                   m_nPublished - std::min(m_nHashed[0].load(), m_nHashed[1].load()) < kSlots;
        case kHasher0:
        case kHasher1:
            return m_nHashed[role - kHasher0] < m_nPublished;
        case kCopy:
        case kRoles:
            break;
    }
    return false;
}

void DigestThreads::WaitAs(Role role, std::unique_lock<std::mutex>& lock) {
    // The copy goes straight to sleep: MayBeReady is false for it in every state, so it would spin
    // the full time for nothing.
    if (role != kCopy && !Ready(role)) {
        // A slot is handed on every few dozen microseconds; a thread that sleeps for it waits for
        // its processor to wake up too, which on a virtual machine with idle processors can take
        // longer than the slot's hashing. So the threads look again a short while, without the
        // lock, before they sleep.
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kSpinTime;
        while (!MayBeReady(role) && std::chrono::steady_clock::now() < until) {
            for (int n = 0; n < 16; ++n) {
                Relax();
            }
        }
        lock.lock();
    }
    // Tests again under the lock, since another change may have come between, a stop may have been
    // asked for during the spin, or the wake-up may be spurious.
    while (!Ready(role)) {
        m_sleeping[role] = true;
        m_wake[role].wait(lock);
        m_sleeping[role] = false;
    }
}

// Picks the sleepers that can go on while the lock is held, then notifies after releasing it so
// that they do not run straight into a held mutex. A role that is awake needs no notice, as it
// tests Ready before sleeping. Other threads can change the state during the gap, so callers must
// not rely on what they read before the call.
void DigestThreads::WakeUnlocked(std::unique_lock<std::mutex>& lock,
                                 std::initializer_list<Role> roles) {
    std::array<bool, kRoles> wake{};
    for (const Role role : roles) {
        wake[role] = m_sleeping[role] && Ready(role);
    }
    lock.unlock();
    for (std::size_t n = 0; n < kRoles; ++n) {
        if (wake[n]) {
            m_wake[n].notify_one();
        }
    }
    lock.lock();
}

void DigestThreads::RethrowFailure() {
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
}

// Does not wait for room, unlike AddFromFile. The null file marks bytes that count for the piece
// digest but not for the whole one.
void DigestThreads::AddToPiece(std::span<const std::byte> bytes) {
    if (bytes.empty()) {
        return;
    }
    std::unique_lock lock(m_mutex);
    RethrowFailure();
    m_entries.push_back({{bytes.begin(), bytes.end()},
                         nullptr,
                         0,
                         static_cast<std::int64_t>(bytes.size()),
                         m_targets});
    m_nQueued += static_cast<std::int64_t>(bytes.size());
    WakeUnlocked(lock, {kReader});
}

// Only the file's address and the range are queued, so the file must stay open and the range be
// fully written until Settle returns.
void DigestThreads::AddFromFile(const File& file, std::int64_t nOffset, std::int64_t nCount) {
    if (nCount <= 0) {
        return;
    }
    std::unique_lock lock(m_mutex);
    m_copyWaits = CopyWaits::Room;
    WaitAs(kCopy, lock);
    RethrowFailure();
    m_entries.push_back({{}, &file, nOffset, nCount, m_targets});
    m_nQueued += nCount;
    WakeUnlocked(lock, {kReader});
}

// Returns when nothing is queued and both hashers have passed the last published slot. A failure
// is kept, so every later call that checks for it throws it again.
void DigestThreads::Settle() {
    std::unique_lock lock(m_mutex);
    m_copyWaits = CopyWaits::Settled;
    WaitAs(kCopy, lock);
    RethrowFailure();
}

// The first failure is kept; what waits to be read is dropped, so that nobody waits for it.
void DigestThreads::Fail(std::unique_lock<std::mutex>& lock) {
    if (!m_failure) {
        m_failure = std::current_exception();
    }
    m_entries.clear();
    m_nQueued = 0;
    WakeUnlocked(lock, {kCopy, kReader, kHasher0, kHasher1});
}

void DigestThreads::Read(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        WaitAs(kReader, lock);
        if (m_bStopping || stop.stop_requested()) {
            return;
        }
        // The front entry stays put while it is read: the copy only adds at the back.
        Entry& entry = m_entries.front();
        const auto nSlot = static_cast<std::size_t>(m_nPublished % kSlots);
        // A longer entry is spread over several slots: one of two and a half slots takes three,
        // the last half full.
        const auto nSize = static_cast<std::size_t>(
            std::min<std::int64_t>(entry.m_nCount, static_cast<std::int64_t>(kSlotSize)));
        const bool bWhole = entry.m_pFile != nullptr;
        const std::array<Sha256*, 2> targets = entry.m_targets;
        lock.unlock();
        // The slot is the reader's alone until it is published.
        const std::span<std::byte> slot(m_ring.get() + nSlot * kSlotSize, nSize);
        try {
            if (bWhole) {
                // A short read means the queued range is not all there, and hashing fewer bytes
                // would give a wrong digest without notice.
                if (entry.m_pFile->ReadAt(slot, entry.m_nOffset) < nSize) {
                    throw FileError(EIO, entry.m_pFile->GetFilePath());
                }
            } else {
                // The count is what remains, so an entry of 100 bytes with 30 left goes on at byte
                // 70.
                const std::size_t nDone =
                    entry.m_bytes.size() - static_cast<std::size_t>(entry.m_nCount);
                std::memcpy(slot.data(), entry.m_bytes.data() + nDone, nSize);
            }
        } catch (...) {
            lock.lock();
            Fail(lock);
            continue;
        }
        lock.lock();
        m_slots[nSlot] = {nSize, bWhole, targets};
        // Publishing and lowering the queued count happen under one hold of the lock; otherwise
        // Settle could find the queue empty with this slot not yet counted.
        ++m_nPublished;
        entry.m_nOffset += static_cast<std::int64_t>(nSize);
        entry.m_nCount -= static_cast<std::int64_t>(nSize);
        m_nQueued -= static_cast<std::int64_t>(nSize);
        if (entry.m_nCount == 0) {
            m_entries.pop_front();
        }
        WakeUnlocked(lock, {kHasher0, kHasher1, kCopy});
    }
}

void DigestThreads::Hash(std::size_t nStream, const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        WaitAs(static_cast<Role>(kHasher0 + nStream), lock);
        if (m_bStopping || stop.stop_requested()) {
            return;
        }
        const auto nSlot = static_cast<std::size_t>(m_nHashed[nStream] % kSlots);
        const Slot slot = m_slots[nSlot];
        Sha256* pTarget = slot.m_targets[nStream];
        const bool bFailed = m_failure != nullptr;
        lock.unlock();
        // A slot stays untouched by the reader until both streams are past it.
        if (!bFailed && (nStream == 0 || slot.m_bWhole)) {
            try {
                pTarget->Update(
                    std::span<const std::byte>(m_ring.get() + nSlot * kSlotSize, slot.m_nSize));
            } catch (...) {
                lock.lock();
                Fail(lock);
                lock.unlock();
            }
        }
        lock.lock();
        // Counts skipped and failed slots too; without that the reader would run out of room and
        // this thread would meet the same slot again.
        ++m_nHashed[nStream];
        WakeUnlocked(lock, {kReader, kCopy});
    }
}

}  // namespace vrn
