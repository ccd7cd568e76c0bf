#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recovery/par2_packets.h"
#include "recovery/piece_reader.h"
#include "recovery/recovery_plan.h"
#include "recovery/slice_hashes.h"

namespace vrn {

// Told how far the work is (bytes of a known total); FALSE stops it.
using RecoveryProgress = std::function<bool(std::int64_t nDone, std::int64_t nTotal)>;

// What the recovery files are made over: one piece file by its plain name and size.
struct RecoveryInput {
    std::string m_strName;
    std::int64_t m_nSize = 0;
};

struct RecoveryWriteResult {
    bool m_bStopped = false;           // the progress callback stopped it; nothing is left
    std::vector<std::string> m_files;  // the paths written, the index file first
};

struct RecoveryOutput;

// One file of a set: its name and its size once written.
struct RecoveryFileShape {
    std::string m_strName;
    std::int64_t m_nSize = 0;
};

// The volume names par2 gives: NAME.volX+Y.par2, X the first exponent and Y the count, each
// zero-padded to the digits of the largest value of its kind in the set.
std::vector<std::string> VolumeNames(const std::string& strBaseName,
                                     std::span<const std::uint32_t> volumeSlices);

// Makes a recovery set in two steps. First the pieces' bytes, in order, through Feed (beside the
// copy that writes them, or read from the files): that takes the hashes, which need the bytes
// in order. Then Write computes the recovery data from the pieces in the folder, read back in
// rounds over a word range of every slice at a time, so that the memory stays bounded (some
// 48 MiB whatever the size); it cannot be done during the feed, since each slice's constant
// depends on the order of all the file IDs, known only once every piece has been seen.
// Where the pieces do not stay side by side (media that are swapped), WriteFile makes the files
// one at a time instead, each volume from its own rounds over the pieces.
class RecoveryFeed {
  public:
    RecoveryFeed(const RecoveryPlan& plan, std::vector<RecoveryInput> inputs);

    // The next bytes of the inputs, in order, across the pieces' ends.
    void Feed(std::span<const std::byte> data);
    // Or piece by piece: the next bytes of piece nPiece; different pieces may be fed from
    // different threads at once (not together with Feed).
    void FeedPiece(std::size_t nPiece, std::span<const std::byte> data);
    // After every byte: creates NAME.par2 and the volumes in the folder, each as a new file
    // (never over anything that has the name) and reads the pieces there. Throws FileError, and
    // std::logic_error when the bytes fed do not match the inputs' sizes; a failure or a stop
    // removes the files this call made.
    RecoveryWriteResult Write(const std::string& strFolder, const std::string& strBaseName,
                              const RecoveryProgress& progress);

    // After every byte: the set's files in order, the index file first.
    std::vector<RecoveryFileShape> Files(const std::string& strBaseName);
    // Creates file n of Files() in the folder as a new file and fills it, a volume from rounds
    // over the pieces that reader gives for its recovery blocks alone. Throws as Write does; a
    // failure or a stop removes that file.
    RecoveryWriteResult WriteFile(std::size_t n, const std::string& strFolder,
                                  const std::string& strBaseName, const PieceReader& reader,
                                  const RecoveryProgress& progress);

  private:
    // The files in the main packet's order, which numbers the input slices.
    struct Input {
        par2::FileDescription m_description;
        std::vector<par2::SliceCheck> m_slices;
        std::size_t m_nPiece = 0;
        std::uint32_t m_nFirstSlice = 0;
    };
    // What every file of the set repeats, made once.
    struct Layout {
        std::vector<Input> m_inputs;
        std::string m_description;
        par2::Id m_setId{};
        std::int64_t m_nInputBytes = 0;
    };
    const Layout& Describe();
    bool FillVolumes(std::span<const RecoveryOutput> outputs, const PieceReader& reader,
                     const RecoveryProgress& progress);

    RecoveryPlan m_plan;
    std::vector<RecoveryInput> m_inputs;
    std::vector<FileHasher> m_hashers;
    std::size_t m_nCurrent = 0;
    std::optional<Layout> m_layout;
};

// Feeds the feed every byte of the pieces, read through reader side by side, one piece to a
// thread; sizes: each piece's. Throws the first failure.
void FeedPieces(RecoveryFeed& feed, const PieceReader& reader, std::span<const std::int64_t> sizes);

// The simple form: reads the pieces (paths in one folder, in order) and writes the set beside
// them, under the plan made for their sizes.
RecoveryWriteResult WriteRecoveryFiles(const std::string& strFolder, const std::string& strBaseName,
                                       std::span<const std::string> pieceNames,
                                       const RecoveryPlan& plan, const RecoveryProgress& progress);

// The name and version the creator packet carries.
std::string CreatorText();

}  // namespace vrn
