#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/step.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/sha256.h"
#include "recovery/piece_reader.h"

namespace vrn {

class CEngineHost;
class DigestThreads;

// What a split knows of its file and its pieces from one piece to the next.
struct SplitJob {
    PieceHeader header;          // the file's description; m_nPiece is the piece being written
    bool bAuto = false;          // the automatic size: every piece fills its medium
    bool bHeader = false;        // the pieces carry a header
    bool bFolder = false;        // a folder was given as the file to split
    std::int64_t nCapacity = 0;  // bytes per piece, header included (0: automatic)
    double dScale = 0;           // bytes per percent of the bar
    std::int64_t nTotalPieces = 0;
    std::int64_t nRemaining = 0;  // bytes of the file not yet in a piece
    // The room of the piece being created was the largest file its file system holds, not the
    // free space; and the piece before ended so, leaving the medium room for the next one.
    bool bRoomIsFileLimit = false;
    bool bSameMedium = false;
    FileIdentity sourceId;
    FileStamp sourceStamp;                // as the split opened it
    std::vector<std::string> pieceNames;  // as written, for the merge batch file
    // Each piece written: its header's final bytes and its range of the file, from which the
    // recovery files of the automatic size read the pieces that have left with their media.
    std::vector<SourcePiece> pieceSources;
    // With a checksum list: the threads that hash each piece's bytes as they are copied (none
    // where they could not be had: each piece is then read back), the digests they feed (the
    // threads may still be at a piece while the next is copied), and whether the last piece's
    // digest is the one it holds (its header changed after its copy).
    DigestThreads* pDigests = nullptr;
    std::deque<Sha256> pieceDigests;
    Sha256 wholeDigest;
    bool bPieceHashed = false;
    // The list's lines whose digest the threads are still making, and that digest.
    std::vector<std::pair<std::size_t, const Sha256*>> pendingLines;
};

// The steps of a split, on the engine host whose job runs. Kept out of the engine host's header
// (this struct is its friend), so that a change to a step rebuilds the split alone.
struct SplitSteps {
    // Each step of a piece leads on to the next step (Go), to the same piece again (Repeat) or
    // to the end (Stop).
    // The file's description and the checks before anything is written. FALSE when the split
    // stops there.
    static bool DescribeFile(CEngineHost& host, SplitJob& job);
    // The automatic size asks for a new medium before every piece but the first.
    static Step AskForMedium(CEngineHost& host, const SplitJob& job);
    // Makes room under the piece's name: never through a dangling link, never over the file
    // being split, and an existing file only when the user says so.
    static Step ClearPieceName(CEngineHost& host, const SplitJob& job, const std::string& strPiece);
    // The free space for a header and one byte, then the new piece. nFree: what the medium has
    // for it.
    static Step CreatePiece(CEngineHost& host, SplitJob& job, const std::string& strPiece,
                            File& piece, std::int64_t& nFree);
    // The header and the data of one piece, then the piece on its device and closed.
    static Step WritePiece(CEngineHost& host, SplitJob& job, File& source, File& piece,
                           const std::string& strPiece, std::int64_t nFree);
};

}  // namespace vrn
