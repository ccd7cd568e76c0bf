/*
 * Rebuilds the missing and damaged pieces of a PAR2 set by solving a linear system over GF(2^16).
 * The check names the lost slices, as many recovery slices are chosen, and the matrix that ties
 * the two together is inverted. Then, over one byte range of every slice at a time, the surviving
 * slices are cancelled out of the chosen recovery slices, and the inverse turns what remains into
 * the lost bytes. The results go into temporary files, which must all match their MD5 before the
 * first one is renamed to a piece's name.
 */
#include "recovery/repair.h"

#include <algorithm>
#include <random>

#include "platform/file_error.h"
#include "platform/rename_file.h"
#include "recovery/gf16.h"
#include "recovery/parity_round.h"
#include "recovery/slice_hashes.h"

namespace vrn {

namespace {

// An empty folder gives the bare name, since a leading "/" would move the path to the root.
std::string Join(const std::string& strFolder, const std::string& strName) {
    return strFolder.empty() ? strName : strFolder + "/" + strName;
}

// A piece being rebuilt under a temporary name beside it.
struct Rebuild {
    // Indexes both the check's pieces and the set's file IDs, which are read in step.
    std::size_t m_nPiece = 0;
    // Empty once the file has been renamed in, which tells the destructor to leave it alone.
    std::string m_strTemp;
    File m_file;
    // Taken right after creation, so that the cleanup removes the name only while it still belongs
    // to this file.
    FileIdentity m_identity;
};

// Takes the temporary files away unless they were renamed in.
struct TempFiles {
    std::vector<Rebuild> m_files;
    // Runs on each way out of Repair, by return or by exception, so the early returns need no
    // cleanup of their own.
    ~TempFiles() {
        for (Rebuild& rebuild : m_files) {
            if (!rebuild.m_strTemp.empty()) {
                rebuild.m_file.Abort();
                RemoveIfSameFile(rebuild.m_strTemp, rebuild.m_identity);
            }
        }
    }
};

// Goes on after short reads until the buffer is full or the file ends. At the end of the file the
// rest of the buffer stays as it was, and the count returned is smaller than the buffer.
std::size_t ReadAll(const File& file, std::span<std::byte> buffer, std::int64_t nAt) {
    std::size_t nDone = 0;
    while (nDone < buffer.size()) {
        const std::size_t nRead =
            file.ReadAt(buffer.subspan(nDone), nAt + static_cast<std::int64_t>(nDone));
        if (nRead == 0) {
            break;
        }
        nDone += nRead;
    }
    return nDone;
}

}  // namespace

// Gauss-Jordan elimination: every row step done to the matrix is done to an identity matrix too,
// which has become the inverse by the time the first is the identity. The matrix is taken by value
// because the work destroys it. For k = 2 and rows {0,1},{1,0}, column 0 finds its pivot in row 1,
// the swap makes the matrix the identity, and the same swap leaves {0,1},{1,0} as the inverse.
std::optional<std::vector<std::uint16_t>> InvertMatrix(std::vector<std::uint16_t> a,
                                                       std::size_t k) {
    std::vector<std::uint16_t> inv(k * k, 0);
    for (std::size_t n = 0; n < k; ++n) {
        inv[n * k + n] = 1;
    }
    for (std::size_t col = 0; col < k; ++col) {
        std::size_t pivot = col;
        // The search starts at the diagonal, as the rows above already serve earlier columns. The
        // first nonzero entry will do: field arithmetic is exact, so a larger pivot gains nothing.
        while (pivot < k && a[pivot * k + col] == 0) {
            ++pivot;
        }
        // No row is left that can supply this column, so the matrix is singular.
        if (pivot == k) {
            return std::nullopt;
        }
        if (pivot != col) {
            std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(pivot * k),
                             a.begin() + static_cast<std::ptrdiff_t>(pivot * k + k),
                             a.begin() + static_cast<std::ptrdiff_t>(col * k));
            std::swap_ranges(inv.begin() + static_cast<std::ptrdiff_t>(pivot * k),
                             inv.begin() + static_cast<std::ptrdiff_t>(pivot * k + k),
                             inv.begin() + static_cast<std::ptrdiff_t>(col * k));
        }
        // Worked out before the loop, which overwrites the pivot with 1 on its way through the
        // row.
        const std::uint16_t scale = gf16::Inverse(a[col * k + col]);
        for (std::size_t c = 0; c < k; ++c) {
            a[col * k + c] = gf16::Mul(a[col * k + c], scale);
            inv[col * k + c] = gf16::Mul(inv[col * k + c], scale);
        }
        for (std::size_t row = 0; row < k; ++row) {
            // A copy is needed, since the inner loop sets this very entry to zero when c reaches
            // col and the later columns still need the factor.
            const std::uint16_t factor = a[row * k + col];
            // The pivot row must be left out, or it would cancel itself to zeros.
            if (row == col || factor == 0) {
                continue;
            }
            for (std::size_t c = 0; c < k; ++c) {
                // Addition and subtraction are both XOR in this field, so this subtracts the
                // scaled pivot row.
                a[row * k + c] ^= gf16::Mul(factor, a[col * k + c]);
                inv[row * k + c] ^= gf16::Mul(factor, inv[col * k + c]);
            }
        }
    }
    return inv;
}

