#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "recovery/par2_reader.h"
#include "recovery/recovery_writer.h"

namespace vrn {

enum class PieceState { Whole, Damaged, Missing };

struct PieceCheck {
    std::string m_strName;  // a plain file name in the pieces' folder
    PieceState m_state = PieceState::Whole;
    std::uint32_t m_nSlices = 0;
    std::vector<std::uint32_t> m_badSlices;  // of a damaged piece, counted from 0 in the file
    std::optional<FileIdentity> m_identity;  // of the file found under the name
};

enum class CheckFault {
    None,
    NoRecoveryFile,  // no NAME.par2 or NAME.vol*.par2 could be read
    NoSet,           // none held a whole main packet
    BadSet,          // the set's packets cannot be used (m_setFault says why)
    Stopped,
};

// A set of pieces checked against the recovery files beside them.
struct RecoveryCheck {
    CheckFault m_fault = CheckFault::None;
    par2::SetFault m_setFault = par2::SetFault::None;
    std::vector<std::string> m_recoveryFiles;  // paths read
    std::vector<PieceCheck> m_pieces;          // in the set's order
    std::uint32_t m_nMissingSlices = 0;        // missing or damaged blocks
    std::uint32_t m_nRecoverySlices = 0;       // whole recovery blocks found
    std::string m_strCreator;

    bool IsWhole() const {
        return m_fault == CheckFault::None &&
               std::all_of(m_pieces.begin(), m_pieces.end(), [](const PieceCheck& piece) {
                   return piece.m_state == PieceState::Whole;
               });
    }
    bool CanRepair() const {
        return m_fault == CheckFault::None && m_nMissingSlices <= m_nRecoverySlices;
    }
};

// Checks the pieces named by the recovery files NAME.par2 and NAME.volX+Y.par2 in the folder of
// the one given (any of them), by name: whole, damaged (which blocks) or missing.
RecoveryCheck CheckWithRecovery(const std::string& strPar2Path,
                                const RecoveryProgress& progress = {});
RecoveryCheck CheckWithRecovery(const std::string& strFolder, const std::string& strBaseName,
                                const RecoveryProgress& progress = {});

// What the check read, for the repair.
struct LoadedSet {
    RecoveryCheck m_check;
    std::string m_strFolder;
    par2::Id m_setId{};
    par2::SetPackets m_set;
};
LoadedSet LoadAndCheck(const std::string& strFolder, const std::string& strBaseName,
                       const RecoveryProgress& progress);

// The folder and the set's name of a path to one of its PAR2 files.
std::pair<std::string, std::string> SplitPar2Path(const std::string& strPar2Path);

}  // namespace vrn
