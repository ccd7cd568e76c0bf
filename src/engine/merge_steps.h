#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/step.h"

namespace vrn {

class CEngineHost;
class File;
class MergeChecksums;
class PieceHeader;

// The steps that the header-driven and the batch-driven merge share, on the engine host whose
// job runs. Kept out of the engine host's header (this struct is its friend), so that a change
// to a step rebuilds the merges alone.
struct MergeSteps {
    // Before the pieces: the free space, the destination's path, the check that it is none of
    // the files the merge reads (up to nPieces pieces, 0: no limit), the checksum list when it
    // is there, the overwrite question and the open. FALSE when the merge stops there.
    static bool OpenMergeTarget(CEngineHost& host, const PieceHeader& description,
                                const std::string& strPieceFolder, std::size_t nPieces,
                                MergeChecksums& checksums, File& target, std::string& strTarget);
    // One attempt at a piece: the status line, the medium question while it is missing, the
    // size limit and the open. Go: the piece is open and nPieceSize holds its size; Repeat: ask
    // again for the same piece; Stop.
    static Step OpenPiece(CEngineHost& host, const std::string& strPiece, int nPiece,
                          std::int64_t nRemaining, const File& target, File& piece,
                          std::int64_t& nPieceSize);
    // A piece whose own description is damaged: OK looks for it again (Go), Cancel asks whether
    // to stop.
    static Step AskDamagedPiece(CEngineHost& host, const std::string& strText,
                                const std::string& strPiece);
    // After the last piece: puts the file on its device, closes it, checks its size against the
    // description, restores the times and attribute and reports.
    static void FinishMerge(CEngineHost& host, File& target, const std::string& strTarget,
                            const PieceHeader& description, std::int64_t nCopied);
};

}  // namespace vrn
