/*
 * Builds the translated texts that jobs show and turns a byte count into a progress bar position.
 * A text either fills the numbered placeholders of one translated sentence or joins a path with
 * separately translated parts. The functions keep no state between calls, so their order does not
 * matter.
 */
#include "engine/engine_messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pieces/path_parts.h"
#include "platform/file_error.h"
#include "platform/translation.h"

namespace vrn {

std::string SplitStatusText(int nPiece, std::int64_t nTotal, std::int64_t nRemaining) {
    if (nTotal > 0) {
        return Tr("分割中！ (%1/%2)  残り%3ﾊﾞｲﾄ",
                  {PadNumber(nPiece, 0), PadNumber(nTotal, 0), PadNumber(nRemaining, 0)});
    }
    return Tr("分割中！ (%1個目)  残り%2ﾊﾞｲﾄ", {PadNumber(nPiece, 0), PadNumber(nRemaining, 0)});
}

std::string MergeStatusText(int nPiece, std::int64_t nRemaining) {
    return Tr("結合中！ (%1個目)  残り%2ﾊﾞｲﾄ", {PadNumber(nPiece, 0), PadNumber(nRemaining, 0)});
}

std::string OverwriteQuestionText(const std::string& strPath) {
    return Tr("同名のファイル\n") + strPath + Tr("\nが存在します。上書きしてよろしいですか？");
}

std::string MediumQuestionText(const std::string& strPath) {
    return Tr("ファイル ") + strPath + Tr("\nが入っている媒体に交換してください。");
}

std::string DanglingLinkText(const std::string& strPath) {
    return Tr("ファイル\n") + strPath +
           Tr("\nはリンク先の存在しないシンボリックリンクのため、書き込めません。\n"
              "リンクを削除するか、別の名前か場所を指定して下さい。");
}

std::string MissingFolderText(const std::string& strWhat, const std::string& strFolder) {
    return Tr("%1のフォルダ\n%2\nが見つかりません。\n%1を確認して下さい。", {strWhat, strFolder});
}

std::string FileErrorText(const FileError& error) {
    return Tr("ファイル ") + error.Path() + Tr("\nの処理中にエラーが発生しました。\n") +
           error.ErrorText();
}

int ProgressPosition(std::int64_t nBytes, double dScale) {
    constexpr double kWholeBar = 100.0;
    // The negated comparison also catches a NaN scale, and a scale of 0, as an empty file gives,
    // never reaches the division.
    if (!(dScale > 0.0) || !std::isfinite(dScale) || nBytes <= 0) {
        return 0;
    }
    // Compared before the conversion, so a share too large for an int never reaches it.
    const double dShare = static_cast<double>(nBytes) / dScale;
    if (!(dShare < kWholeBar)) {
        return static_cast<int>(kWholeBar);
    }
    // Adding a half before the cast truncates rounds to the nearest point: 1250 bytes at 100 per
    // percent are 12.5, shown as 13, and a share from 99.5 up already fills the bar.
    return static_cast<int>(dShare + 0.5);
}

}  // namespace vrn
