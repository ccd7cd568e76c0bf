/*
 * Scans a byte source for PAR2 packets, checks each one's MD5, sorts the contents by recovery set
 * and judges whether a set can be used. Read finds and hashes the packets; it hands held bodies to
 * Take, while of a recovery slice only the place and size are kept. TheSet belongs after the last
 * Read, because the main packet that gives the slice size may come in any file. CheckSet then
 * works on the set alone, and its verdict is what later lookups and divisions rest on.
 */
#include "recovery/par2_reader.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "pieces/piece_header.h"

namespace vrn::par2 {

namespace {

// The most that one read takes while searching or hashing, so that the length a packet claims does
// not decide how much memory is used.
constexpr std::size_t kWindow = 1 << 20;
// A packet other than a recovery slice is read into memory: no honest one comes near this
// (32768 slice checks take 640 KiB).
constexpr std::uint64_t kMaxHeldBody = 16 << 20;

std::string_view Text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Copies the first N bytes. The span must hold at least that many, which the callers make sure of
// with their size checks.
template <std::size_t N>
std::array<std::uint8_t, N> Array(std::span<const std::byte> bytes) {
    std::array<std::uint8_t, N> out{};
    std::memcpy(out.data(), bytes.data(), N);
    return out;
}

// Repeats short reads until the buffer is full or a read gives 0, so a result below buffer.size()
// means the source ended there. What m_readAt throws passes through.
std::size_t ReadFully(const ByteSource& source, std::span<std::byte> buffer, std::int64_t nOffset) {
    std::size_t nDone = 0;
    while (nDone < buffer.size()) {
        const std::size_t nRead =
            source.m_readAt(buffer.subspan(nDone), nOffset + static_cast<std::int64_t>(nDone));
        if (nRead == 0) {
            break;
        }
        nDone += nRead;
    }
    return nDone;
}

// The offset of the next magic at or after nFrom, or -1.
std::int64_t FindMagic(const ByteSource& source, std::int64_t nFrom,
                       std::vector<std::byte>& window) {
    // Read shrinks this shared buffer to the size of a body's last chunk, so the full window is
    // restored before each search.
    window.resize(kWindow);
    while (nFrom + static_cast<std::int64_t>(kMagic.size()) <= source.m_nSize) {
        const std::size_t nRead = ReadFully(source, window, nFrom);
        if (nRead < kMagic.size()) {
            return -1;
        }
        const std::string_view text = Text(std::span(window).first(nRead));
        const std::size_t nAt = text.find(kMagic);
        if (nAt != std::string_view::npos) {
            return nFrom + static_cast<std::int64_t>(nAt);
        }
        // The last 7 bytes are searched again, since a magic of 8 bytes may lie across two
        // windows. A full window of 1048576 bytes moves on by 1048569, and the shortest one
        // searched, 8 bytes, still moves on by 1.
        nFrom += static_cast<std::int64_t>(nRead - kMagic.size() + 1);
    }
    return -1;
}

}  // namespace

// May be called for one source after another: the sets grow with each. If the source throws, the
// packets taken in before that stay.
void PacketCollector::Read(const ByteSource& source, std::size_t nSourceIndex) {
    std::vector<std::byte> window;
    std::vector<std::byte> body;
    std::array<std::byte, kHeaderSize> header{};
    std::int64_t nPos = 0;
    while ((nPos = FindMagic(source, nPos, window)) >= 0) {
        // With fewer than 64 bytes left no packet fits here or further on, so the scan ends
        // without counting damage.
        if (ReadFully(source, header, nPos) < header.size()) {
            return;
        }
        const std::uint64_t nLength = GetLe(std::span(header).subspan(8, 8));
        const std::uint64_t nLeft = static_cast<std::uint64_t>(source.m_nSize - nPos);
        // The length counts the header too, so 64 is the smallest one possible. The limit to what
        // is left also keeps the offsets below within the source.
        if (nLength < kHeaderSize || nLength % 4 != 0 || nLength > nLeft) {
            ++m_nDamaged;
            // One byte on, not nLength, because the length may be the very field that is damaged.
            // An intact packet inside the claimed range is still found this way.
            nPos += 1;
            continue;
        }
        const Id setId = Array<16>(std::span(header).subspan(32, 16));
        // A view into header, which is not written again before the next packet, so it still holds
        // when Take gets it.
        const std::string_view type = Text(std::span(header).subspan(48, 16));
        const std::uint64_t nBodySize = nLength - kHeaderSize;
        const bool bSlice = type == kTypeRecvSlic;
        // The hash covers the set ID, the type and the body; the body is read in windows, kept
        // only for packets other than recovery slices.
        Md5 md5;
        md5.Update(std::span(header).subspan(32, 32));
        // A larger packet of another type is still hashed and stepped over, but its contents are
        // dropped.
        const bool bHold = !bSlice && nBodySize <= kMaxHeldBody;
        body.clear();
        std::uint64_t nDone = 0;
        bool bShort = false;
        while (nDone < nBodySize) {
            // A body of 2.5 MiB is hashed in chunks of 1, 1 and 0.5 MiB.
            const std::size_t nCount =
                static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, nBodySize - nDone));
            window.resize(nCount);
            const std::int64_t nAt = nPos + static_cast<std::int64_t>(kHeaderSize + nDone);
            if (ReadFully(source, window, nAt) < nCount) {
                bShort = true;
                break;
            }
            md5.Update(window);
            if (bHold) {
                body.insert(body.end(), window.begin(), window.end());
            }
            nDone += nCount;
        }
        if (bShort || md5.Digest() != Array<16>(std::span(header).subspan(16, 16))) {
            ++m_nDamaged;
            nPos += 1;
            continue;
        }
        // Body sizes are multiples of 4 here, so this leaves out only an empty slice body, which
        // has no exponent.
        if (bSlice && nBodySize >= 4) {
            std::array<std::byte, 4> exponent{};
            // The window now holds the body's last chunk, which is not its start once the body is
            // longer than 1 MiB, so the exponent is read again.
            ReadFully(source, exponent, nPos + static_cast<std::int64_t>(kHeaderSize));
            SetPackets& set = m_sets[setId];
            const auto nExponent = static_cast<std::uint32_t>(GetLe(exponent));
            // The data's size is checked against the main packet's slice size later.
            set.m_recovery.try_emplace(
                nExponent, RecoverySliceLocation{
                               nSourceIndex, nPos + static_cast<std::int64_t>(kHeaderSize + 4)});
            m_recoverySizes[{setId, nExponent}] = nBodySize - 4;
        } else if (bHold) {
            Take(setId, type, body);
        }
        // An intact packet is passed over whole, so a magic that happens to stand inside its body
        // is not taken for a packet.
        nPos += static_cast<std::int64_t>(nLength);
    }
}

