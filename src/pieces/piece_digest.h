#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/sha256.h"

namespace vrn {

class File;

// Asked now and then while a long digest runs (every kHashPace bytes): FALSE stops it, so that a
// job's Cancel is seen inside the hashing of a large piece too.
using KeepHashing = std::function<bool()>;
inline constexpr std::int64_t kHashPace = std::int64_t{4} << 20;

// Adds the first nSize bytes of an open file to pieceDigest, and those from nDataStart on (the
// data after a piece header) to wholeDigest. Read at offsets, so the file's position is kept;
// right after a copy the bytes come from the page cache. Throws FileError when a read fails,
// and when the file holds fewer bytes than nSize. FALSE when keepGoing stopped it.
bool HashPiece(const File& file, std::int64_t nSize, std::int64_t nDataStart, Sha256& pieceDigest,
               Sha256& wholeDigest, const KeepHashing& keepGoing = {});

// Adds nSize bytes of an open file from nOffset on to both digests; the position is kept. Throws
// FileError when a read fails or the file ends first. FALSE when keepGoing stopped it.
bool HashRange(const File& file, std::int64_t nOffset, std::int64_t nSize, Sha256& first,
               Sha256& second, const KeepHashing& keepGoing = {});
// The first nSize bytes of an open file (a piece's header); the position is kept. Throws FileError.
std::string ReadHead(const File& file, std::int64_t nSize);

// The digest of a whole file by its path; nullopt when it cannot be opened. Throws FileError
// when a read fails.
std::optional<Sha256Digest> HashWholeFile(const std::string& strPath);

}  // namespace vrn
