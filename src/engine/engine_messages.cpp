#include "engine/engine_messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pieces/path_parts.h"
#include "platform/file_error.h"

namespace vrn {

std::string SplitStatusText(int nPiece, std::int64_t nTotal, std::int64_t nRemaining) {
    std::string strText = "分割中！ (" + PadNumber(nPiece, 0);
    strText += nTotal > 0 ? "/" + PadNumber(nTotal, 0) : std::string("個目");
    strText += ")  残り" + PadNumber(nRemaining, 0) + "ﾊﾞｲﾄ";
    return strText;
}

std::string MergeStatusText(int nPiece, std::int64_t nRemaining) {
    return "結合中！ (" + PadNumber(nPiece, 0) + "個目)  残り" + PadNumber(nRemaining, 0) + "ﾊﾞｲﾄ";
}

std::string OverwriteQuestionText(const std::string& strPath) {
    return "同名のファイル\n" + strPath + "\nが存在します。上書きしてよろしいですか？";
}

std::string MediumQuestionText(const std::string& strPath) {
    return "ファイル " + strPath + "\nが入っている媒体に交換してください。";
}

std::string DanglingLinkText(const std::string& strPath) {
    return "ファイル\n" + strPath +
           "\nはリンク先の存在しないシンボリックリンクのため、書き込めません。\n"
           "リンクを削除するか、別の名前か場所を指定して下さい。";
}

std::string MissingFolderText(const std::string& strWhat, const std::string& strFolder) {
    return strWhat + "のフォルダ\n" + strFolder + "\nが見つかりません。\n" + strWhat +
           "を確認して下さい。";
}

std::string FileErrorText(const FileError& error) {
    return "ファイル " + error.Path() + "\nの処理中にエラーが発生しました。\n" + error.ErrorText();
}

int ProgressPosition(std::int64_t nBytes, double dScale) {
    constexpr double kWholeBar = 100.0;
    if (!(dScale > 0.0) || !std::isfinite(dScale) || nBytes <= 0) {
        return 0;
    }
    // Compared before the conversion, so a share too large for an int never reaches it.
    const double dShare = static_cast<double>(nBytes) / dScale;
    if (!(dShare < kWholeBar)) {
        return static_cast<int>(kWholeBar);
    }
    return static_cast<int>(dShare + 0.5);
}

}  // namespace vrn
