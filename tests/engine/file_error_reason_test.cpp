// An error about a file carries the file and the system's error number, which a terminal shows
// beside the text; errors that no system call gave carry none.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn::test {
namespace {

struct ReasonCase {
    const char* m_szName;
    bool m_bSplit;
    const char* m_szFile;    // in the test's folder: data.bin, data001.VRN, plain, folder
    const char* m_szFolder;  // likewise
    const char* m_szPath;    // the file the error is about, empty for none
    int m_nErrno;
    friend void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.m_szName; }
};

const ReasonCase kCases[] = {
    {"SplitMissingFile", true, "none.bin", "out", "none.bin", ENOENT},
    {"SplitAFolder", true, "folder", "out", "folder", EISDIR},
    {"SplitIntoARegularFile", true, "data.bin", "plain", "plain/data001.VRN", ENOTDIR},
    {"SplitIntoNothing", true, "data.bin", "none", "none", ENOENT},
    {"SplitTooSmall", true, "plain", "out", "", 0},
    {"MergeMissingFirstPiece", false, "none001.VRN", "out", "none001.VRN", ENOENT},
    {"MergeNoPiece", false, "plain", "out", "plain", 0},
    {"MergeIntoARegularFile", false, "data001.VRN", "plain", "plain/data.bin", ENOTDIR},
    {"MergeIntoNothing", false, "data001.VRN", "none", "none", ENOENT},
};

class FileErrorReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(FileErrorReason, NamesTheFileAndTheSystemsError) {
    const ReasonCase& given = GetParam();
    TempDir dir;
    MakeDir(dir / "out");
    MakeDir(dir / "folder");
    WriteFileBytes(dir / "plain", "a file, not a folder");
    WriteFileBytes(dir / "data.bin", std::string(3000, 'x'));
    {
        ScriptedJob split;
        split.options.m_bMakeBatch = 0;
        split.options.m_nCustomSize = 2000;
        split.host.Answer(IDOK);
        split.engine.m_strFile = dir / "data.bin";
        split.engine.m_strFolder = dir.Path();
        split.engine.m_nSize = 5;
        split.engine.SplitFile();
        ASSERT_EQ(split.Texts(), std::vector<std::string>{"ファイルの分割が終了しました。"});
    }
    ScriptedJob job;
    job.options.m_bMakeBatch = 0;
    job.options.m_nCustomSize = 2000;
    // OK to the error; Cancel and then Yes where it offers a retry.
    job.host.Answer(IDCANCEL);
    job.host.Answer(IDYES);
    job.engine.m_strFile = dir / given.m_szFile;
    job.engine.m_strFolder = dir / given.m_szFolder;
    job.engine.m_nSize = 5;
    if (given.m_bSplit) {
        job.engine.SplitFile();
    } else {
        job.engine.MergeFromHeader();
    }
    ASSERT_FALSE(job.host.m_boxes.empty());
    const RecordedBox& box = job.host.m_boxes.front();
    EXPECT_NE(box.m_kind, QuestionKind::Information) << box.m_strText;
    EXPECT_EQ(box.m_strPath, *given.m_szPath == '\0' ? "" : dir / given.m_szPath) << box.m_strText;
    EXPECT_EQ(box.m_nErrno, given.m_nErrno) << box.m_strText;
}

INSTANTIATE_TEST_SUITE_P(Files, FileErrorReason, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReasonCase>& testInfo) {
                             return testInfo.param.m_szName;
                         });

}  // namespace
}  // namespace vrn::test
