#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/step.h"
#include "platform/sha256.h"

namespace vrn {

class CEngineHost;
class File;
class MergeChecksums;
class PieceHeader;
struct ChecksumLine;
struct SplitJob;

// The checksum list's steps on the engine host whose job runs (this struct is its friend).
struct ChecksumSteps {
    // Before a split writes anything: the file's name and its pieces' fit the list.
    static bool CheckNames(CEngineHost& host, const PieceHeader& header);
    // The room the list may need once a piece more is written (the names so far, the last one
    // for the next).
    static std::int32_t ListReserve(const std::vector<std::string>& pieceNames,
                                    const std::string& strSourceName);
    // After a piece was written: its digest as written (header included, read back from the page
    // cache) becomes its line, its data go to the whole file's digest. FALSE when the split
    // stops there.
    static bool HashWrittenPiece(CEngineHost& host, const std::string& strPiece, int nHeader,
                                 Sha256& wholeDigest, std::vector<ChecksumLine>& lines);
    // After a piece was written: its line, from the digest its copy fed (the whole file's took
    // its data then), or read back where it has none.
    static bool AddPieceLine(CEngineHost& host, const std::string& strPiece, int nHeader,
                             SplitJob& job, std::vector<ChecksumLine>& lines);
    // After the last piece: the digests the threads were still making go into their lines, and
    // the whole file's digest is complete. Rethrows what a thread threw.
    static void FinishPieceLines(SplitJob& job, std::vector<ChecksumLine>& lines);
    // After a split's last piece: writes the list to the destination folder, never over the
    // file being split or one of its pieces (names in the folder). FALSE when the split stops
    // there.
    static bool WriteChecksumList(CEngineHost& host, const std::string& strSourceName,
                                  const std::vector<std::string>& pieceNames,
                                  const std::vector<ChecksumLine>& lines);
    // In a merge: reads the list when it is there and not read yet. FALSE, after the error was
    // shown, when it is there but cannot be read or is no list of these pieces.
    static bool LookForList(CEngineHost& host, MergeChecksums& checksums);
    // In a merge, after piece nPiece (nPieceSize bytes, its data from nDataStart) was copied:
    // Go to go on; Repeat to read piece nPiece again, to which it is set, with the rebuilt file,
    // nCopied and the bar put back to where that piece began; Stop. hashed: the piece's digest
    // where its copy fed it (the whole file's digest then has its data); else it is read back.
    static Step CheckCopiedPiece(CEngineHost& host, MergeChecksums& checksums, const File& piece,
                                 int& nPiece, std::int64_t nPieceSize, std::int64_t nDataStart,
                                 File& target, std::int64_t& nCopied, double dScale,
                                 const std::optional<Sha256Digest>& hashed = std::nullopt);
    // After the last piece: TRUE when the rebuilt file may be reported complete.
    static bool CheckMergedFile(CEngineHost& host, MergeChecksums& checksums,
                                const std::string& strTarget);
};

}  // namespace vrn
