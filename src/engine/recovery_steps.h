#pragma once

#include <optional>
#include <string>

#include "engine/step.h"

namespace vrn {

class CEngineHost;
struct SplitJob;

// The recovery files' steps on the engine host whose job runs (this struct is its friend): a
// split writes them after its pieces, a merge repairs a piece from them.
struct RecoverySteps {
    // Before a split writes anything, when it is to write recovery files: a size that every
    // piece is known to have, and pieces large enough for a volume of one block. FALSE when the
    // split stops there.
    static bool CheckSplit(CEngineHost& host, const SplitJob& job);
    // After the last piece and the checksum list: NAME.par2 and its volumes beside the pieces,
    // each guarded as a piece is. strNote: the completion message's second line. FALSE when the
    // split stops there.
    static bool WriteRecovery(CEngineHost& host, const SplitJob& job, std::string& strNote);
    // In a merge, before the question about piece strPiece that is missing (bMissing) or
    // damaged: when recovery files in its folder describe it, offers the repair. Go: rebuilt in
    // place; Stop; nullopt: no repair (none offered, declined, or it failed and said so), the
    // merge asks as it always did.
    static std::optional<Step> OfferRepair(CEngineHost& host, const std::string& strPiece,
                                           bool bMissing);
};

}  // namespace vrn
