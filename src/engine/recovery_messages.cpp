/*
 * Builds the user's texts for recovery files from paths, counts and a repair's report. The
 * numbered marks in a text take the values of the list beside it, in order. RepairFailedText puts
 * a heading line before the reason that RepairFaultText picks by verdict.
 */
#include "engine/recovery_messages.h"

#include "engine/repair_engine.h"
#include "pieces/path_parts.h"
#include "platform/translation.h"

namespace vrn {

std::string RecoveryIsSourceText(const std::string& strPath) {
    return Tr("リカバリファイル\n%1\nは分割するファイル自身です。\n分割先を変更して下さい。",
              {strPath});
}

std::string RecoveryIsPieceText(const std::string& strPath) {
    return Tr("ファイル\n%1\nは分割先のファイルのため、リカバリファイルで上書きできません。",
              {strPath});
}

std::string RecoveryIsListText(const std::string& strPath) {
    return Tr("ファイル\n%1\nはチェックサムファイルのため、リカバリファイルで上書きできません。",
              {strPath});
}

std::string LosablePiecesText(std::uint32_t nPieces) {
    if (nPieces == 0) {
        // At 0 the set cannot stand in for even one whole piece, so the text promises only the
        // mending of damaged parts.
        return Tr("リカバリファイルで直せるのは分割したファイルの壊れた一部分だけです。");
    }
    return Tr("リカバリファイルで、分割したファイルを%1個まで失っても元に戻せます。",
              {std::to_string(nPieces)});
}

std::string RepairQuestionText(const std::string& strPiece, bool bMissing) {
    return bMissing
               ? Tr("ファイル\n%1\nが見つかりません。\nリカバリファイルで修復しますか？",
                    {strPiece})
               : Tr("ファイル\n%1\nは壊れています。\nリカバリファイルで修復しますか？", {strPiece});
}

std::string RepairFaultText(const RepairReport& report) {
    // With base name "a.zip" this names "a.zip.par2", the file without a volume part, which stands
    // for the whole set in the texts.
    const std::string strSet = JoinPath(report.m_strFolder, report.m_strBaseName + ".par2");
    switch (report.m_verdict) {
        case RepairVerdict::AlreadyWhole:
        case RepairVerdict::Repaired:
            return {};
        case RepairVerdict::NotASetFile:
            return Tr("リカバリファイルの対象となるファイルが見つかりません。");
        case RepairVerdict::NoRecoveryFiles:
            return Tr("リカバリファイル %1 が見つかりません。", {strSet});
        case RepairVerdict::Unusable:
            return Tr("リカバリファイル %1 は壊れているか、正しくありません。", {strSet});
        case RepairVerdict::NotEnough:
            // The order matters: 12 missing and 8 recovery blocks must fill %1 and %2 that way
            // round.
            return Tr(
                "足りないブロックが%1個あり、リカバリブロックは%2個しかないため、修復できません。",
                {std::to_string(report.m_result.m_check.m_nMissingSlices),
                 std::to_string(report.m_result.m_check.m_nRecoverySlices)});
        case RepairVerdict::Unsolvable:
            return Tr("残っているリカバリブロックの組み合わせでは修復できません。");
        case RepairVerdict::Stopped:
            return Tr("修復を中断しました。");
        case RepairVerdict::Failed:
            break;
    }
    // Only Failed gets here; without an error text of its own, the rebuilt file is reported as
    // incorrect.
    return report.m_strError.empty() ? Tr("修復したファイルが正しくありません。")
                                     : report.m_strError;
}

std::string RepairFailedText(const RepairReport& report) {
    return Tr("リカバリファイルで修復できませんでした。\n") + RepairFaultText(report);
}

}  // namespace vrn
