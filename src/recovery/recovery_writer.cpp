/*
 * Hashes the pieces of a set and writes the PAR2 files for them: an index with the set's
 * description, and volumes that add recovery blocks. The bytes are fed first, as one stream or
 * piece by piece, and only when each piece is complete can Describe build the packets the files
 * share. The pieces are then read again through a PieceReader, because the recovery data depends
 * on a block order that the hashes settle. Outputs are created at full size, filled round by round
 * and given their packet headers last; until a write succeeds, CreatedFiles stands ready to remove
 * them.
 */
#include "recovery/recovery_writer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/file.h"
#include "platform/file_error.h"
#include "recovery/gf16.h"
#include "recovery/parity_round.h"

namespace vrn {

// One file of the set being written: where each of its recovery packets starts.
struct RecoveryOutput {
    std::string m_strPath;
    FileIdentity m_identity;
    std::int64_t m_nFirstPacket = 0;
    std::uint32_t m_nFirstExponent = 0;
    std::uint32_t m_nSlices = 0;
};

namespace {

// The pieces are hashed side by side in reads of 256 KiB, on at most 8 threads: MD5 is fast enough
// that more would wait on the medium, and the memory stays some 2 MiB on any machine.
constexpr std::size_t kHashChunk = 256 << 10;
constexpr unsigned kMostHashThreads = 8;

std::string Digits(std::uint64_t nValue, std::size_t nWidth) {
    std::string text = std::to_string(nValue);
    return std::string(nWidth > text.size() ? nWidth - text.size() : 0, '0') + text;
}

std::string Join(const std::string& strFolder, const std::string& strName) {
    return strFolder.empty() ? strName : strFolder + "/" + strName;
}

// Takes away the files made so far unless the set was finished.
class CreatedFiles {
  public:
    // A stop or an exception while the files are being written leaves m_bKeep false, so they go.
    // The identity is passed too, so that the path alone does not decide.
    ~CreatedFiles() {
        if (!m_bKeep) {
            for (const RecoveryOutput& file : m_files) {
                RemoveIfSameFile(file.m_strPath, file.m_identity);
            }
        }
    }
    std::vector<RecoveryOutput> m_files;
    bool m_bKeep = false;
};

// Opens a file of the set again, refusing anything else that has taken its name meanwhile.
File Reopen(const RecoveryOutput& output) {
    File file;
    if (!file.Open(output.m_strPath, File::modeReadWrite | File::shareDenyWrite)) {
        throw FileError(file.LastError(), output.m_strPath);
    }
    if (file.Identity() != output.m_identity) {
        throw FileError(EEXIST, output.m_strPath);
    }
    return file;
}

std::span<const std::byte> Bytes(std::string_view text) {
    return std::as_bytes(std::span(text));
}

// Creates a file of the set as a new file holding the description, its recovery packets' room
// left zero for now.
void CreateOutput(RecoveryOutput& output, std::string_view description, std::int64_t nPacket,
                  CreatedFiles& created) {
    File file;
    if (!file.Open(output.m_strPath,
                   File::modeCreateNew | File::modeReadWrite | File::shareDenyWrite)) {
        throw FileError(file.LastError(), output.m_strPath);
    }
    // The identity has to be set before the copy goes into the list, as Reopen and the cleanup use
    // it from there. The copy goes in before the first write, so that a failure there still
    // removes the file.
    output.m_identity = file.Identity();
    created.m_files.push_back(output);
    file.Write(Bytes(description));
    file.SetLength(output.m_nFirstPacket + nPacket * output.m_nSlices);
    file.Close();
}

}  // namespace

// DescriptionBound allows 64 bytes for this text, padding included, so a longer one could push a
// volume past the piece size.
std::string CreatorText() {
    return std::string("Morvella ") + VRN_VERSION_TEXT;
}

std::vector<std::string> VolumeNames(const std::string& strBaseName,
                                     std::span<const std::uint32_t> volumeSlices) {
    std::uint64_t nTotal = 0;
    std::uint32_t nLargest = 0;
    for (const std::uint32_t nCount : volumeSlices) {
        nTotal += nCount;
        nLargest = std::max(nLargest, nCount);
    }
    const std::size_t nFirstWidth = std::to_string(nTotal).size();
    const std::size_t nCountWidth = std::to_string(nLargest).size();
    std::vector<std::string> names;
    std::uint64_t nFirst = 0;
    for (const std::uint32_t nCount : volumeSlices) {
        names.push_back(strBaseName + ".vol" + Digits(nFirst, nFirstWidth) + "+" +
                        Digits(nCount, nCountWidth) + ".par2");
        nFirst += nCount;
    }
    return names;
}

RecoveryFeed::RecoveryFeed(const RecoveryPlan& plan, std::vector<RecoveryInput> inputs)
    : m_plan(plan), m_inputs(std::move(inputs)) {
    if (!m_plan.m_bPossible) {
        throw std::logic_error("recovery files for a plan that is not possible");
    }
    for (std::size_t n = 0; n < m_inputs.size(); ++n) {
        m_hashers.emplace_back(m_plan.m_nSliceSize);
    }
}

// Touches only the hasher of its own piece, which is what lets FeedPieces call it from several
// threads for different pieces. The bytes of one piece must still come in order and from one
// thread at a time.
void RecoveryFeed::FeedPiece(std::size_t nPiece, std::span<const std::byte> data) {
    const std::uint64_t nLeft =
        static_cast<std::uint64_t>(m_inputs.at(nPiece).m_nSize) - m_hashers[nPiece].Length();
    if (data.size() > nLeft) {
        throw std::logic_error("more bytes fed than the piece holds");
    }
    m_hashers[nPiece].Update(data);
}

// Splits one continuous stream over the pieces in their order: with pieces of 1,000 and 500 bytes,
// a call with 1,200 puts 1,000 into the first and 200 into the second. Calls may end anywhere, as
// the hashers' lengths tell where to go on.
void RecoveryFeed::Feed(std::span<const std::byte> data) {
    while (!data.empty()) {
        // Moves on only when more bytes arrive, so a set fed exactly to its end does not reach the
        // error below.
        while (m_nCurrent < m_inputs.size() &&
               m_hashers[m_nCurrent].Length() ==
                   static_cast<std::uint64_t>(m_inputs[m_nCurrent].m_nSize)) {
            ++m_nCurrent;
        }
        if (m_nCurrent == m_inputs.size()) {
            throw std::logic_error("more bytes fed than the pieces hold");
        }
        const std::uint64_t nLeft = static_cast<std::uint64_t>(m_inputs[m_nCurrent].m_nSize) -
                                    m_hashers[m_nCurrent].Length();
        const std::size_t nPart =
            static_cast<std::size_t>(std::min<std::uint64_t>(nLeft, data.size()));
        m_hashers[m_nCurrent].Update(data.first(nPart));
        data = data.subspan(nPart);
    }
}

// Builds the packets that every file of the set repeats, once, and keeps them for later calls.
// Each piece must have been fed in full, because the file ids, the block checks and with them the
// set id come out of the hashes.
const RecoveryFeed::Layout& RecoveryFeed::Describe() {
    if (m_layout) {
        return *m_layout;
    }
    const std::uint64_t nSliceSize = m_plan.m_nSliceSize;
    Layout layout;
    for (std::size_t n = 0; n < m_inputs.size(); ++n) {
        if (m_hashers[n].Length() != static_cast<std::uint64_t>(m_inputs[n].m_nSize)) {
            throw std::logic_error("fewer bytes fed than the pieces hold");
        }
        // n is kept as the piece's original index, since the sort below moves the entries while a
        // PieceReader still counts pieces in the caller's order.
        layout.m_inputs.push_back(
            {m_hashers[n].Description(m_inputs[n].m_strName), m_hashers[n].TakeSlices(), n, 0});
        layout.m_nInputBytes += m_inputs[n].m_nSize;
    }
    std::vector<Input>& inputs = layout.m_inputs;
    // PAR2 orders file ids as little-endian numbers, so the last byte weighs most: shortened to
    // two bytes, 02 01 comes before 01 02. The source blocks are numbered in this order, so
    // another one would give recovery blocks that do not fit the main packet.
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) {
        return std::lexicographical_compare(
            a.m_description.m_fileId.rbegin(), a.m_description.m_fileId.rend(),
            b.m_description.m_fileId.rbegin(), b.m_description.m_fileId.rend());
    });
    std::vector<par2::Id> ids;
    std::uint32_t nSlices = 0;
    for (Input& input : inputs) {
        input.m_nFirstSlice = nSlices;
        nSlices += static_cast<std::uint32_t>(input.m_slices.size());
        ids.push_back(input.m_description.m_fileId);
    }
    // The set id is derived from the main packet's body and goes into each packet, so the body
    // with its sorted ids has to be complete first.
    const std::string mainBody = par2::MainBody(nSliceSize, ids);
    layout.m_setId = par2::SetIdOf(mainBody);
    std::string& description = layout.m_description;
    description = par2::Packet(layout.m_setId, par2::kTypeMain, mainBody);
    for (const Input& input : inputs) {
        description += par2::Packet(layout.m_setId, par2::kTypeFileDesc,
                                    par2::FileDescBody(input.m_description));
        description += par2::Packet(layout.m_setId, par2::kTypeIfsc,
                                    par2::IfscBody(input.m_description.m_fileId, input.m_slices));
    }
    description +=
        par2::Packet(layout.m_setId, par2::kTypeCreator, par2::CreatorBody(CreatorText()));
    return m_layout.emplace(std::move(layout));
}