RepairResult Repair(const std::string& strFolder, const std::string& strBaseName,
                    const RecoveryProgress& progress) {
    RepairResult result;
    LoadedSet loaded = LoadAndCheck(strFolder, strBaseName, progress);
    result.m_check = loaded.m_check;
    const RecoveryCheck& check = loaded.m_check;
    if (check.m_fault == CheckFault::Stopped) {
        result.m_outcome = RepairOutcome::Stopped;
        return result;
    }
    // The outcome keeps its default, Failed; the reason is in m_check.
    if (check.m_fault != CheckFault::None) {
        return result;
    }
    if (check.IsWhole()) {
        result.m_outcome = RepairOutcome::AlreadyWhole;
        return result;
    }
    if (!check.CanRepair()) {
        result.m_outcome = RepairOutcome::NotEnough;
        return result;
    }
    const par2::SetPackets& set = loaded.m_set;
    const std::uint64_t nSliceSize = set.m_nSliceSize;

    // The input slices by number: which are lost, and where the others are read.
    std::vector<std::uint32_t> lost;
    // firstSlice[n] is the count of slices in the pieces before n, which makes slice numbers run
    // on across the set. With pieces of 4 and 3 slices it holds 0 and 4, and bad block 1 of the
    // second piece is lost slice 5.
    std::vector<std::uint32_t> firstSlice;
    std::uint32_t nSlices = 0;
    for (const PieceCheck& piece : check.m_pieces) {
        firstSlice.push_back(nSlices);
        for (const std::uint32_t n : piece.m_badSlices) {
            lost.push_back(nSlices + n);
        }
        nSlices += piece.m_nSlices;
    }
    const std::size_t k = lost.size();
    std::vector<std::uint32_t> exponents;
    for (const auto& entry : set.m_recovery) {
        exponents.push_back(entry.first);
    }
    // The format's matrix is not always invertible: other choices of recovery slices are tried.
    std::vector<std::uint32_t> chosen(exponents.begin(),
                                      exponents.begin() + static_cast<std::ptrdiff_t>(k));
    std::optional<std::vector<std::uint16_t>> inverse;
    // The fixed seed makes a repeated repair go through the same choices in the same order.
    std::mt19937 random(1);
    // k is 0 when a piece is not whole though none of its blocks is listed as bad. No system is
    // needed then, and the inverse stays unset and unread.
    for (int nTry = 0; nTry < 64 && k > 0; ++nTry) {
        std::vector<std::uint16_t> matrix(k * k);
        for (std::size_t j = 0; j < k; ++j) {
            for (std::size_t m = 0; m < k; ++m) {
                // Row j belongs to chosen recovery slice j, column m to lost slice m; the
                // transposing further down depends on this layout.
                matrix[j * k + m] = gf16::Coefficient(lost[m], chosen[j]);
            }
        }
        inverse = InvertMatrix(std::move(matrix), k);
        // With exactly k recovery slices a shuffle could only reorder the rows, and a singular
        // matrix stays singular, so trying again is pointless.
        if (inverse || exponents.size() == k) {
            break;
        }
        std::shuffle(exponents.begin(), exponents.end(), random);
        chosen.assign(exponents.begin(), exponents.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (k > 0 && !inverse) {
        result.m_outcome = RepairOutcome::Unsolvable;
        return result;
    }

    // The pieces to rebuild, each as a new file; the good blocks of a damaged one are kept.
    TempFiles temps;
    // The index into temps.m_files for each piece, or -1 for a whole piece, which gets no
    // temporary file.
    std::vector<std::int64_t> tempOf(check.m_pieces.size(), -1);
    for (std::size_t n = 0; n < check.m_pieces.size(); ++n) {
        const PieceCheck& piece = check.m_pieces[n];
        if (piece.m_state == PieceState::Whole) {
            continue;
        }
        Rebuild rebuild;
        rebuild.m_nPiece = n;
        // A name that is taken moves on to the next number, from .repair0 up to .repair100; any
        // other error ends the search at once. Creating only new files keeps whatever already has
        // such a name.
        for (int nTry = 0;; ++nTry) {
            rebuild.m_strTemp =
                Join(strFolder, "." + piece.m_strName + ".repair" + std::to_string(nTry));
            if (rebuild.m_file.Open(rebuild.m_strTemp, File::modeCreateNew | File::modeReadWrite |
                                                           File::shareExclusive)) {
                break;
            }
            if (rebuild.m_file.LastError() != EEXIST || nTry == 100) {
                throw FileError(rebuild.m_file.LastError(), rebuild.m_strTemp);
            }
        }
        rebuild.m_identity = rebuild.m_file.Identity();
        const par2::FileDescription& description = set.m_files.at(set.m_fileIds[n]);
        // The full length is set first, as the rounds write ranges of blocks all over the file,
        // not from front to back.
        rebuild.m_file.SetLength(static_cast<std::int64_t>(description.m_nLength));
        tempOf[n] = static_cast<std::int64_t>(temps.m_files.size());
        temps.m_files.push_back(std::move(rebuild));
    }

    // Kept in the order of m_recoveryFiles, because m_nSource of a recovery slice is used as an
    // index here.
    std::vector<File> sources(check.m_recoveryFiles.size());
    for (std::size_t n = 0; n < sources.size(); ++n) {
        if (!sources[n].Open(check.m_recoveryFiles[n], File::modeRead | File::shareDenyNone)) {
            throw FileError(sources[n].LastError(), check.m_recoveryFiles[n]);
        }
    }
    const unsigned nThreads = ComputeThreads();
    // Less than a split's rounds take: the check before and the rebuilt pieces' hashing after
    // hold memory of their own, and the repair as a whole stays within 64 MiB.
    constexpr std::size_t kRepairRoundBudget = 40 << 20;
    const RoundShape shape = ShapeRounds(k, nSliceSize, k, kRepairRoundBudget);
    ParityRound round(k, shape.m_nLength, shape.m_nBatch, nThreads);
    // One buffer for each lost slice, used again in every round.
    std::vector<AlignedBytes> solved;
    for (std::size_t m = 0; m < k; ++m) {
        solved.emplace_back(shape.m_nLength);
    }
    std::vector<std::uint16_t> solveCoefficients(k * k);
    for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t m = 0; m < k; ++m) {
            // The inverse has a row for each lost slice, while the multiplication takes its
            // coefficients input by input, so the matrix is transposed. For k = 2, {a,b,c,d}
            // becomes {a,c,b,d}.
            solveCoefficients[j * k + m] = (*inverse)[m * k + j];
        }
    }
    // Rounded up so that a remainder gets its own round: a slice of 1000 bytes at 400 a round
    // takes 3, the last over 200 bytes.
    const std::uint64_t nRounds = (nSliceSize + shape.m_nLength - 1) / shape.m_nLength;
    std::vector<std::uint16_t> coefficients(k);
    // Progress is counted in slices per round, not in bytes: 3 rounds over 100 slices make 300.
    const std::int64_t nTotal = static_cast<std::int64_t>(nRounds * nSlices);
    std::int64_t nDone = 0;
    for (std::uint64_t r = 0; r < nRounds && !temps.m_files.empty(); ++r) {
        const std::uint64_t nOffset = r * shape.m_nLength;
        const std::size_t nLength = static_cast<std::size_t>(
            std::min<std::uint64_t>(shape.m_nLength, nSliceSize - nOffset));
        round.Start(nLength);
        // Each chosen recovery slice itself, then every slice still at hand times its
        // coefficient: what is left is the lost slices' share.
        for (std::size_t j = 0; j < k; ++j) {
            const par2::RecoverySliceLocation& where = set.m_recovery.at(chosen[j]);
            const std::span<std::byte> buffer = round.NextInput();
            ReadAll(sources[where.m_nSource], buffer,
                    where.m_nDataOffset + static_cast<std::int64_t>(nOffset));
            std::fill(coefficients.begin(), coefficients.end(), std::uint16_t{0});
            // A single 1 in place j adds this recovery slice to output j and to no other.
            coefficients[j] = 1;
            round.Commit(coefficients);
        }
        for (std::size_t n = 0; n < check.m_pieces.size(); ++n) {
            const PieceCheck& piece = check.m_pieces[n];
            if (piece.m_state == PieceState::Missing) {
                continue;
            }
            const par2::FileDescription& description = set.m_files.at(set.m_fileIds[n]);
            File file;
            const std::string strPath = Join(strFolder, piece.m_strName);
            // Opened anew in each round, so that one piece is open at a time however many there
            // are.
            if (!file.Open(strPath, File::modeRead | File::shareDenyWrite)) {
                throw FileError(file.LastError(), strPath);
            }
            for (std::uint32_t s = 0; s < piece.m_nSlices; ++s) {
                // The binary search needs m_badSlices in ascending order.
                if (std::binary_search(piece.m_badSlices.begin(), piece.m_badSlices.end(), s)) {
                    continue;
                }
                const std::span<std::byte> buffer = round.NextInput();
                const std::uint64_t nAt = s * nSliceSize + nOffset;
                // A short last slice counts as padded with zeros, so only bytes inside the file
                // are read. For 2500 bytes in slices of 1000, block 2 at offset 400 starts at
                // 2400, and 100 bytes are left to read.
                if (nAt < description.m_nLength) {
                    const std::size_t nWant = static_cast<std::size_t>(
                        std::min<std::uint64_t>(nLength, description.m_nLength - nAt));
                    ReadAll(file, buffer.first(nWant), static_cast<std::int64_t>(nAt));
                }
                for (std::size_t j = 0; j < k; ++j) {
                    // A surviving slice is part of every recovery slice, so it needs a coefficient
                    // for each output. Adding it a second time by XOR cancels it there.
                    coefficients[j] = gf16::Coefficient(firstSlice[n] + s, chosen[j]);
                }
                round.Commit(coefficients);
                // The good blocks of a damaged piece go over as they are.
                if (tempOf[n] >= 0 && nAt < description.m_nLength) {
                    File& out = temps.m_files[static_cast<std::size_t>(tempOf[n])].m_file;
                    out.Seek(static_cast<std::int64_t>(nAt));
                    out.Write(buffer.first(static_cast<std::size_t>(
                        std::min<std::uint64_t>(nLength, description.m_nLength - nAt))));
                }
            }
            nDone += piece.m_nSlices;
            // Asked after each piece in each round. A stop here comes before any rename, so the
            // pieces are as they were.
            if (progress && !progress(nDone, nTotal)) {
                result.m_outcome = RepairOutcome::Stopped;
                return result;
            }
        }
        // The outputs are complete only when the queued inputs have all been added in.
        round.Drain();
        std::vector<const std::byte*> inputs;
        std::vector<std::byte*> outputs;
        for (std::size_t m = 0; m < k; ++m) {
            inputs.push_back(round.Output(m).data());
            // The multiplication adds to what its outputs hold, so the last round's bytes must be
            // cleared.
            std::fill_n(solved[m].data(), nLength, std::byte{0});
            outputs.push_back(solved[m].data());
        }
        MultiplyAccumulate(inputs, solveCoefficients, outputs, nLength, nThreads);
        for (std::size_t m = 0; m < k; ++m) {
            // Lost slice m: which piece, which block of it.
            const auto it = std::upper_bound(firstSlice.begin(), firstSlice.end(), lost[m]);
            // Steps back from the first piece that starts beyond the slice. With starts 0 and 4,
            // slice 5 gives piece 1, block 1. A piece without slices shares its start with the
            // next one, and the upper bound passes over it to the piece that owns the slice.
            const auto n = static_cast<std::size_t>(it - firstSlice.begin() - 1);
            const std::uint64_t nAt = (lost[m] - firstSlice[n]) * nSliceSize + nOffset;
            const std::uint64_t nLength2 = set.m_files.at(set.m_fileIds[n]).m_nLength;
            // This range lies wholly in the zero padding behind the file's end, so there is
            // nothing to write.
            if (nAt >= nLength2) {
                continue;
            }
            File& out = temps.m_files[static_cast<std::size_t>(tempOf[n])].m_file;
            out.Seek(static_cast<std::int64_t>(nAt));
            out.Write(std::span(solved[m].data(), static_cast<std::size_t>(std::min<std::uint64_t>(
                                                      nLength, nLength2 - nAt))));
        }
    }

    // A rebuilt piece must hash as the set says before it takes the name; a damaged piece is
    // replaced only while its name still names the file that was checked.
    for (Rebuild& rebuild : temps.m_files) {
        const par2::FileDescription& description = set.m_files.at(set.m_fileIds[rebuild.m_nPiece]);
        Md5 md5;
        std::vector<std::byte> buffer(4 << 20);
        for (std::int64_t nAt = 0;;) {
            const std::size_t nRead = rebuild.m_file.ReadAt(buffer, nAt);
            if (nRead == 0) {
                break;
            }
            md5.Update(std::span(buffer).first(nRead));
            nAt += static_cast<std::int64_t>(nRead);
        }
        // The outcome is still Failed, and no piece has been replaced: the renames wait in a loop
        // of their own until every rebuilt file has passed.
        if (md5.Digest() != description.m_md5) {
            return result;
        }
        rebuild.m_file.Flush();
        rebuild.m_file.Close();
    }
    for (Rebuild& rebuild : temps.m_files) {
        const PieceCheck& piece = check.m_pieces[rebuild.m_nPiece];
        const std::string strPath = Join(strFolder, piece.m_strName);
        // A missing piece is renamed in without leave to replace, as nothing is expected under its
        // name.
        const bool bReplace = piece.m_state == PieceState::Damaged;
        if (bReplace && IdentityOf(strPath) != piece.m_identity) {
            throw FileError(EEXIST, strPath);
        }
        RenameFile(rebuild.m_strTemp, strPath, bReplace);
        // Cleared only after the rename has succeeded; if that throws, the name is still set and
        // the temporary file is removed.
        rebuild.m_strTemp.clear();
        result.m_rebuilt.push_back(piece.m_strName);
    }
    result.m_outcome = RepairOutcome::Repaired;
    return result;
}

RepairResult Repair(const std::string& strPar2Path, const RecoveryProgress& progress) {
    const auto [strFolder, strBaseName] = SplitPar2Path(strPar2Path);
    return Repair(strFolder, strBaseName, progress);
}

}  // namespace vrn
