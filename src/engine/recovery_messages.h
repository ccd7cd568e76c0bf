#pragma once

#include <cstdint>
#include <string>

#include "platform/translation.h"

namespace vrn {

struct RepairReport;

// Every text of the recovery files' steps and of the repair, in one place.

inline constexpr const char* kTextRecoveryTooSmall = TrNoop(
    "分割サイズが小さすぎるため、リカバリファイルを作れません。\n分割サイズを大きくするか、リカバ"
    "リファイルを作らずに分割して下さい。");
inline constexpr const char* kTextRecoverySourceChanged = TrNoop(
    "分割中に分割するファイルが変更されたため、リカバリファイルを作れません。\nファイルを変更せず"
    "に、もう一度分割して下さい。");
inline constexpr const char* kTextRecoveryWriteFailed =
    TrNoop("リカバリファイルの書き込みに失敗しました。\n空き容量や媒体の有無を確認して下さい。");
inline constexpr const char* kTextRecoveryStatus = TrNoop("リカバリファイル作成中！");
inline constexpr const char* kTextRepairStatus = TrNoop("修復中！");

// The recovery file strPath is the file being split, a piece or the checksum list.
std::string RecoveryIsSourceText(const std::string& strPath);
std::string RecoveryIsPieceText(const std::string& strPath);
std::string RecoveryIsListText(const std::string& strPath);
// The completion message's second line: how many whole pieces the set may lose.
std::string LosablePiecesText(std::uint32_t nPieces);
// The merge's offer to rebuild a piece that is missing (bMissing) or damaged.
std::string RepairQuestionText(const std::string& strPiece, bool bMissing);
// Why a repair could not make the set whole, in one line; empty when it did.
std::string RepairFaultText(const RepairReport& report);
// The merge's error after a repair that failed.
std::string RepairFailedText(const RepairReport& report);

}  // namespace vrn
