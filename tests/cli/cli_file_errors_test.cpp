// Errors about a file name the file and the system's reason on the line after the message, as a
// script's log needs them.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli_files.h"
#include "cli_process.h"

namespace vrn::test {
namespace {

struct FileErrorCase {
    const char* m_szName;
    const char* m_szOperation;
    const char* m_szFile;    // in the test's folder, which holds data.bin and data001.VRN
    const char* m_szFolder;  // likewise; "plain" is a regular file
    // {dir} stands for the test's folder. Null leaves the message open: only the error caption and
    // the reason line are checked.
    const char* m_szText;    // the message the desktop's box shows too
    const char* m_szPath;    // the file the reason is about
    // Turned into text with strerror when the test runs, so no system wording is fixed here.
    int m_nErrno;
    friend void PrintTo(const FileErrorCase& c, std::ostream* os) { *os << c.m_szName; }
};

// ENOTDIR arises where "plain" is used as a folder in a longer path, as in plain/data001.VRN; a
// folder that does not exist gives ENOENT for the folder itself.
const FileErrorCase kCases[] = {
    {"SplitMissingFile", "split", "nothere.bin", "out", "ファイル情報の取得に失敗しました。",
     "nothere.bin", ENOENT},
    {"SplitIntoARegularFile", "split", "data.bin", "plain",
     "分割先のファイルがオープンできません。\n空き容量や媒体の有無を確認して下さい。",
     "plain/data001.VRN", ENOTDIR},
    {"SplitIntoNothing", "split", "data.bin", "nothere",
     "分割先のフォルダ\n{dir}/nothere\nが見つかりません。\n分割先を確認して下さい。", "nothere",
     ENOENT},
    {"MergeMissingFirstPiece", "merge", "none001.VRN", "out",
     "ヘッダ情報の読み込みに失敗しました。以下の点を確認してください。\n\n"
     "　・ファイルが存在しない、又は壊れている\n"
     "　・Morvella で分割されたファイルではない\n"
     "　・第１ファイルではない",
     "none001.VRN", ENOENT},
    {"MergeFromAFolder", "merge", "out", "out", nullptr, "out", EISDIR},
    {"MergeIntoARegularFile", "merge", "data001.VRN", "plain",
     "結合先のファイルがオープンできません。", "plain/data.bin", ENOTDIR},
    {"MergeIntoNothing", "merge", "data001.VRN", "nothere",
     "結合先のフォルダ\n{dir}/nothere\nが見つかりません。\n結合先を確認して下さい。", "nothere",
     ENOENT},
};

// Fills in the folder, known only at run time: "{dir}/nothere" becomes the real path. Replaces the
// first marker only and returns a text without one unchanged.
std::string WithDir(std::string text, const std::string& strDir) {
    const std::string marker = "{dir}";
    if (const auto nAt = text.find(marker); nAt != std::string::npos) {
        text.replace(nAt, marker.size(), strDir);
    }
    return text;
}

class CliFileError : public testing::TestWithParam<FileErrorCase> {};

TEST_P(CliFileError, NamesTheFileAndTheSystemsReason) {
    const FileErrorCase& given = GetParam();
    TempDir dir;
    MakeDir(dir / "out");
    MakeDir(dir / "pieces");
    WriteFileBytes(dir / "plain", "a file, not a folder");
    MakeSource(dir / "data.bin", 1600000);
    ASSERT_EQ(RunCli({"split", "--size", "3", dir / "data.bin", dir / "pieces"}).m_nExit, 0);
    // Puts a genuine first piece where the merge rows look for it, beside data.bin.
    std::filesystem::rename(dir / "pieces/data001.VRN", dir / "data001.VRN");
    const std::string file = dir / given.m_szFile;
    // Answers supplied in case the run asks: "c" cancels an OK/Cancel box, "y" agrees to a yes/no
    // one.
    const CliResult result = RunCli({given.m_szOperation, file, dir / given.m_szFolder}, "c\ny\n");
    EXPECT_EQ(result.m_nExit, 1);
    // The / binds tighter than +, so the path is complete before the reason is appended.
    const std::string reason = dir / given.m_szPath + ": " + std::strerror(given.m_nErrno) + "\n";
    if (given.m_szText != nullptr) {
        // rfind with position 0 matches only at the start, so nothing may precede the box, and the
        // reason must follow it directly.
        EXPECT_EQ(
            result.m_strErr.rfind(Box("ｴﾗｰ", WithDir(given.m_szText, dir.Path())) + reason, 0), 0u)
            << result.m_strErr;
    } else {
        EXPECT_EQ(result.m_strErr.rfind("ｴﾗｰ: ", 0), 0u) << result.m_strErr;
        // The leading newline requires the reason to begin a line of its own.
        EXPECT_NE(result.m_strErr.find("\n" + reason), std::string::npos) << result.m_strErr;
    }
    // The reason is given once, not repeated by a later message.
    EXPECT_EQ(CountOf(result.m_strErr, reason), 1u) << result.m_strErr;
}

INSTANTIATE_TEST_SUITE_P(Files, CliFileError, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FileErrorCase>& testInfo) {
                             // Becomes part of the test's name, so it must be unique and made of
                             // letters, digits or underscores.
                             return testInfo.param.m_szName;
                         });

}  // namespace
}  // namespace vrn::test
