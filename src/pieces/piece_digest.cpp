/*
 * Feeds stretches of an open file into SHA-256 digests, one slice at a time through a single
 * buffer. Both hashing loops share the same steps: ask whether to go on, read a full slice at an
 * explicit offset, update the digests, advance. The digests belong to the caller and are only
 * added to, so several calls can build up one digest. After a stop or a FileError they hold just
 * the slices done so far.
 */
#include "pieces/piece_digest.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>

#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

// Large enough that a read costs little next to its hashing, small enough to stay in the
// cache between the read and the digest.
constexpr std::size_t kHashSlice = 256 * 1024;
// The loops advance by whole slices until the last one, so the count lands exactly on every
// multiple of kHashPace, here each 16th slice. Otherwise MayGoOn would skip questions.
static_assert(kHashPace % kHashSlice == 0);

// Fills the buffer from nOffset on; a file that ends first is an I/O error.
void ReadFullAt(const File& file, std::span<std::byte> buffer, std::int64_t nOffset) {
    if (file.ReadAt(buffer, nOffset) < buffer.size()) {
        throw FileError(EIO, file.GetFilePath());
    }
}

// TRUE when the digest that has reached nDone may go on.
bool MayGoOn(const KeepHashing& keepGoing, std::int64_t nDone) {
    // An empty callback never stops the work, and nothing is asked before the first slice.
    return !keepGoing || nDone == 0 || nDone % kHashPace != 0 || keepGoing();
}

}  // namespace

bool HashPiece(const File& file, std::int64_t nSize, std::int64_t nDataStart, Sha256& pieceDigest,
               Sha256& wholeDigest, const KeepHashing& keepGoing) {
    const auto buffer = std::make_unique_for_overwrite<std::byte[]>(kHashSlice);
    std::int64_t nPos = 0;
    while (nPos < nSize) {
        if (!MayGoOn(keepGoing, nPos)) {
            return false;
        }
        const auto nWant =
            static_cast<std::size_t>(std::min<std::int64_t>(nSize - nPos, kHashSlice));
        const std::span<std::byte> bytes(buffer.get(), nWant);
        ReadFullAt(file, bytes, nPos);
        pieceDigest.Update(bytes);
        // With data starting at 47, the first slice gives the whole digest its bytes from 47 on,
        // and later slices skip 0. A slice that ends at or before nDataStart adds nothing.
        if (nPos + static_cast<std::int64_t>(nWant) > nDataStart) {
            const auto nSkip =
                static_cast<std::size_t>(std::max<std::int64_t>(nDataStart - nPos, 0));
            wholeDigest.Update(bytes.subspan(nSkip));
        }
        nPos += static_cast<std::int64_t>(nWant);
    }
    return true;
}

bool HashRange(const File& file, std::int64_t nOffset, std::int64_t nSize, Sha256& first,
               Sha256& second, const KeepHashing& keepGoing) {
    const auto buffer = std::make_unique_for_overwrite<std::byte[]>(kHashSlice);
    std::int64_t nDone = 0;
    while (nDone < nSize) {
        if (!MayGoOn(keepGoing, nDone)) {
            return false;
        }
        const auto nWant =
            static_cast<std::size_t>(std::min<std::int64_t>(nSize - nDone, kHashSlice));
        const std::span<std::byte> bytes(buffer.get(), nWant);
        ReadFullAt(file, bytes, nOffset + nDone);
        first.Update(bytes);
        second.Update(bytes);
        nDone += static_cast<std::int64_t>(nWant);
    }
    return true;
}

std::string ReadHead(const File& file, std::int64_t nSize) {
    std::string head(static_cast<std::size_t>(std::max<std::int64_t>(nSize, 0)), '\0');
    ReadFullAt(file, std::as_writable_bytes(std::span(head)), 0);
    return head;
}

std::optional<Sha256Digest> HashWholeFile(const std::string& strPath) {
    File file;
    if (!file.Open(strPath, File::modeRead | File::shareDenyWrite | File::typeBinary)) {
        return std::nullopt;
    }
    Sha256 digest;
    Sha256 unused;
    // With the data start at the file's end, no slice reaches past it, so the second digest stays
    // untouched. Without a callback the result can only be true.
    HashPiece(file, file.GetLength(), file.GetLength(), digest, unused);
    return digest.Digest();
}

}  // namespace vrn
