#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/window_services.h"

// The texts of the engines' message boxes as the user must see them, written out here on their
// own so that a wrong text in the program fails the tests; and the sizes of the usual example.
// Header only: the terminal tests have texts of the same names in their own form.
namespace vrn::test {

// An error with OK alone: caption "ｴﾗｰ" and the stop icon.
inline constexpr unsigned kStop = MB_OK | MB_ICONHAND;

// Piece capacity by size preset, header included; 0 is the automatic size.
inline constexpr std::int32_t kPresetCapacity[] = {0, 1457664, 1250304, 730112, 3145728};
inline constexpr std::int32_t kFloppy144 = kPresetCapacity[1];
// setup.exe, a little larger than two 1.44 MB floppies: three pieces.
inline constexpr std::size_t kSetupSize = 2 * kFloppy144 + 5000;
// Its last write (1997/5/3) and last access (1998/1/20) times.
inline constexpr std::int64_t kSetupMtime = 862635729;
inline constexpr std::int64_t kSetupAtime = 885308399;

inline constexpr const char* kSplitDone = "ファイルの分割が終了しました。";
inline constexpr const char* kMergeDone = "ファイルの結合が終了しました。";
inline constexpr const char* kAbortQuestion = "中断してよろしいですか？";
inline constexpr const char* kChangeMedium = "分割先の媒体を交換して下さい。";
inline constexpr const char* kFirstHeaderFailed =
    "ヘッダ情報の読み込みに失敗しました。以下の点を確認してください。\n\n"
    "　・ファイルが存在しない、又は壊れている\n"
    "　・Morvella で分割されたファイルではない\n"
    "　・第１ファイルではない";
inline constexpr const char* kPieceHeaderFailed =
    "ヘッダ情報の読み込みに失敗しました。以下の点を確認してください。\n\n"
    "　・ファイル(ディスク)が壊れている\n"
    "　・Morvella で分割されたファイルではない";
inline constexpr const char* kMergeInfoFailed = "結合情報の読込に失敗しました。";
inline constexpr const char* kMergeTooLarge =
    "結合するファイルが大きすぎます。\n2GB以上のファイルは結合できません。";

// "同名のファイル\n<path>\nが存在します。上書きしてよろしいですか？"
inline std::string OverwriteQuestion(const std::string& strPath) {
    return "同名のファイル\n" + strPath + "\nが存在します。上書きしてよろしいですか？";
}

// The request for the medium that holds the piece strPath.
inline std::string MediumQuestion(const std::string& strPath) {
    return "ファイル " + strPath + "\nが入っている媒体に交換してください。";
}

// A merge refused because its destination strPath is one of the files it reads.
inline std::string TargetIsInputText(const std::string& strPath) {
    return "結合先のファイル\n" + strPath +
           "\nは結合するファイル自身です。\n結合先のフォルダを変更して下さい。";
}

// A job refuses to create strPath, a symbolic link that points nowhere.
inline std::string DanglingLinkText(const std::string& strPath) {
    return "ファイル\n" + strPath +
           "\nはリンク先の存在しないシンボリックリンクのため、書き込めません。\n"
           "リンクを削除するか、別の名前か場所を指定して下さい。";
}

// A merge whose rebuilt file strPath does not have the recorded size.
inline std::string SizesDifferText(const std::string& strPath) {
    return "結合したファイルのサイズが元のファイルと一致しません。\n" + strPath +
           "\n分割されたファイルを確認して下さい。";
}

}  // namespace vrn::test