// Files one held body under its set. The matching MD5 only shows that the bytes are as they were
// written, so sizes and counts are tested again before use. A body that does not fit its type is
// ignored and not counted as damaged.
void PacketCollector::Take(const Id& setId, std::string_view type,
                           std::span<const std::byte> body) {
    if (type == kTypeMain) {
        if (body.size() < 12) {
            return;
        }
        const std::uint64_t nSliceSize = GetLe(body.subspan(0, 8));
        const std::uint64_t nFiles = GetLe(body.subspan(8, 4));
        // The ID list may be longer than nFiles: the IDs after that belong to files outside the
        // recovery set and are left out. With 3 files and 1 such ID the body has 12 + 64 = 76
        // bytes, and 3 is within the 4 IDs present.
        if ((body.size() - 12) % 16 != 0 || nFiles > (body.size() - 12) / 16) {
            return;
        }
        SetPackets& set = m_sets[setId];
        // PAR2 writers repeat the main packet in several files; taking it twice would append the
        // file IDs again.
        if (set.m_bHasMain) {
            return;
        }
        // The set ID is the main body's MD5: a main packet under another ID is forged.
        if (SetIdOf(Text(body)) != setId) {
            return;
        }
        set.m_bHasMain = true;
        set.m_nSliceSize = nSliceSize;
        for (std::uint64_t n = 0; n < nFiles; ++n) {
            set.m_fileIds.push_back(Array<16>(body.subspan(12 + 16 * n, 16)));
        }
    } else if (type == kTypeFileDesc) {
        // Three fields of 16 bytes and a length of 8 come before the name.
        if (body.size() < 56) {
            return;
        }
        FileDescription file;
        file.m_fileId = Array<16>(body.subspan(0, 16));
        file.m_md5 = Array<16>(body.subspan(16, 16));
        file.m_md5First16k = Array<16>(body.subspan(32, 16));
        file.m_nLength = GetLe(body.subspan(48, 8));
        std::string_view name = Text(body.subspan(56));
        // The name is filled up with zeros to a multiple of 4: "a.bin" is stored in 8 bytes and
        // loses three here. Zeros within the name stay, and CheckSet refuses them.
        while (!name.empty() && name.back() == '\0') {
            name.remove_suffix(1);
        }
        file.m_strName = name;
        // The first description of a file ID is kept, and repeats of it from other files are
        // dropped.
        m_sets[setId].m_files.try_emplace(file.m_fileId, std::move(file));
    } else if (type == kTypeIfsc) {
        // The file ID, then 20 bytes for each slice: 3 slices make 76 bytes. A body of just 16
        // gives an empty list, which is what CheckSet expects for an empty file.
        if (body.size() < 16 || (body.size() - 16) % 20 != 0) {
            return;
        }
        std::vector<SliceCheck> checks((body.size() - 16) / 20);
        for (std::size_t n = 0; n < checks.size(); ++n) {
            const std::span<const std::byte> entry = body.subspan(16 + 20 * n, 20);
            checks[n].m_md5 = Array<16>(entry.first(16));
            checks[n].m_nCrc = static_cast<std::uint32_t>(GetLe(entry.subspan(16, 4)));
        }
        m_sets[setId].m_sliceChecks.try_emplace(Array<16>(body.first(16)), std::move(checks));
    } else if (type == kTypeCreator) {
        std::string_view creator = Text(body);
        while (!creator.empty() && creator.back() == '\0') {
            creator.remove_suffix(1);
        }
        m_sets[setId].m_strCreator = creator;
    }
}

