#include "pieces/digest_threads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

DigestThreads::DigestThreads()
    : m_ring(std::make_unique_for_overwrite<std::byte[]>(kSlots * kSlotSize)) {
    for (int nStream = 0; nStream < 2; ++nStream) {
        m_threads[static_cast<std::size_t>(nStream)] =
            std::jthread([this, nStream](const std::stop_token& stop) { Hash(nStream, stop); });
    }
}

DigestThreads::~DigestThreads() {
    {
        const std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_filled.notify_all();
    for (std::jthread& thread : m_threads) {
        thread.request_stop();
        thread.join();
    }
}

void DigestThreads::Aim(Sha256& pieceDigest, Sha256& wholeDigest) {
    const std::lock_guard lock(m_mutex);
    m_targets = {&pieceDigest, &wholeDigest};
}

void DigestThreads::RethrowFailure() {
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
}

std::size_t DigestThreads::TakeSlot(std::unique_lock<std::mutex>& lock) {
    m_freed.wait(lock, [this] {
        return m_failure || m_nPublished - std::min(m_nHashed[0], m_nHashed[1]) < kSlots;
    });
    RethrowFailure();
    return static_cast<std::size_t>(m_nPublished % kSlots);
}

void DigestThreads::Publish(std::size_t nSize, bool bWhole) {
    {
        const std::lock_guard lock(m_mutex);
        m_slots[static_cast<std::size_t>(m_nPublished % kSlots)] = {nSize, bWhole};
        ++m_nPublished;
    }
    m_filled.notify_all();
}

void DigestThreads::AddToPiece(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        std::size_t nSlot = 0;
        {
            std::unique_lock lock(m_mutex);
            nSlot = TakeSlot(lock);
        }
        // The slot is the producer's alone until it is published.
        const std::size_t nSize = std::min(bytes.size(), kSlotSize);
        std::memcpy(m_ring.get() + nSlot * kSlotSize, bytes.data(), nSize);
        Publish(nSize, false);
        bytes = bytes.subspan(nSize);
    }
}

void DigestThreads::AddFromFile(const File& file, std::int64_t nOffset, std::int64_t nCount) {
    while (nCount > 0) {
        std::size_t nSlot = 0;
        {
            std::unique_lock lock(m_mutex);
            nSlot = TakeSlot(lock);
        }
        const auto nWant = static_cast<std::size_t>(
            std::min<std::int64_t>(nCount, static_cast<std::int64_t>(kSlotSize)));
        const std::span<std::byte> slot(m_ring.get() + nSlot * kSlotSize, nWant);
        if (file.ReadAt(slot, nOffset) < nWant) {
            throw FileError(EIO, file.GetFilePath());
        }
        Publish(nWant, true);
        nOffset += static_cast<std::int64_t>(nWant);
        nCount -= static_cast<std::int64_t>(nWant);
    }
}

void DigestThreads::Settle() {
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [this] {
        return m_failure || (m_nHashed[0] == m_nPublished && m_nHashed[1] == m_nPublished);
    });
    RethrowFailure();
}

void DigestThreads::Hash(int nStream, const std::stop_token& stop) {
    const auto nIndex = static_cast<std::size_t>(nStream);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_filled.wait(lock, [&] { return m_bStopping || m_nHashed[nIndex] < m_nPublished; });
        if (m_bStopping || stop.stop_requested()) {
            return;
        }
        const auto nSlot = static_cast<std::size_t>(m_nHashed[nIndex] % kSlots);
        const Slot slot = m_slots[nSlot];
        Sha256* pTarget = m_targets[nIndex];
        bool bFailed = m_failure != nullptr;
        lock.unlock();
        // A slot stays untouched by the producer until both streams are past it.
        if (!bFailed && (nStream == 0 || slot.m_bWhole)) {
            try {
                pTarget->Update(
                    std::span<const std::byte>(m_ring.get() + nSlot * kSlotSize, slot.m_nSize));
            } catch (...) {
                lock.lock();
                if (!m_failure) {
                    m_failure = std::current_exception();
                }
                lock.unlock();
            }
        }
        lock.lock();
        ++m_nHashed[nIndex];
        lock.unlock();
        m_freed.notify_all();
        lock.lock();
    }
}

}  // namespace vrn
