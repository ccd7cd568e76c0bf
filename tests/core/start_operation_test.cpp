/*
 * Checks the operation chosen at start: 1 for a file that begins like a piece, 0 for other files
 * or none, unless -s or -m settles it. SetUp lays out one file of each kind in a temporary folder.
 * Each case passes its arguments through ParseCommandLine and hands the same info object to
 * ChooseStartOperation, so the parse has to come first.
 */
#include "app/start_operation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vrn {
namespace {

// The start of a first piece: the magic, the continuation flag and the piece number.
const std::string kPieceStart = std::string("<VrN>") + std::string("\x01\0\0\0\x01\0\0\0", 8);

struct StartCase {
    const char* m_szName;
    std::vector<std::string> m_switches;  // before the file
    const char* m_szFile;                 // under the test's folder; "" for no file at all
    // Expected after both calls: 0 splits, 1 merges.
    int m_nOperation;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.m_szName; }
};

class StartOperationTest : public ::testing::TestWithParam<StartCase> {
  protected:
    void SetUp() override {
        test::WriteFileBytes(m_dir / "setup001.VRN", kPieceStart + test::PatternBytes(100));
        test::WriteFileBytes(m_dir / "setup.001", kPieceStart + test::PatternBytes(100));
        test::WriteFileBytes(m_dir / "setup001.dat", kPieceStart);
        test::WriteFileBytes(m_dir / "plain001.VRN", test::PatternBytes(100));
        // Four bytes, one fewer than the magic, so the check meets a short read.
        test::WriteFileBytes(m_dir / "short.VRN", "<VrN");
        test::WriteFileBytes(m_dir / "empty.dat", "");
        test::WriteFileBytes(m_dir / "Merge.bat", "@echo off\r\nrem Morvella\r\n");
        test::MakeDir(m_dir / "folder");
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
        ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    }
    test::TempDir m_dir;
};

TEST_P(StartOperationTest, ChoosesTheOperationTheFileAsksFor) {
    const StartCase& c = GetParam();
    std::vector<std::string> args = c.m_switches;
    if (*c.m_szFile != '\0') {
        args.push_back(m_dir / c.m_szFile);
    }
    CSplitterCommandLineInfo info;
    ParseCommandLine(args, info);
    // Only the choice is timed; it has to return although the FIFO has no writer.
    const auto start = std::chrono::steady_clock::now();
    ChooseStartOperation(info);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(info.m_nOperation, c.m_nOperation);
    // The path must stay as given, whichever operation is picked.
    EXPECT_EQ(info.m_strFile, *c.m_szFile != '\0' ? m_dir / c.m_szFile : "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartOperationTest,
    ::testing::Values(StartCase{"PieceOfScheme0", {}, "setup001.VRN", 1},
                      StartCase{"PieceOfScheme2", {}, "setup.001", 1},
                      StartCase{"PieceWithAnyName", {}, "setup001.dat", 1},
                      StartCase{"PieceWithSizeInSwitch", {"-3"}, "setup001.VRN", 1},
                      StartCase{"PlainPiece", {}, "plain001.VRN", 0},
                      StartCase{"ShorterThanTheMagic", {}, "short.VRN", 0},
                      StartCase{"EmptyFile", {}, "empty.dat", 0},
                      StartCase{"BatchFile", {}, "Merge.bat", 0},
                      StartCase{"Missing", {}, "none.VRN", 0}, StartCase{"Folder", {}, "folder", 0},
                      StartCase{"FifoIsNotWaitedFor", {}, "fifo", 0},
                      StartCase{"NoFile", {}, "", 0}, StartCase{"NoFileMergeSwitch", {"/M"}, "", 1},
                      StartCase{"SplitSwitchKeepsItsMeaning", {"-s"}, "setup001.VRN", 0},
                      StartCase{"MergeSwitchKeepsItsMeaning", {"-m"}, "plain001.VRN", 1}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.m_szName; });

}  // namespace
}  // namespace vrn
