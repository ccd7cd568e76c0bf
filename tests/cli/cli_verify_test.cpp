// vrn-cli with the checksum list: split --checksum, merge of a damaged set, verify.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_files.h"
#include "cli_process.h"

namespace vrn::test {
namespace {

namespace fs = std::filesystem;

class CliVerify : public testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir / "src");
        MakeDir(dir / "pieces");
        MakeDir(dir / "out");
        MakeSource(dir / "src/data.bin", 3 * 730112 - 1000);
        const CliResult split = RunCli(
            {"-q", "split", "--size", "3", "--checksum", dir / "src/data.bin", dir / "pieces"});
        ASSERT_EQ(split.m_nExit, 0) << split.m_strErr;
        ASSERT_TRUE(Exists(dir / "pieces/data.bin.sha256"));
    }

    void DamagePiece2() {
        std::string bytes = ReadFileBytes(dir / "pieces/data002.VRN");
        bytes[500] = static_cast<char>(bytes[500] ^ 1);
        WriteFileBytes(dir / "pieces/data002.VRN", bytes);
    }

    TempDir dir;
};

TEST_F(CliVerify, GoodSetPassesFromEachKindOfFile) {
    for (const char* pszFile : {"pieces/data001.VRN", "pieces/data.bin.sha256"}) {
        const CliResult verify = RunCli({"verify", dir / pszFile});
        EXPECT_EQ(verify.m_nExit, 0) << pszFile << verify.m_strErr;
        EXPECT_EQ(verify.m_strOut, "data001.VRN: OK\ndata002.VRN: OK\ndata003.VRN: OK\n")
            << pszFile;
    }
}

TEST_F(CliVerify, DamagedOrMissingPieceFails) {
    DamagePiece2();
    CliResult verify = RunCli({"verify", dir / "pieces/data001.VRN"});
    EXPECT_EQ(verify.m_nExit, 1);
    EXPECT_NE(verify.m_strOut.find("data002.VRN: 壊れています\n"), std::string::npos);
    fs::remove(dir / "pieces/data002.VRN");
    verify = RunCli({"verify", dir / "pieces/data001.VRN"});
    EXPECT_EQ(verify.m_nExit, 1);
    EXPECT_NE(verify.m_strOut.find("data002.VRN: 見つかりません\n"), std::string::npos);
    EXPECT_EQ(RunCli({"verify"}).m_nExit, 2);
}

TEST_F(CliVerify, MergeOfADamagedSetFails) {
    DamagePiece2();
    const CliResult merge = RunCli({"merge", dir / "pieces/data001.VRN", dir / "out"}, "c\ny\n");
    EXPECT_EQ(merge.m_nExit, 1);
    EXPECT_NE(merge.m_strErr.find("data002.VRN\n(2個目)は壊れています。"), std::string::npos)
        << merge.m_strErr;
    EXPECT_EQ(merge.m_strErr.find(kMergeDone), std::string::npos);
}

}  // namespace
}  // namespace vrn::test