// The recovery blocks of the outputs (volumes whose exponents follow each other) in rounds over
// the pieces, each round's share written into its file; then the packets' headers. FALSE when
// progress stopped it.
bool RecoveryFeed::FillVolumes(std::span<const RecoveryOutput> outputs, const PieceReader& reader,
                               const RecoveryProgress& progress) {
    const Layout& layout = Describe();
    const std::uint64_t nSliceSize = m_plan.m_nSliceSize;
    const std::int64_t nPacket = static_cast<std::int64_t>(par2::kHeaderSize + 4 + nSliceSize);
    // Counters below run from 0 while exponents start at nFirst, so a later volume made alone gets
    // the same blocks as in a full run. With a first exponent of 600, e = 0 stands for exponent
    // 600.
    const std::uint32_t nFirst = outputs.empty() ? 0 : outputs.front().m_nFirstExponent;
    std::uint32_t nRecovery = 0;
    for (const RecoveryOutput& output : outputs) {
        nRecovery += output.m_nSlices;
    }
    const unsigned nThreads = ComputeThreads();
    const RoundShape shape = ShapeRounds(nRecovery, nSliceSize, 0, kRoundBudget);
    ParityRound round(nRecovery, shape.m_nLength, shape.m_nBatch, nThreads);
    std::vector<Md5> hashes(nRecovery);
    // A packet's MD5 also covers the set id, type and exponent that stand before its data, so
    // those go in first. The data follows stretch by stretch, which is why the rounds must run in
    // ascending order.
    for (std::uint32_t e = 0; e < nRecovery; ++e) {
        par2::StartRecoverySliceMd5(hashes[e], layout.m_setId, nFirst + e);
    }
    // A round handles the same stretch of each block, and the pieces are read anew for it. Blocks
    // of 1,000 bytes with a stretch of 400 take 3 rounds, the last one 200 bytes long.
    const std::uint64_t nRounds = (nSliceSize + shape.m_nLength - 1) / shape.m_nLength;
    const std::int64_t nTotal = layout.m_nInputBytes;
    std::int64_t nDone = 0;
    std::vector<std::uint16_t> coefficients(nRecovery);
    for (std::uint64_t r = 0; r < nRounds; ++r) {
        const std::uint64_t nOffset = r * shape.m_nLength;
        const std::size_t nLength = static_cast<std::size_t>(
            std::min<std::uint64_t>(shape.m_nLength, nSliceSize - nOffset));
        round.Start(nLength);
        for (const Input& input : layout.m_inputs) {
            const auto nInput = static_cast<std::int64_t>(input.m_description.m_nLength);
            for (std::uint32_t s = 0; s < input.m_slices.size(); ++s) {
                const std::span<std::byte> buffer = round.NextInput();
                const std::int64_t nAt = static_cast<std::int64_t>(s * nSliceSize + nOffset);
                // The last block of a piece can end early. With 1,000-byte blocks and 400-byte
                // stretches, a piece of 2,500 bytes gives 100 bytes at 2400 and nothing at 2800,
                // yet the block is committed each time.
                if (nAt < nInput) {
                    const auto nRead = static_cast<std::size_t>(
                        std::min<std::int64_t>(static_cast<std::int64_t>(nLength), nInput - nAt));
                    reader.Read(input.m_nPiece, nAt, buffer.first(nRead));
                }
                for (std::uint32_t e = 0; e < nRecovery; ++e) {
                    coefficients[e] = gf16::Coefficient(input.m_nFirstSlice + s, nFirst + e);
                }
                round.Commit(coefficients);
            }
            nDone += nInput / static_cast<std::int64_t>(nRounds);
            if (progress && !progress(std::min(nDone, nTotal), nTotal)) {
                return false;
            }
        }
        // A recovery block depends on every source block, so its stretch is complete only once all
        // inputs of the round have gone in.
        round.Drain();
        for (const RecoveryOutput& output : outputs) {
            File file = Reopen(output);
            for (std::uint32_t k = 0; k < output.m_nSlices; ++k) {
                const std::uint32_t e = output.m_nFirstExponent - nFirst + k;
                const std::span<const std::byte> data = round.Output(e);
                hashes[e].Update(data);
                // Leaves the header and the 4-byte exponent free; they are written after the last
                // round, when the digest is known.
                file.Seek(output.m_nFirstPacket + nPacket * k +
                          static_cast<std::int64_t>(par2::kHeaderSize + 4 + nOffset));
                file.Write(data);
            }
            file.Close();
        }
    }
    for (const RecoveryOutput& output : outputs) {
        File file = Reopen(output);
        for (std::uint32_t k = 0; k < output.m_nSlices; ++k) {
            const std::uint32_t e = output.m_nFirstExponent - nFirst + k;
            std::string header =
                par2::RecoverySliceHeader(layout.m_setId, nSliceSize, hashes[e].Digest());
            par2::PutLe(header, output.m_nFirstExponent + k, 4);
            file.Seek(output.m_nFirstPacket + nPacket * k);
            file.Write(Bytes(header));
        }
        file.Flush();
        file.Close();
    }
    return true;
}

