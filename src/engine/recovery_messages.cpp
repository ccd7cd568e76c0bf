#include "engine/recovery_messages.h"

#include "engine/repair_engine.h"
#include "pieces/path_parts.h"

namespace vrn {

std::string RecoveryIsSourceText(const std::string& strPath) {
    return "リカバリファイル\n" + strPath +
           "\nは分割するファイル自身です。\n分割先を変更して下さい。";
}

std::string RecoveryIsPieceText(const std::string& strPath) {
    return "ファイル\n" + strPath +
           "\nは分割先のファイルのため、リカバリファイルで上書きできません。";
}

std::string RecoveryIsListText(const std::string& strPath) {
    return "ファイル\n" + strPath +
           "\nはチェックサムファイルのため、リカバリファイルで上書きできません。";
}

std::string LosablePiecesText(std::uint32_t nPieces) {
    if (nPieces == 0) {
        return "リカバリファイルで直せるのは分割したファイルの壊れた一部分だけです。";
    }
    return "リカバリファイルで、分割したファイルを" + std::to_string(nPieces) +
           "個まで失っても元に戻せます。";
}

std::string RepairQuestionText(const std::string& strPiece, bool bMissing) {
    return "ファイル\n" + strPiece + (bMissing ? "\nが見つかりません。" : "\nは壊れています。") +
           "\nリカバリファイルで修復しますか？";
}

std::string RepairFaultText(const RepairReport& report) {
    const std::string strSet = JoinPath(report.m_strFolder, report.m_strBaseName + ".par2");
    switch (report.m_verdict) {
        case RepairVerdict::AlreadyWhole:
        case RepairVerdict::Repaired:
            return {};
        case RepairVerdict::NotASetFile:
            return "リカバリファイルの対象となるファイルが見つかりません。";
        case RepairVerdict::NoRecoveryFiles:
            return "リカバリファイル " + strSet + " が見つかりません。";
        case RepairVerdict::Unusable:
            return "リカバリファイル " + strSet + " は壊れているか、正しくありません。";
        case RepairVerdict::NotEnough:
            return "足りないブロックが" + std::to_string(report.m_result.m_check.m_nMissingSlices) +
                   "個あり、リカバリブロックは" +
                   std::to_string(report.m_result.m_check.m_nRecoverySlices) +
                   "個しかないため、修復できません。";
        case RepairVerdict::Unsolvable:
            return "残っているリカバリブロックの組み合わせでは修復できません。";
        case RepairVerdict::Stopped:
            return "修復を中断しました。";
        case RepairVerdict::Failed:
            break;
    }
    return report.m_strError.empty() ? "修復したファイルが正しくありません。" : report.m_strError;
}

std::string RepairFailedText(const RepairReport& report) {
    return "リカバリファイルで修復できませんでした。\n" + RepairFaultText(report);
}

}  // namespace vrn
