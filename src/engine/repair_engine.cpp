/*
 * Finds the PAR2 recovery files beside a split's pieces, decides which set covers a given file,
 * and runs the repair of that set. The repair of a single file first works out a folder and a set
 * name, from the file's own name, its content or the descriptions inside the recovery files, then
 * hands both to the repair by folder and name. That one calls Repair and turns its result into a
 * verdict. Nothing is kept between calls: the folder is listed and the recovery files are read
 * anew each time.
 */
#include "engine/repair_engine.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "engine/engine_messages.h"
#include "merge/merge_batch_reader.h"
#include "pieces/path_parts.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "recovery/par2_reader.h"
#include "recovery/recovery_check.h"

namespace vrn {

namespace {

// Both extensions are compared byte for byte, so a name ending in ".PAR2" does not count as a
// recovery file.
constexpr std::string_view kPar2Extension = ".par2";
constexpr std::string_view kListExtension = ".sha256";

// The recovery files' folder entries (names ending in ".par2"), sorted.
std::vector<std::string> Par2Names(const std::string& strFolder) {
    // An empty folder means the current one, as a path without a folder part gives. Errors go into
    // the error code instead of being thrown: a folder that cannot be listed gives no names, and a
    // listing that breaks off keeps those found so far.
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(strFolder.empty() ? "." : strFolder, error), end;
         !error && entry != end; entry.increment(error)) {
        std::string strName = entry->path().filename().string();
        if (strName.ends_with(kPar2Extension)) {
            names.push_back(std::move(strName));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The files a set's recovery files describe, by name, read from its index file, or from its
// volumes when there is none; no piece is read.
std::map<std::string, par2::FileDescription> FilesInSet(const std::string& strFolder,
                                                        const std::string& strBaseName) {
    std::vector<std::string> files;
    for (const std::string& strName : Par2Names(strFolder)) {
        if (SplitPar2Path(strName).second == strBaseName) {
            files.push_back(strName);
        }
    }
    const std::string strIndex = strBaseName + std::string(kPar2Extension);
    if (std::find(files.begin(), files.end(), strIndex) != files.end()) {
        files = {strIndex};
    }
    // One collector takes in the files one after the other, so packets spread over several volumes
    // add up to one set.
    par2::PacketCollector collector;
    for (std::size_t n = 0; n < files.size(); ++n) {
        File file;
        // A file that cannot be opened or read is passed over, and the next one is still tried.
        if (!file.Open(JoinPath(strFolder, files[n]), File::modeRead | File::shareDenyNone)) {
            continue;
        }
        const par2::ByteSource source{file.GetLength(),
                                      [&file](std::span<std::byte> buffer, std::int64_t nOffset) {
                                          return file.ReadAt(buffer, nOffset);
                                      }};
        try {
            collector.Read(source, n);
        } catch (const FileError&) {
        }
    }
    std::map<std::string, par2::FileDescription> described;
    if (const auto set = collector.TheSet()) {
        for (const auto& [id, description] : set->second.m_files) {
            // Should two descriptions carry the same name, emplace keeps the first in the order of
            // the set's ids.
            described.emplace(description.m_strName, description);
        }
    }
    return described;
}

// The split file's name that the given file tells, as a merge or verify reads it; empty when it
// tells none.
std::string SourceNameOf(const std::string& strFile) {
    if (HasMergeBatchName(strFile)) {
        File batch;
        if (batch.Open(strFile, File::modeRead | File::shareDenyWrite | File::typeText)) {
            try {
                TextLineReader reader(batch);
                if (ReadMergeBatchMarker(reader)) {
                    return ReadMergeBatch(reader).m_description.GetSourceName();
                }
            } catch (const MergeBatchError&) {
            } catch (const FileError&) {
            }
        }
    }
    // Also reached by a file with a batch name that could not be opened, lacks the marker or
    // failed to parse: it is then tried as a first piece.
    PieceHeader header;
    return header.ReadFromFile(strFile, 1) ? header.GetSourceName() : std::string();
}

// The check's fault comes first; the outcome counts only when the check found none.
RepairVerdict VerdictOf(const RepairResult& result) {
    switch (result.m_check.m_fault) {
        case CheckFault::NoRecoveryFile:
            return RepairVerdict::NoRecoveryFiles;
        case CheckFault::NoSet:
        case CheckFault::BadSet:
            return RepairVerdict::Unusable;
        case CheckFault::Stopped:
            return RepairVerdict::Stopped;
        case CheckFault::None:
            break;
    }
    switch (result.m_outcome) {
        case RepairOutcome::AlreadyWhole:
            return RepairVerdict::AlreadyWhole;
        case RepairOutcome::Repaired:
            return RepairVerdict::Repaired;
        case RepairOutcome::NotEnough:
            return RepairVerdict::NotEnough;
        case RepairOutcome::Unsolvable:
            return RepairVerdict::Unsolvable;
        case RepairOutcome::Stopped:
            return RepairVerdict::Stopped;
        case RepairOutcome::Failed:
            break;
    }
    return RepairVerdict::Failed;
}

}  // namespace

bool HasRecoveryFiles(const std::string& strFolder) {
    return !Par2Names(strFolder).empty();
}

std::optional<std::string> FindRecoverySet(const std::string& strFolder,
                                           const std::string& strPieceName,
                                           const std::string& strPreferred) {
    std::optional<DescribedSet> set = FindDescribedSet(strFolder, strPieceName, strPreferred);
    if (!set) {
        return std::nullopt;
    }
    return std::move(set->m_strBaseName);
}

std::optional<DescribedSet> FindDescribedSet(const std::string& strFolder,
                                             const std::string& strPieceName,
                                             const std::string& strPreferred) {
    // Each set is listed once, however many files it has: a.par2 and a.vol0+1.par2 both give "a".
    std::vector<std::string> bases;
    for (const std::string& strName : Par2Names(strFolder)) {
        std::string strBase = SplitPar2Path(strName).second;
        if (std::find(bases.begin(), bases.end(), strBase) == bases.end()) {
            bases.push_back(std::move(strBase));
        }
    }
    // The split file's own set first: it is the one a split of ours writes.
    std::stable_partition(bases.begin(), bases.end(),
                          [&](const std::string& strBase) { return strBase == strPreferred; });
    // The sets are read in turn and the search ends at the first that names the piece. With sets
    // a, b, c and c preferred, the order is c, a, b.
    for (std::string& strBase : bases) {
        std::map<std::string, par2::FileDescription> files = FilesInSet(strFolder, strBase);
        if (files.contains(strPieceName)) {
            return DescribedSet{std::move(strBase), std::move(files)};
        }
    }
    return std::nullopt;
}

RepairReport RepairSet(const std::string& strFolder, const std::string& strBaseName,
                       const RecoveryProgress& progress) {
    RepairReport report;
    report.m_strFolder = strFolder;
    report.m_strBaseName = strBaseName;
    try {
        // When this throws, m_result keeps its default state and only the verdict and the error
        // text tell what happened. Only FileError is caught; other exceptions reach the caller.
        report.m_result = Repair(strFolder, strBaseName, progress);
    } catch (const FileError& error) {
        report.m_verdict = RepairVerdict::Failed;
        report.m_strError = FileErrorText(error);
        return report;
    }
    report.m_verdict = VerdictOf(report.m_result);
    return report;
}

RepairReport RepairSet(const std::string& strFile, const RecoveryProgress& progress) {
    const std::string strFolder = ExtractPathPart(strFile, PART_DRIVE | PART_DIR);
    const std::string strName = ExtractPathPart(strFile, PART_FNAME | PART_EXT);
    // A recovery file's own name already gives the set, so no descriptions are searched.
    if (strName.ends_with(kPar2Extension)) {
        return RepairSet(strFolder, SplitPar2Path(strName).second, progress);
    }
    std::string strSource;
    if (strName.ends_with(kListExtension)) {
        // "a.bin.sha256" gives "a.bin"; the list itself is not opened.
        strSource = strName.substr(0, strName.size() - kListExtension.size());
    } else {
        strSource = SourceNameOf(strFile);
    }
    // Settled before the search, so that a file known to belong to a split is told apart from one
    // that names no set.
    if (!HasRecoveryFiles(strFolder)) {
        RepairReport report;
        report.m_verdict =
            strSource.empty() ? RepairVerdict::NotASetFile : RepairVerdict::NoRecoveryFiles;
        report.m_strFolder = strFolder;
        report.m_strBaseName = strSource;
        return report;
    }
    // A set of ours is named after the split file; one made by another program may carry any
    // name, and a first piece that is lost or damaged tells none: the set that names it is taken.
    std::optional<std::string> base = FindRecoverySet(strFolder, strName, strSource);
    // The set may describe the pieces but not the list or batch file given. The split file's name
    // then serves as the set's name, and the repair's own check says whether such a set exists.
    if (!base && !strSource.empty()) {
        base = strSource;
    }
    if (!base) {
        // The verdict stays at its default, NotASetFile.
        RepairReport report;
        report.m_strFolder = strFolder;
        return report;
    }
    return RepairSet(strFolder, *base, progress);
}

}  // namespace vrn