// Entry 0 is the index and entry v + 1 is volume v, the numbering WriteFile takes. The sizes come
// from the description as built, so the pieces must be fully fed.
std::vector<RecoveryFileShape> RecoveryFeed::Files(const std::string& strBaseName) {
    const Layout& layout = Describe();
    const auto nDescription = static_cast<std::int64_t>(layout.m_description.size());
    const auto nPacket = static_cast<std::int64_t>(par2::kHeaderSize + 4 + m_plan.m_nSliceSize);
    std::vector<RecoveryFileShape> files{{strBaseName + ".par2", nDescription}};
    const std::vector<std::string> names = VolumeNames(strBaseName, m_plan.m_volumeSlices);
    for (std::size_t v = 0; v < names.size(); ++v) {
        files.push_back({names[v], nDescription + nPacket * m_plan.m_volumeSlices[v]});
    }
    return files;
}

RecoveryWriteResult RecoveryFeed::Write(const std::string& strFolder,
                                        const std::string& strBaseName,
                                        const RecoveryProgress& progress) {
    const Layout& layout = Describe();
    std::vector<std::string> pieceNames;
    for (const RecoveryInput& input : m_inputs) {
        pieceNames.push_back(input.m_strName);
    }
    const FolderPieces reader(strFolder, pieceNames);

    // Every file is made first, its recovery packets' room left zero for now.
    const std::int64_t nPacket =
        static_cast<std::int64_t>(par2::kHeaderSize + 4 + m_plan.m_nSliceSize);
    CreatedFiles created;
    std::vector<std::string> names{strBaseName + ".par2"};
    for (const std::string& name : VolumeNames(strBaseName, m_plan.m_volumeSlices)) {
        names.push_back(name);
    }
    std::uint32_t nExponent = 0;
    for (std::size_t n = 0; n < names.size(); ++n) {
        RecoveryOutput output;
        output.m_strPath = Join(strFolder, names[n]);
        output.m_nFirstPacket = static_cast<std::int64_t>(layout.m_description.size());
        output.m_nFirstExponent = nExponent;
        output.m_nSlices = n == 0 ? 0 : m_plan.m_volumeSlices[n - 1];
        nExponent += output.m_nSlices;
        CreateOutput(output, layout.m_description, nPacket, created);
    }
    if (!FillVolumes(std::span(created.m_files).subspan(1), reader, progress)) {
        return {true, {}};
    }
    {
        File index = Reopen(created.m_files.front());
        index.Flush();
        index.Close();
    }
    const std::int64_t nTotal = layout.m_nInputBytes;
    // This last report can still stop the write, and since m_bKeep is false until after it, the
    // files are then removed.
    if (progress && !progress(nTotal, nTotal)) {
        return {true, {}};
    }
    created.m_bKeep = true;
    RecoveryWriteResult result;
    for (const RecoveryOutput& output : created.m_files) {
        result.m_files.push_back(output.m_strPath);
    }
    return result;
}

