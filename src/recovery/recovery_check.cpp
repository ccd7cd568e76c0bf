/*
 * Finds the PAR2 files of a set in a folder, gathers their packets and compares the pieces on disk
 * with the slice hashes to learn which slices are lost. LoadAndCheck goes through these stages in
 * order, and a fault in one ends it with what was found so far. The pieces are checked on several
 * threads, which share a counter, a stop flag and the progress sum. CheckWithRecovery runs the
 * same and keeps only the verdict.
 */
#include "recovery/recovery_check.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

#include "platform/file_error.h"
#include "recovery/parity_round.h"
#include "recovery/slice_hashes.h"

namespace vrn {

namespace {

std::string Join(const std::string& strFolder, const std::string& strName) {
    return strFolder.empty() ? strName : strFolder + "/" + strName;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// NAME.par2 itself or NAME.volX+Y.par2.
bool IsFileOfSet(const std::string& strName, const std::string& strBaseName) {
    if (strName == strBaseName + ".par2") {
        return true;
    }
    // Only the end of the name is matched by the pattern; the base name is compared as plain text,
    // so signs such as + or . in it have no special meaning. For "a.bin", "a.bin.vol003+4.par2"
    // belongs to the set and "a.bin.old.par2" does not.
    static const std::regex volume(R"(\.vol[0-9]+\+[0-9]+\.par2)");
    return strName.size() > strBaseName.size() &&
           strName.compare(0, strBaseName.size(), strBaseName) == 0 &&
           std::regex_match(strName.substr(strBaseName.size()), volume);
}

// Checks one piece slice by slice against its description.
PieceCheck CheckPiece(const std::string& strFolder, const par2::FileDescription& description,
                      const std::vector<par2::SliceCheck>& checks, std::uint64_t nSliceSize) {
    PieceCheck piece;
    piece.m_strName = description.m_strName;
    piece.m_nSlices = static_cast<std::uint32_t>(checks.size());
    const std::string strPath = Join(strFolder, description.m_strName);
    File file;
    if (!file.Open(strPath, File::modeRead | File::shareDenyWrite)) {
        piece.m_state = PieceState::Missing;
        // A missing piece lists all its slices as bad, so the total of lost slices needs no
        // special case for it.
        for (std::uint32_t n = 0; n < checks.size(); ++n) {
            piece.m_badSlices.push_back(n);
        }
        // Opening can also fail on something that is there, such as a file without read
        // permission; its identity is still noted.
        if (SomethingAt(strPath)) {
            piece.m_identity = IdentityOf(strPath);
        }
        return piece;
    }
    // Taken from the open file, so it belongs to the very file whose bytes are checked, even if
    // the path is replaced meanwhile.
    piece.m_identity = file.Identity();
    file.AdviseSequential();
    const std::int64_t nLength = file.GetLength();
    Md5 whole;
    // One whole slice in memory for each thread, which is why LoadAndCheck limits the threads by
    // slice size.
    std::vector<std::byte> buffer(static_cast<std::size_t>(nSliceSize));
    for (std::uint32_t n = 0; n < checks.size(); ++n) {
        const std::int64_t nAt = static_cast<std::int64_t>(n * nSliceSize);
        // 10 bytes in slices of 4 are read as 4, 4 and 2. CheckSet has matched the number of
        // checks to the length, so the subtraction cannot go below 0.
        const std::size_t nWant = static_cast<std::size_t>(
            std::min<std::uint64_t>(nSliceSize, description.m_nLength - n * nSliceSize));
        std::size_t nRead = 0;
        try {
            while (nRead < nWant) {
                const std::size_t nGot =
                    file.ReadAt(std::span(buffer).subspan(nRead, nWant - nRead),
                                nAt + static_cast<std::int64_t>(nRead));
                if (nGot == 0) {
                    break;
                }
                nRead += nGot;
            }
        } catch (const FileError&) {
            nRead = 0;  // an unreadable block is a damaged one
        }
        const std::span<const std::byte> data = std::span(buffer).first(nRead);
        // After a short or failed read this digest no longer fits, but that slice is already
        // listed as bad, so the state comes out the same.
        whole.Update(data);
        // The slice size goes along because PAR2 hashes a short last slice as if it were filled up
        // with zeros.
        if (nRead < nWant || CheckOfSlice(data, nSliceSize) != checks[n]) {
            piece.m_badSlices.push_back(n);
        }
    }
    // Bytes added at the end show in no slice and not in the digest, which covers the described
    // length only. Such a piece is Damaged without a bad slice.
    const bool bSameLength = static_cast<std::uint64_t>(nLength) == description.m_nLength;
    if (!piece.m_badSlices.empty() || !bSameLength || whole.Digest() != description.m_md5) {
        piece.m_state = PieceState::Damaged;
    }
    return piece;
}

}  // namespace

// "/a/x.bin.vol03+4.par2" gives "/a" and "x.bin", "/x.par2" gives "/" and "x", and "x.par2" gives
// an empty folder and "x". A name without .par2 at its end stays as it is.
std::pair<std::string, std::string> SplitPar2Path(const std::string& strPar2Path) {
    const std::size_t nSlash = strPar2Path.rfind('/');
    std::string strFolder = nSlash == std::string::npos ? "" : strPar2Path.substr(0, nSlash);
    if (nSlash == 0) {
        strFolder = "/";
    }
    std::string strName =
        nSlash == std::string::npos ? strPar2Path : strPar2Path.substr(nSlash + 1);
    if (EndsWith(strName, ".par2")) {
        strName.resize(strName.size() - 5);
        static const std::regex volume(R"((.*)\.vol[0-9]+\+[0-9]+)");
        std::smatch match;
        if (std::regex_match(strName, match, volume)) {
            // match points into strName, so it must not be used after this.
            strName = match[1];
        }
    }
    return {strFolder, strName};
}

LoadedSet LoadAndCheck(const std::string& strFolder, const std::string& strBaseName,
                       const RecoveryProgress& progress) {
    LoadedSet loaded;
    loaded.m_strFolder = strFolder;
    RecoveryCheck& check = loaded.m_check;
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be read gives no names instead of an exception,
    // and the check ends with NoRecoveryFile.
    for (std::filesystem::directory_iterator entry(strFolder.empty() ? "." : strFolder, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string strName = entry->path().filename().string();
        if (IsFileOfSet(strName, strBaseName)) {
            names.push_back(strName);
        }
    }
    // Directories are listed in no fixed order; sorted names give the files the same indices on
    // each run.
    std::sort(names.begin(), names.end());
    par2::PacketCollector collector;
    for (const std::string& name : names) {
        File file;
        const std::string strPath = Join(strFolder, name);
        // A file that cannot be opened is left out and takes up no index.
        if (!file.Open(strPath, File::modeRead | File::shareDenyNone)) {
            continue;
        }
        const par2::ByteSource source{file.GetLength(),
                                      [&file](std::span<std::byte> buffer, std::int64_t nOffset) {
                                          return file.ReadAt(buffer, nOffset);
                                      }};
        try {
            // The index is the place that the path gets in m_recoveryFiles just below. The path is
            // added even after a failed read, since slices already recorded refer to it.
            collector.Read(source, check.m_recoveryFiles.size());
        } catch (const FileError&) {
            // What could be read of a failing file counts; the rest is lost.
        }
        check.m_recoveryFiles.push_back(strPath);
    }
    if (check.m_recoveryFiles.empty()) {
        check.m_fault = CheckFault::NoRecoveryFile;
        return loaded;
    }
    auto set = collector.TheSet();
    if (!set) {
        check.m_fault = CheckFault::NoSet;
        return loaded;
    }
    loaded.m_setId = set->first;
    loaded.m_set = std::move(set->second);
    const par2::SetPackets& packets = loaded.m_set;
    check.m_setFault = par2::CheckSet(packets);
    // From here on the at() lookups by file ID find their entries, because CheckSet has seen them
    // all.
    if (check.m_setFault != par2::SetFault::None) {
        check.m_fault = CheckFault::BadSet;
        return loaded;
    }
    check.m_strCreator = packets.m_strCreator;
    check.m_nRecoverySlices = static_cast<std::uint32_t>(packets.m_recovery.size());

    // The pieces are checked side by side, one to a thread.
    check.m_pieces.resize(packets.m_fileIds.size());
    std::int64_t nTotal = 0;
    for (const par2::Id& id : packets.m_fileIds) {
        nTotal += static_cast<std::int64_t>(packets.m_files.at(id).m_nLength);
    }
    // Hands out each piece number once. A thread writes only the entry of its own number in a
    // vector that is no longer resized, so the results need no lock.
    std::atomic<std::size_t> nNext{0};
    std::atomic<bool> bStop{false};
    std::mutex lock;
    std::int64_t nDone = 0;
    const auto work = [&] {
        // The flag is looked at between pieces, so after a stop the pieces being read are still
        // finished.
        for (std::size_t n = nNext++; n < check.m_pieces.size() && !bStop; n = nNext++) {
            const par2::Id& id = packets.m_fileIds[n];
            const par2::FileDescription& description = packets.m_files.at(id);
            check.m_pieces[n] = CheckPiece(strFolder, description, packets.m_sliceChecks.at(id),
                                           packets.m_nSliceSize);
            // Keeps the sum right and the progress calls one at a time, though they come from the
            // worker threads.
            const std::lock_guard guard(lock);
            nDone += static_cast<std::int64_t>(description.m_nLength);
            if (progress && !progress(nDone, nTotal)) {
                bStop = true;
            }
        }
    };
    {
        // The closing brace of this block joins the threads, so the results are complete when they
        // are read below.
        std::vector<std::jthread> threads;
        // Each thread holds one block: large blocks take fewer threads, so that the check stays
        // within its memory on a machine of many cores.
        constexpr std::uint64_t kBlocksBudget = std::uint64_t{32} << 20;
        // Slices of 1 MiB allow 32 threads and slices of 8 MiB allow 4; above 32 MiB the quotient
        // is 0 and is raised to 1.
        const auto nByMemory = static_cast<std::size_t>(std::max<std::uint64_t>(
            1, kBlocksBudget / std::max<std::uint64_t>(1, packets.m_nSliceSize)));
        const auto nThreads = std::min(
            {static_cast<std::size_t>(ComputeThreads()), check.m_pieces.size(), nByMemory});
        for (std::size_t n = 0; n < nThreads; ++n) {
            threads.emplace_back(work);
        }
    }
    // Pieces that were not reached still hold their default values, so the lost slices are not
    // counted.
    if (bStop) {
        check.m_fault = CheckFault::Stopped;
        return loaded;
    }
    // Counts slices of missing and damaged pieces alike. Each needs one recovery slice to be
    // rebuilt, so this is the number to hold against m_nRecoverySlices.
    for (const PieceCheck& piece : check.m_pieces) {
        check.m_nMissingSlices += static_cast<std::uint32_t>(piece.m_badSlices.size());
    }
    return loaded;
}

RecoveryCheck CheckWithRecovery(const std::string& strFolder, const std::string& strBaseName,
                                const RecoveryProgress& progress) {
    return LoadAndCheck(strFolder, strBaseName, progress).m_check;
}

// Any file of the set will do as the path, as a volume's name leads to the same base name.
RecoveryCheck CheckWithRecovery(const std::string& strPar2Path, const RecoveryProgress& progress) {
    const auto [strFolder, strBaseName] = SplitPar2Path(strPar2Path);
    return CheckWithRecovery(strFolder, strBaseName, progress);
}

}  // namespace vrn
