/*
 * Decides whether a file matches a description by the cheapest test first: length, then the MD5 of
 * the first block, then that of the whole. MatchDescription wraps Compare and turns read errors
 * into Differs. The data passes through one buffer, which each read overwrites.
 */
#include "recovery/description_match.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/md5.h"

namespace vrn {

namespace {

constexpr std::size_t kBufferSize = 4 << 20;  // also how often keepGoing is asked

// Reads up to buffer's size from nAt; fewer bytes only at the file's end.
std::span<const std::byte> ReadFrom(const File& file, std::span<std::byte> buffer,
                                    std::int64_t nAt) {
    // A read may return less than asked for, so it is repeated until the buffer is full or a read
    // returns nothing.
    std::size_t nRead = 0;
    while (nRead < buffer.size()) {
        const std::size_t nGot =
            file.ReadAt(buffer.subspan(nRead), nAt + static_cast<std::int64_t>(nRead));
        if (nGot == 0) {
            break;
        }
        nRead += nGot;
    }
    return std::span<const std::byte>(buffer).first(nRead);
}

DescriptionMatch Compare(const File& file, const par2::FileDescription& description,
                         const std::function<bool()>& keepGoing) {
    const std::int64_t nLength = file.GetLength();
    // The sign is tested before the cast, which would turn a negative length into a huge one.
    if (nLength < 0 || static_cast<std::uint64_t>(nLength) != description.m_nLength) {
        return DescriptionMatch::Differs;
    }
    // An empty file gives an empty buffer: both digests are then taken over no bytes and the loop
    // is skipped.
    std::vector<std::byte> buffer(
        static_cast<std::size_t>(std::min<std::int64_t>(nLength, kBufferSize)));
    const std::span<std::byte> all(buffer);
    const std::size_t nFirst =
        static_cast<std::size_t>(std::min<std::int64_t>(nLength, par2::kFirstBlockSize));
    const std::span<const std::byte> first = ReadFrom(file, all.first(nFirst), 0);
    if (first.size() != nFirst || Md5Of(first) != description.m_md5First16k) {
        return DescriptionMatch::Differs;
    }
    Md5 whole;
    // The first block is hashed here, before the loop reuses its buffer, and so is not read twice.
    whole.Update(first);
    // A 10 MiB file takes three rounds after the first block: 4 MiB, 4 MiB and the rest. A file no
    // longer than the first block never asks keepGoing.
    for (std::int64_t nAt = static_cast<std::int64_t>(nFirst); nAt < nLength;) {
        if (keepGoing && !keepGoing()) {
            return DescriptionMatch::Stopped;
        }
        const std::size_t nWant =
            static_cast<std::size_t>(std::min<std::int64_t>(nLength - nAt, kBufferSize));
        const std::span<const std::byte> data = ReadFrom(file, all.first(nWant), nAt);
        if (data.size() != nWant) {
            return DescriptionMatch::Differs;  // shorter than it was a moment ago
        }
        whole.Update(data);
        nAt += static_cast<std::int64_t>(nWant);
    }
    return whole.Digest() == description.m_md5 ? DescriptionMatch::Same : DescriptionMatch::Differs;
}

}  // namespace

DescriptionMatch MatchDescription(const File& file, const par2::FileDescription& description,
                                  const std::function<bool()>& keepGoing) {
    // Only FileError is caught; an exception thrown by keepGoing or by a failed allocation reaches
    // the caller.
    try {
        return Compare(file, description, keepGoing);
    } catch (const FileError&) {
        return DescriptionMatch::Differs;  // an unreadable piece is one to rebuild
    }
}

}  // namespace vrn
