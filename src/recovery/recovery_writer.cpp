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

// One file of the set being written: where each of its recovery packets starts.
struct OutputFile {
    std::string m_strPath;
    FileIdentity m_identity;
    std::int64_t m_nFirstPacket = 0;
    std::uint32_t m_nFirstExponent = 0;
    std::uint32_t m_nSlices = 0;
};

// Takes away the files made so far unless the set was finished.
class CreatedFiles {
  public:
    ~CreatedFiles() {
        if (!m_bKeep) {
            for (const OutputFile& file : m_files) {
                RemoveIfSameFile(file.m_strPath, file.m_identity);
            }
        }
    }
    std::vector<OutputFile> m_files;
    bool m_bKeep = false;
};

// Opens a file of the set again, refusing anything else that has taken its name meanwhile.
File Reopen(const OutputFile& output) {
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

}  // namespace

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

void RecoveryFeed::FeedPiece(std::size_t nPiece, std::span<const std::byte> data) {
    const std::uint64_t nLeft =
        static_cast<std::uint64_t>(m_inputs.at(nPiece).m_nSize) - m_hashers[nPiece].Length();
    if (data.size() > nLeft) {
        throw std::logic_error("more bytes fed than the piece holds");
    }
    m_hashers[nPiece].Update(data);
}

