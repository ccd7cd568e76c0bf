#pragma once

#include <string>
#include <vector>

#include "recovery/recovery_check.h"

namespace vrn {

enum class RepairOutcome {
    AlreadyWhole,
    Repaired,
    NotEnough,   // more blocks missing than recovery blocks (the check holds the counts)
    Unsolvable,  // no choice of recovery blocks gave an invertible system
    Failed,      // the check could not be made or a rebuilt piece did not come out right
    Stopped,
};

struct RepairResult {
    RepairOutcome m_outcome = RepairOutcome::Failed;
    RecoveryCheck m_check;               // as found before the repair
    std::vector<std::string> m_rebuilt;  // the pieces' names, rebuilt in place
};

// Checks the pieces against the set and rebuilds every missing and damaged one, byte for byte,
// each written under a new name in the pieces' folder and then renamed in; a piece that checks
// whole is never touched, and nothing is written outside the folder. Throws FileError.
RepairResult Repair(const std::string& strPar2Path, const RecoveryProgress& progress = {});
RepairResult Repair(const std::string& strFolder, const std::string& strBaseName,
                    const RecoveryProgress& progress = {});

// The inverse of a k x k matrix over GF(2^16), rows first; nullopt when it is singular.
std::optional<std::vector<std::uint16_t>> InvertMatrix(std::vector<std::uint16_t> matrix,
                                                       std::size_t k);

}  // namespace vrn