// Sets are visited in the order of their IDs and only a larger count replaces the best so far, so
// a tie goes to the lower ID.
std::optional<std::pair<Id, SetPackets>> PacketCollector::TheSet() const {
    const std::pair<const Id, SetPackets>* pBest = nullptr;
    for (const auto& entry : m_sets) {
        if (entry.second.m_bHasMain && (pBest == nullptr || entry.second.m_recovery.size() >
                                                                pBest->second.m_recovery.size())) {
            pBest = &entry;
        }
    }
    if (pBest == nullptr) {
        return std::nullopt;
    }
    // A copy, so that dropping slices below leaves the collector as it was.
    std::pair<Id, SetPackets> result = *pBest;
    // Recovery slices whose data is not one slice long cannot be used.
    std::erase_if(result.second.m_recovery, [&](const auto& slice) {
        const auto it = m_recoverySizes.find({result.first, slice.first});
        return it == m_recoverySizes.end() || it->second != result.second.m_nSliceSize;
    });
    return result;
}

// Gives the first fault found, going through the files in the main packet's order. After None,
// each listed ID has a description and slice checks.
SetFault CheckSet(const SetPackets& set) {
    if (!set.m_bHasMain) {
        return SetFault::NoMainPacket;
    }
    // Zero has to be ruled out before the division below. The upper limit, with the one on file
    // lengths, keeps the rounding sum far from overflow.
    if (set.m_nSliceSize == 0 || set.m_nSliceSize % 4 != 0 || set.m_nSliceSize > (1ULL << 40)) {
        return SetFault::BadSliceSize;
    }
    std::uint64_t nSlices = 0;
    std::set<std::string> names;
    for (const Id& id : set.m_fileIds) {
        const auto file = set.m_files.find(id);
        if (file == set.m_files.end()) {
            return SetFault::MissingFileDescription;
        }
        // Names come from outside: a plain file name in the pieces' folder, nothing else.
        const std::string& name = file->second.m_strName;
        if (!IsPlainFileName(name) || name.find('\0') != std::string::npos) {
            return SetFault::UnsafeName;
        }
        // Two files of one name would stand for the same file in the folder.
        if (!names.insert(name).second) {
            return SetFault::DuplicateName;
        }
        if (file->second.m_nLength > (1ULL << 50)) {
            return SetFault::BadLength;
        }
        // Rounded up, as a short last slice counts too: 10 bytes in slices of 4 give (10 + 3) / 4
        // = 3, and an empty file gives 0.
        const std::uint64_t nFileSlices =
            (file->second.m_nLength + set.m_nSliceSize - 1) / set.m_nSliceSize;
        const auto checks = set.m_sliceChecks.find(id);
        if (checks == set.m_sliceChecks.end() || checks->second.size() != nFileSlices) {
            return SetFault::MissingSliceChecks;
        }
        nSlices += nFileSlices;
        // PAR2's limit for the input slices of one set. Testing it after each file also keeps the
        // sum from growing without bound.
        if (nSlices > 32768) {
            return SetFault::TooManySlices;
        }
    }
    return SetFault::None;
}

}  // namespace vrn::par2
