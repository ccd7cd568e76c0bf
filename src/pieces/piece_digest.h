#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sha256.h"

namespace vrn {

class File;

// Adds the first nSize bytes of an open file to pieceDigest, and those from nDataStart on (the
// data after a piece header) to wholeDigest. Read at offsets, so the file's position is kept;
// right after a copy the bytes come from the page cache. Throws FileError when a read fails,
// and when the file holds fewer bytes than nSize.
void HashPiece(const File& file, std::int64_t nSize, std::int64_t nDataStart, Sha256& pieceDigest,
               Sha256& wholeDigest);

// Adds nSize bytes of an open file from nOffset on to both digests; the position is kept. Throws
// FileError when a read fails or the file ends first.
void HashRange(const File& file, std::int64_t nOffset, std::int64_t nSize, Sha256& first,
               Sha256& second);
// The first nSize bytes of an open file (a piece's header); the position is kept. Throws FileError.
std::string ReadHead(const File& file, std::int64_t nSize);

// The digest of a whole file by its path; nullopt when it cannot be opened. Throws FileError
// when a read fails.
std::optional<Sha256Digest> HashWholeFile(const std::string& strPath);

}  // namespace vrn
