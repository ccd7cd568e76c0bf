/*
 * Runs the repair engine over a set and turns its report into one line per piece and an exit
 * status. The engine has finished before the first line is printed, so the list sums up the work
 * and does not show progress. Lines go to standard output, while a failed write or a set that is
 * still not whole is told on standard error.
 */
#include "cli/repair_set.h"

#include <algorithm>
#include <cstdio>

#include "cli/command_options.h"
#include "engine/recovery_messages.h"
#include "engine/repair_engine.h"
#include "platform/translation.h"

namespace vrn::cli {

namespace {

// The state is the one the check found, so a rebuilt piece still says Missing or Damaged here, and
// that picks the wording.
const char* StateText(const PieceCheck& piece, bool bRebuilt) {
    if (bRebuilt) {
        return piece.m_state == PieceState::Missing ? Tr(": 見つからないため作り直しました\n")
                                                    : Tr(": 壊れていたため作り直しました\n");
    }
    switch (piece.m_state) {
        case PieceState::Whole:
            return ": OK\n";
        case PieceState::Damaged:
            return Tr(": 壊れています\n");
        case PieceState::Missing:
            break;
    }
    return Tr(": 見つかりません\n");
}

}  // namespace

int RepairSet(const std::string& strFile) {
    const RepairReport report = vrn::RepairSet(strFile);
    const std::vector<std::string>& rebuilt = report.m_result.m_rebuilt;
    // The set keeps its files in the order of their IDs; the user reads them by name.
    std::vector<PieceCheck> pieces = report.m_result.m_check.m_pieces;
    std::sort(pieces.begin(), pieces.end(),
              [](const PieceCheck& a, const PieceCheck& b) { return a.m_strName < b.m_strName; });
    bool bWritten = true;
    for (const PieceCheck& piece : pieces) {
        const bool bRebuilt =
            std::find(rebuilt.begin(), rebuilt.end(), piece.m_strName) != rebuilt.end();
        const std::string strLine = piece.m_strName + StateText(piece, bRebuilt);
        // The write stands before the &&, so later lines are still tried after one has failed.
        bWritten = std::fputs(strLine.c_str(), stdout) != EOF && bWritten;
    }
    // Standard output may be buffered, so a full disk can show up only at this flush.
    bWritten = std::fflush(stdout) == 0 && bWritten;
    if (!bWritten) {
        std::fputs(Tr("vrn-cli: 標準出力への書き込みに失敗しました。\n"), stderr);
    }
    // Both faults can be reported in one run; either alone is enough for kExitStopped.
    if (!report.IsWhole()) {
        std::fputs(("vrn-cli: " + RepairFaultText(report) + "\n").c_str(), stderr);
        return kExitStopped;
    }
    return bWritten ? kExitDone : kExitStopped;
}

}  // namespace vrn::cli
