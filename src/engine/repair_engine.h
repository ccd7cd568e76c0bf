#pragma once

#include <map>
#include <optional>
#include <string>

#include "recovery/par2_packets.h"
#include "recovery/recovery_writer.h"
#include "recovery/repair.h"

namespace vrn {

// What a repair of a set came to.
enum class RepairVerdict {
    NotASetFile,      // the file given names no set that recovery files beside it describe
    NoRecoveryFiles,  // no recovery files of the set beside the pieces
    Unusable,         // the recovery files hold no usable description of the set
    AlreadyWhole,
    Repaired,
    NotEnough,   // more blocks are missing than there are recovery blocks
    Unsolvable,  // the recovery blocks found cannot rebuild the missing ones
    Failed,      // a file could not be read or written (m_strError says which and why)
    Stopped,
};

// What a repair found and did; it writes no message itself, the front end says it.
struct RepairReport {
    RepairVerdict m_verdict = RepairVerdict::NotASetFile;
    std::string m_strFolder;    // the pieces' folder
    std::string m_strBaseName;  // the recovery files' NAME (NAME.par2, NAME.volX+Y.par2)
    RepairResult m_result;      // the pieces as found, and those rebuilt
    std::string m_strError;

    bool IsWhole() const {
        return m_verdict == RepairVerdict::AlreadyWhole || m_verdict == RepairVerdict::Repaired;
    }
};

// Repairs the set of a first piece, a merge batch file, a checksum list, a recovery file or any
// piece the recovery files name (also one that is missing or whose header is damaged): every
// missing or damaged piece is rebuilt in place, byte for byte; a whole one is never touched and
// nothing is written outside the pieces' folder.
RepairReport RepairSet(const std::string& strFile, const RecoveryProgress& progress = {});
// The same for a set whose recovery files are known.
RepairReport RepairSet(const std::string& strFolder, const std::string& strBaseName,
                       const RecoveryProgress& progress);

// TRUE when strFolder holds any file ending in ".par2".
bool HasRecoveryFiles(const std::string& strFolder);
// The NAME of the recovery files in strFolder that describe the piece strPieceName: strPreferred
// when its files do, else the first other set that names the piece; nullopt when none does.
std::optional<std::string> FindRecoverySet(const std::string& strFolder,
                                           const std::string& strPieceName,
                                           const std::string& strPreferred);
// The set FindRecoverySet finds, with what its recovery files tell of each file, by name.
struct DescribedSet {
    std::string m_strBaseName;
    std::map<std::string, par2::FileDescription> m_files;
};
std::optional<DescribedSet> FindDescribedSet(const std::string& strFolder,
                                             const std::string& strPieceName,
                                             const std::string& strPreferred);

}  // namespace vrn