// Makes one file of the set on its own, n counted as in Files. The reader supplies the pieces, so
// they need not lie in strFolder, but it must number them in the order of m_inputs.
RecoveryWriteResult RecoveryFeed::WriteFile(std::size_t n, const std::string& strFolder,
                                            const std::string& strBaseName,
                                            const PieceReader& reader,
                                            const RecoveryProgress& progress) {
    const Layout& layout = Describe();
    const std::vector<RecoveryFileShape> files = Files(strBaseName);
    RecoveryOutput output;
    output.m_strPath = Join(strFolder, files.at(n).m_strName);
    output.m_nFirstPacket = static_cast<std::int64_t>(layout.m_description.size());
    // Adds up the blocks of the volumes before this one: n = 2 adds only volume 0, and the index
    // adds none.
    for (std::size_t v = 0; v + 1 < n; ++v) {
        output.m_nFirstExponent += m_plan.m_volumeSlices[v];
    }
    output.m_nSlices = n == 0 ? 0 : m_plan.m_volumeSlices[n - 1];
    const std::int64_t nPacket =
        static_cast<std::int64_t>(par2::kHeaderSize + 4 + m_plan.m_nSliceSize);
    CreatedFiles created;
    CreateOutput(output, layout.m_description, nPacket, created);
    if (n == 0) {
        File index = Reopen(created.m_files.front());
        index.Flush();
        index.Close();
    } else if (!FillVolumes(created.m_files, reader, progress)) {
        return {true, {}};
    }
    created.m_bKeep = true;
    return {false, {output.m_strPath}};
}

