#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/step.h"

namespace vrn {

class CEngineHost;
class File;
struct SplitJob;

// The recovery files' steps on the engine host whose job runs (this struct is its friend): a
// split writes them after its pieces, a merge repairs a piece from them.
struct RecoverySteps {
    // Before a split writes anything, when it is to write recovery files: a size that every
    // piece is known to have, and pieces large enough for a volume of one block. FALSE when the
    // split stops there.
    static bool CheckSplit(CEngineHost& host, const SplitJob& job);
    // After the last piece and the checksum list: NAME.par2 and its volumes beside the pieces,
    // each guarded as a piece is; with the automatic size one after the other onto the media,
    // the next one asked for when a file does not fit, made from source (the file split, still
    // open). strNote: the completion message's second line. FALSE when the split stops there.
    static bool WriteRecovery(CEngineHost& host, const SplitJob& job, const File& source,
                              std::string& strNote);
    // In a merge, before the question about piece strPiece that is missing (bMissing) or
    // damaged: when recovery files in its folder describe it, offers the repair. Go: rebuilt in
    // place; Stop; nullopt: no repair (none offered, declined, or it failed and said so), the
    // merge asks as it always did.
    static std::optional<Step> OfferRepair(CEngineHost& host, const std::string& strPiece,
                                           bool bMissing);

  private:
    // Makes room under a recovery file's name: never through a dangling link, never over the
    // file being split, a piece or the list in the folder, an existing file only when the user
    // says so. Go or Stop.
    static Step ClearName(CEngineHost& host, const SplitJob& job, const std::string& strPath);
    // The automatic size's recovery files, one at a time onto the media.
    static bool WriteOntoMedia(CEngineHost& host, const SplitJob& job, const File& source,
                               std::string& strNote);
    // Room on the medium for a file of nSize bytes: Go when there is; else the next medium is
    // asked for once (bMediumAsked), then the retry question: Repeat to look again, or Stop.
    static Step MakeRoom(CEngineHost& host, const SplitJob& job, std::int64_t nSize,
                         bool& bMediumAsked);
    // A file that does not fit the medium: the next medium, once a file (bMediumAsked), then
    // the retry question of a piece. Go, Repeat or Stop.
    static Step MediumFull(CEngineHost& host, bool& bMediumAsked);
};

}  // namespace vrn
