/*
 * Gives the tests plain strings and numbers to compare with what a run left on disk or wrote to
 * standard error. Message texts are put together by Box, while prompts stand apart because they
 * end without a newline. Nothing here asserts: a file that cannot be examined shows as 0 or -1 in
 * the result.
 */
#pragma once

// Files for the vrn-cli tests: sources with known bytes and times, piece names, box texts.

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "support/temp_dir.h"

namespace vrn::test {

// 1997-05-03 14:02:09 UTC, a time the rebuilt file must get back.
inline constexpr std::time_t kSourceTime = 862668129;

inline std::string MakeSource(const std::string& strPath, std::size_t nSize,
                              std::uint32_t nSeed = 7) {
    std::string bytes = PatternBytes(nSize, nSeed);
    WriteFileBytes(strPath, bytes);
    // Set after the write, which would itself change the modification time.
    const timespec times[2] = {{kSourceTime, 0}, {kSourceTime, 0}};
    ::utimensat(AT_FDCWD, strPath.c_str(), times, 0);
    return bytes;
}

// 0 if the file cannot be examined.
inline std::time_t ModifiedTime(const std::string& strPath) {
    struct stat st {};
    return ::stat(strPath.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// -1 on failure, as 0 is the size of an empty file.
inline long long SizeOf(const std::string& strPath) {
    struct stat st {};
    return ::stat(strPath.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Pads to three digits: 7 gives "007", 1000 stays "1000". The min keeps the unsigned subtraction
// from wrapping.
inline std::string Number(int n) {
    std::string text = std::to_string(n);
    return std::string(3 - std::min<std::size_t>(3, text.size()), '0') + text;
}

// The stderr form of a message box.
inline std::string Box(const std::string& strCaption, const std::string& strText) {
    return strCaption + ": " + strText + "\n";
}

inline std::string OverwritePiece(const std::string& strPath) {
    return Box("確認", "同名のファイル\n" + strPath + "\nが存在します。上書きしてよろしいですか？");
}

inline std::string MediumQuestion(const std::string& strPath) {
    return Box("情報", "ファイル " + strPath + "\nが入っている媒体に交換してください。");
}

inline const std::string kStopQuestion = Box("確認", "中断してよろしいですか？");
inline const std::string kSplitDone = Box("情報", "ファイルの分割が終了しました。");
inline const std::string kMergeDone = Box("情報", "ファイルの結合が終了しました。");
inline const std::string kYesNoPrompt = "y = はい / n = いいえ (Enter: はい) > ";
// A question whose はい replaces a file: an empty line answers いいえ.
inline const std::string kOverwritePrompt = "y = はい / n = いいえ (Enter: いいえ) > ";
inline const std::string kOkCancelPrompt = "o = OK / c = キャンセル (Enter: OK) > ";

// Counts matches that do not overlap: "aa" occurs twice in "aaaa".
inline std::size_t CountOf(const std::string& strText, const std::string& strPart) {
    std::size_t nCount = 0;
    for (auto n = strText.find(strPart); n != std::string::npos;
         n = strText.find(strPart, n + strPart.size())) {
        ++nCount;
    }
    return nCount;
}

inline bool EndsWith(const std::string& strText, const std::string& strEnd) {
    // The length test comes first so that the subtraction below cannot wrap.
    return strText.size() >= strEnd.size() &&
           strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

}  // namespace vrn::test