void FeedPieces(RecoveryFeed& feed, const PieceReader& reader,
                std::span<const std::int64_t> sizes) {
    // The pieces are hashed side by side, one piece to a thread; the first failure is passed on.
    std::atomic<std::size_t> nNext{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto hash = [&] {
        std::vector<std::byte> buffer(kHashChunk);
        // The atomic counter hands each piece to exactly one thread, which feeds it from start to
        // end, as FeedPiece needs.
        for (std::size_t n = nNext++; n < sizes.size(); n = nNext++) {
            try {
                for (std::int64_t nAt = 0; nAt < sizes[n];) {
                    const auto nPart = static_cast<std::size_t>(std::min<std::int64_t>(
                        static_cast<std::int64_t>(buffer.size()), sizes[n] - nAt));
                    const std::span<std::byte> part = std::span(buffer).first(nPart);
                    reader.Read(n, nAt, part);
                    feed.FeedPiece(n, part);
                    nAt += static_cast<std::int64_t>(nPart);
                }
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is stored
                // for the caller. Setting nNext to the end keeps further pieces from being
                // started; those under way run on.
                const std::lock_guard lock(failureLock);
                failure = failure ? failure : std::current_exception();
                nNext = sizes.size();
            }
        }
    };
    {
        // The jthreads join when this block ends, so failure can be read below without the lock.
        // With no pieces, no thread is started.
        std::vector<std::jthread> threads;
        const unsigned nThreads = std::min<unsigned>(std::min(ComputeThreads(), kMostHashThreads),
                                                     static_cast<unsigned>(sizes.size()));
        for (unsigned n = 0; n < nThreads; ++n) {
            threads.emplace_back(hash);
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Reads each piece in full once for the hashes, then again in each round of Write. The plan has to
// be made from these same pieces.
RecoveryWriteResult WriteRecoveryFiles(const std::string& strFolder, const std::string& strBaseName,
                                       std::span<const std::string> pieceNames,
                                       const RecoveryPlan& plan, const RecoveryProgress& progress) {
    std::vector<RecoveryInput> inputs;
    std::vector<std::int64_t> sizes;
    for (const std::string& name : pieceNames) {
        File file;
        const std::string strPath = Join(strFolder, name);
        if (!file.Open(strPath, File::modeRead | File::shareDenyWrite)) {
            throw FileError(file.LastError(), strPath);
        }
        inputs.push_back({name, file.GetLength()});
        sizes.push_back(inputs.back().m_nSize);
    }
    RecoveryFeed feed(plan, inputs);
    FeedPieces(feed, FolderPieces(strFolder, pieceNames), sizes);
    return feed.Write(strFolder, strBaseName, progress);
}

}  // namespace vrn