void RecoveryFeed::Feed(std::span<const std::byte> data) {
    while (!data.empty()) {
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

RecoveryWriteResult RecoveryFeed::Write(const std::string& strFolder,
                                        const std::string& strBaseName,
                                        const RecoveryProgress& progress) {
    const std::uint64_t nSliceSize = m_plan.m_nSliceSize;
    // The files in the main packet's order, which numbers the input slices.
    struct Input {
        par2::FileDescription m_description;
        std::vector<par2::SliceCheck> m_slices;
        std::string m_strPath;
        std::uint32_t m_nFirstSlice = 0;
    };
    std::vector<Input> inputs;
    std::int64_t nInputBytes = 0;
    for (std::size_t n = 0; n < m_inputs.size(); ++n) {
        if (m_hashers[n].Length() != static_cast<std::uint64_t>(m_inputs[n].m_nSize)) {
            throw std::logic_error("fewer bytes fed than the pieces hold");
        }
        inputs.push_back({m_hashers[n].Description(m_inputs[n].m_strName),
                          m_hashers[n].TakeSlices(), Join(strFolder, m_inputs[n].m_strName), 0});
        nInputBytes += m_inputs[n].m_nSize;
    }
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
    const std::string mainBody = par2::MainBody(nSliceSize, ids);
    const par2::Id setId = par2::SetIdOf(mainBody);
    std::string description = par2::Packet(setId, par2::kTypeMain, mainBody);
    for (const Input& input : inputs) {
        description +=
            par2::Packet(setId, par2::kTypeFileDesc, par2::FileDescBody(input.m_description));
        description += par2::Packet(setId, par2::kTypeIfsc,
                                    par2::IfscBody(input.m_description.m_fileId, input.m_slices));
    }
    description += par2::Packet(setId, par2::kTypeCreator, par2::CreatorBody(CreatorText()));

    // Every file is made first, its recovery packets' room left zero for now.
    const std::int64_t nPacket = static_cast<std::int64_t>(par2::kHeaderSize + 4 + nSliceSize);
    CreatedFiles created;
    std::vector<std::string> names{strBaseName + ".par2"};
    for (const std::string& name : VolumeNames(strBaseName, m_plan.m_volumeSlices)) {
        names.push_back(name);
    }
    std::uint32_t nExponent = 0;
    for (std::size_t n = 0; n < names.size(); ++n) {
        OutputFile output;
        output.m_strPath = Join(strFolder, names[n]);
        output.m_nFirstPacket = static_cast<std::int64_t>(description.size());
        output.m_nFirstExponent = nExponent;
        output.m_nSlices = n == 0 ? 0 : m_plan.m_volumeSlices[n - 1];
        nExponent += output.m_nSlices;
        File file;
        if (!file.Open(output.m_strPath,
                       File::modeCreateNew | File::modeReadWrite | File::shareDenyWrite)) {
            throw FileError(file.LastError(), output.m_strPath);
        }
        output.m_identity = file.Identity();
        created.m_files.push_back(output);
        file.Write(Bytes(description));
        file.SetLength(output.m_nFirstPacket + nPacket * output.m_nSlices);
        file.Close();
    }

    const std::uint32_t nRecovery = m_plan.m_nRecoverySlices;
    const unsigned nThreads = ComputeThreads();
    const RoundShape shape = ShapeRounds(nRecovery, nSliceSize, 0, kRoundBudget);
    ParityRound round(nRecovery, shape.m_nLength, shape.m_nBatch, nThreads);
    std::vector<Md5> hashes(nRecovery);
    for (std::uint32_t e = 0; e < nRecovery; ++e) {
        par2::StartRecoverySliceMd5(hashes[e], setId, e);
    }
    const std::uint64_t nRounds = (nSliceSize + shape.m_nLength - 1) / shape.m_nLength;
    const std::int64_t nTotal = nInputBytes;
    std::int64_t nDone = 0;
    std::vector<std::uint16_t> coefficients(nRecovery);
    for (std::uint64_t r = 0; r < nRounds; ++r) {
        const std::uint64_t nOffset = r * shape.m_nLength;
        const std::size_t nLength = static_cast<std::size_t>(
            std::min<std::uint64_t>(shape.m_nLength, nSliceSize - nOffset));
        round.Start(nLength);
        for (const Input& input : inputs) {
            File file;
            if (!file.Open(input.m_strPath, File::modeRead | File::shareDenyWrite)) {
                throw FileError(file.LastError(), input.m_strPath);
            }
            for (std::uint32_t s = 0; s < input.m_slices.size(); ++s) {
                const std::span<std::byte> buffer = round.NextInput();
                const std::int64_t nAt = static_cast<std::int64_t>(s * nSliceSize + nOffset);
                if (nAt < static_cast<std::int64_t>(input.m_description.m_nLength)) {
                    file.ReadAt(buffer, nAt);
                }
                for (std::uint32_t e = 0; e < nRecovery; ++e) {
                    coefficients[e] = gf16::Coefficient(input.m_nFirstSlice + s, e);
                }
                round.Commit(coefficients);
            }
            nDone += static_cast<std::int64_t>(input.m_description.m_nLength) /
                     static_cast<std::int64_t>(nRounds);
            if (progress && !progress(std::min(nDone, nTotal), nTotal)) {
                return {true, {}};
            }
        }
        round.Drain();
        for (std::size_t v = 1; v < created.m_files.size(); ++v) {
            const OutputFile& output = created.m_files[v];
            File file = Reopen(output);
            for (std::uint32_t k = 0; k < output.m_nSlices; ++k) {
                const std::uint32_t e = output.m_nFirstExponent + k;
                const std::span<const std::byte> data = round.Output(e);
                hashes[e].Update(data);
                file.Seek(output.m_nFirstPacket + nPacket * k +
                          static_cast<std::int64_t>(par2::kHeaderSize + 4 + nOffset));
                file.Write(data);
            }
            file.Close();
        }
    }
    for (std::size_t v = 1; v < created.m_files.size(); ++v) {
        const OutputFile& output = created.m_files[v];
        File file = Reopen(output);
        for (std::uint32_t k = 0; k < output.m_nSlices; ++k) {
            const std::uint32_t e = output.m_nFirstExponent + k;
            std::string header = par2::RecoverySliceHeader(setId, nSliceSize, hashes[e].Digest());
            par2::PutLe(header, e, 4);
            file.Seek(output.m_nFirstPacket + nPacket * k);
            file.Write(Bytes(header));
        }
        file.Flush();
        file.Close();
    }
    {
        File index = Reopen(created.m_files.front());
        index.Flush();
        index.Close();
    }
    if (progress && !progress(nTotal, nTotal)) {
        return {true, {}};
    }
    created.m_bKeep = true;
    RecoveryWriteResult result;
    for (const OutputFile& output : created.m_files) {
        result.m_files.push_back(output.m_strPath);
    }
    return result;
}

RecoveryWriteResult WriteRecoveryFiles(const std::string& strFolder, const std::string& strBaseName,
                                       std::span<const std::string> pieceNames,
                                       const RecoveryPlan& plan, const RecoveryProgress& progress) {
    std::vector<RecoveryInput> inputs;
    for (const std::string& name : pieceNames) {
        File file;
        const std::string strPath = Join(strFolder, name);
        if (!file.Open(strPath, File::modeRead | File::shareDenyWrite)) {
            throw FileError(file.LastError(), strPath);
        }
        inputs.push_back({name, file.GetLength()});
    }
    RecoveryFeed feed(plan, inputs);
    // The pieces are hashed side by side, one file to a thread; the first failure is passed on.
    std::atomic<std::size_t> nNext{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto hash = [&] {
        std::vector<std::byte> buffer(kHashChunk);
        for (std::size_t n = nNext++; n < inputs.size(); n = nNext++) {
            try {
                File file;
                const std::string strPath = Join(strFolder, inputs[n].m_strName);
                if (!file.Open(strPath, File::modeRead | File::shareDenyWrite)) {
                    throw FileError(file.LastError(), strPath);
                }
                file.AdviseSequential();
                std::size_t nRead = 0;
                std::int64_t nTotal = 0;
                while (nTotal < inputs[n].m_nSize && (nRead = file.Read(buffer)) > 0) {
                    const std::size_t nUse = static_cast<std::size_t>(std::min<std::int64_t>(
                        static_cast<std::int64_t>(nRead), inputs[n].m_nSize - nTotal));
                    feed.FeedPiece(n, std::span(buffer).first(nUse));
                    nTotal += static_cast<std::int64_t>(nUse);
                }
            } catch (...) {
                const std::lock_guard lock(failureLock);
                failure = failure ? failure : std::current_exception();
                nNext = inputs.size();
            }
        }
    };
    {
        std::vector<std::jthread> threads;
        const unsigned nThreads = std::min<unsigned>(std::min(ComputeThreads(), kMostHashThreads),
                                                     static_cast<unsigned>(inputs.size()));
        for (unsigned n = 0; n < nThreads; ++n) {
            threads.emplace_back(hash);
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return feed.Write(strFolder, strBaseName, progress);
}

}  // namespace vrn
