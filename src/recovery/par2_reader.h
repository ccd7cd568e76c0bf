#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recovery/par2_packets.h"

namespace vrn::par2 {

// Where a recovery slice's data stands: in which of the files read, at which offset.
struct RecoverySliceLocation {
    std::size_t m_nSource = 0;
    std::int64_t m_nDataOffset = 0;
};

// The packets of one recovery set, gathered over any number of PAR2 files.
struct SetPackets {
    bool m_bHasMain = false;
    std::uint64_t m_nSliceSize = 0;
    std::vector<Id> m_fileIds;  // the recovery set's, in the main packet's order
    std::map<Id, FileDescription> m_files;
    std::map<Id, std::vector<SliceCheck>> m_sliceChecks;
    std::map<std::uint32_t, RecoverySliceLocation> m_recovery;  // by exponent
    std::string m_strCreator;
};

// Bytes to parse: a file or, for tests and the fuzzer, memory. ReadAt reads what there is from
// nOffset on (fewer bytes only at the end) and may throw.
struct ByteSource {
    std::int64_t m_nSize = 0;
    std::function<std::size_t(std::span<std::byte>, std::int64_t)> m_readAt;
};

// Reads every packet of a PAR2 file, of any writer: packets whose MD5 does not match are
// damaged and skipped (the reader looks for the next magic), and so are packets of unknown
// type; a packet's length is never trusted beyond the file's end. Packets are sorted in by
// recovery set ID.
class PacketCollector {
  public:
    void Read(const ByteSource& source, std::size_t nSourceIndex);
    // The set with a main packet (the one with the most recovery slices when there are
    // several); nullopt when no file held a whole main packet.
    std::optional<std::pair<Id, SetPackets>> TheSet() const;
    int DamagedPackets() const { return m_nDamaged; }

  private:
    void Take(const Id& setId, std::string_view type, std::span<const std::byte> body);

    std::map<Id, SetPackets> m_sets;
    std::map<std::pair<Id, std::uint32_t>, std::uint64_t> m_recoverySizes;
    int m_nDamaged = 0;
};

// Why a set read from PAR2 files cannot be used: its packets disagree or describe files in a
// way that must not be acted on (a name that is no plain file name, above all).
enum class SetFault {
    None,
    NoMainPacket,
    BadSliceSize,
    TooManySlices,
    MissingFileDescription,
    MissingSliceChecks,
    UnsafeName,
    DuplicateName,
    BadLength,
};

SetFault CheckSet(const SetPackets& set);

}  // namespace vrn::par2
