#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/repair_engine.h"
#include "engine/step.h"

namespace vrn {

class CEngineHost;
class File;
struct SplitJob;

// What one merge knows of the recovery files beside its pieces: looked for once, at the first
// piece checked, and their set kept for the rest of the merge (a change of medium forgets it).
struct MergeRecovery {
    bool m_bRead = false;
    std::optional<DescribedSet> m_set;  // none: no piece is checked
    std::string m_strRebuilt;           // the piece just rebuilt, not read again
};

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
    // In a merge without a checksum list, before the data of piece strPiece, just opened, are
    // read: when the recovery set describes it and it differs, the piece is closed and the
    // repair offered. Go: copy it as it is (also when the repair was declined or failed);
    // Repeat: it was closed, to be opened again; Stop.
    static Step CheckPiece(CEngineHost& host, MergeRecovery& recovery, File& piece,
                           const std::string& strPiece);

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
