#pragma once

#include <cstdint>
#include <string>

#include "platform/translation.h"

namespace vrn {

class FileError;

// Captions of the engines' message boxes, translated where they are asked.
inline constexpr const char* kCaptionError = TrNoop("ｴﾗｰ");
inline constexpr const char* kCaptionInfo = TrNoop("情報");
inline constexpr const char* kCaptionConfirm = TrNoop("確認");

// Texts shared by more than one engine.
inline constexpr const char* kTextAbortQuestion = TrNoop("中断してよろしいですか？");
inline constexpr const char* kTextNoMemory = TrNoop("メモリが足りません。");
inline constexpr const char* kTextMergeInfoFailed = TrNoop("結合情報の読込に失敗しました。");
inline constexpr const char* kTextOpenFailed = TrNoop("ファイルのオープンに失敗しました。");
inline constexpr const char* kTextTooLittleSpace =
    TrNoop("分割先の空き容量が少なすぎます。\nディスクの空き容量を確認して下さい。");
inline constexpr const char* kTextMergeTooLarge =
    TrNoop("結合するファイルが大きすぎます。\n2GB以上のファイルは結合できません。");

// "分割中！ (k/n)  残りRﾊﾞｲﾄ", or with nTotal 0 (automatic size) "分割中！ (k個目)  残りRﾊﾞｲﾄ".
std::string SplitStatusText(int nPiece, std::int64_t nTotal, std::int64_t nRemaining);
// "結合中！ (k個目)  残りRﾊﾞｲﾄ".
std::string MergeStatusText(int nPiece, std::int64_t nRemaining);
// The question before a file of the same name is replaced.
std::string OverwriteQuestionText(const std::string& strPath);
// The request for the medium that holds a missing piece.
std::string MediumQuestionText(const std::string& strPath);
// A job refuses to create a file through a symbolic link that points nowhere.
std::string DanglingLinkText(const std::string& strPath);
// A destination folder that is not there: "<what>のフォルダ\n<folder>\nが見つかりません。…".
std::string MissingFolderText(const std::string& strWhat, const std::string& strFolder);
// A file error that ends a job: the path and the system's own text for it.
std::string FileErrorText(const FileError& error);

// The bar's position for nBytes of a job at dScale bytes per percent: the share in whole percent
// points, rounded; 0 for a scale that is not a positive number, and never more than the whole bar.
int ProgressPosition(std::int64_t nBytes, double dScale);

}  // namespace vrn
