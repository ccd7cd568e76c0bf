// vrn-cli with recovery files: split --recovery, repair, and their usage errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_files.h"
#include "cli_process.h"

namespace vrn::test {
namespace {

namespace fs = std::filesystem;

// Comes to 2620448 bytes, between three and four times 730112, and the tests expect four pieces
// from it at --size 3. Changing it can change the number of pieces, and with it the expected
// outputs and the message checked in SetUp.
constexpr std::size_t kSize = 4 * 730112 - 300000;

// The shell's own lookup decides: command -v exits with 0 only when it finds par2 on the PATH.
bool HavePar2() {
    return std::system("command -v par2 >/dev/null 2>&1") == 0;
}

// The folder is put in single quotes, so it must not contain one itself, while the arguments are
// left for the shell to split. A failed cd also gives a non-zero result, because par2 then doesn't
// run.
int RunPar2(const std::string& strFolder, const std::string& strArguments) {
    const std::string command =
        "cd '" + strFolder + "' && par2 " + strArguments + " >/dev/null 2>&1";
    const int nStatus = std::system(command.c_str());
    // std::system returns a wait status, not an exit code; -1 stands for a shell that could not be
    // started or was ended by a signal.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// Each test gets a freshly split set of four pieces with a checksum list and recovery files, so it
// may delete or damage pieces freely.
class CliRepair : public testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir / "src");
        MakeDir(dir / "pieces");
        source = MakeSource(dir / "src/data.bin", kSize);
        const CliResult split = RunCli({"split", "--size", "3", "--checksum", "--recovery", "30",
                                        dir / "src/data.bin", dir / "pieces"});
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on an
        // incomplete set.
        ASSERT_EQ(split.m_nExit, 0) << split.m_strErr;
        // The message promises one whole piece, and the tests below rely on that limit: one lost
        // piece can be rebuilt, two cannot.
        ASSERT_NE(
            split.m_strErr.find(Box("情報",
                                    "ファイルの分割が終了しました。\nリカバリファイルで、分割した"
                                    "ファイルを1個まで失っても元に戻せます。")),
            std::string::npos)
            << split.m_strErr;
        ASSERT_TRUE(Exists(dir / "pieces/data.bin.par2"));
    }

    std::string Piece(int nPiece) const { return dir / ("pieces/data" + Number(nPiece) + ".VRN"); }
    // Flips the lowest bit of one byte and keeps the length, so only the content can give the
    // damage away. The piece must be longer than 4000 bytes, and a second call on the same piece
    // would undo the first.
    void Damage(int nPiece) {
        std::string bytes = ReadFileBytes(Piece(nPiece));
        bytes[4000] = static_cast<char>(bytes[4000] ^ 1);
        WriteFileBytes(Piece(nPiece), bytes);
    }

    TempDir dir;
    std::string source;
};

TEST_F(CliRepair, RebuildsALostAndADamagedPieceFromEachKindOfFile) {
    // Any member of the set may name it: a piece, the checksum list or the recovery file. Each
    // pass starts from the files the previous one repaired, so a failed repair also upsets the
    // passes after it.
    for (const char* pszGiven : {"data001.VRN", "data.bin.sha256", "data.bin.par2"}) {
        SCOPED_TRACE(pszGiven);
        const std::string second = ReadFileBytes(Piece(2));
        const std::string third = ReadFileBytes(Piece(3));
        fs::remove(Piece(2));
        Damage(3);
        const CliResult repair = RunCli({"repair", dir / ("pieces/" + std::string(pszGiven))});
        EXPECT_EQ(repair.m_nExit, 0) << repair.m_strErr;
        EXPECT_EQ(repair.m_strOut,
                  "data001.VRN: OK\n"
                  "data002.VRN: 見つからないため作り直しました\n"
                  "data003.VRN: 壊れていたため作り直しました\n"
                  "data004.VRN: OK\n");
        EXPECT_EQ(repair.m_strErr, "");
        EXPECT_EQ(ReadFileBytes(Piece(2)), second);
        EXPECT_EQ(ReadFileBytes(Piece(3)), third);
        EXPECT_EQ(RunCli({"verify", Piece(1)}).m_nExit, 0);
    }
    // An intact set is a success too, with every piece reported as OK.
    const CliResult whole = RunCli({"repair", Piece(1)});
    EXPECT_EQ(whole.m_nExit, 0);
    EXPECT_EQ(whole.m_strOut,
              "data001.VRN: OK\ndata002.VRN: OK\ndata003.VRN: OK\ndata004.VRN: OK\n");
}

TEST_F(CliRepair, TooManyLostPiecesIsExitOneWithTheCount) {
    fs::remove(Piece(2));
    fs::remove(Piece(4));
    const CliResult repair = RunCli({"repair", Piece(1)});
    EXPECT_EQ(repair.m_nExit, 1);
    EXPECT_EQ(repair.m_strOut,
              "data001.VRN: OK\ndata002.VRN: 見つかりません\ndata003.VRN: OK\n"
              "data004.VRN: 見つかりません\n");
    // The number of blocks is left out of the comparison; only the text before and after it is
    // checked.
    EXPECT_TRUE(repair.m_strErr.starts_with("vrn-cli: 足りないブロックが")) << repair.m_strErr;
    EXPECT_NE(repair.m_strErr.find("個しかないため、修復できません。\n"), std::string::npos);
    // A repair that cannot succeed must not leave a partly rebuilt piece behind.
    EXPECT_FALSE(Exists(Piece(2)));
}

TEST_F(CliRepair, Par2VerifiesAndRepairsOurSet) {
    if (!HavePar2()) {
        GTEST_SKIP() << "par2 is not installed; tools/deps.sh test installs it";
    }
    // An independent program has to accept the set as it stands. It runs inside the folder because
    // the recovery file is given by its bare name.
    EXPECT_EQ(RunPar2(dir / "pieces", "verify data.bin.par2"), 0);
    const std::string second = ReadFileBytes(Piece(2));
    fs::remove(Piece(2));
    Damage(3);
    ASSERT_EQ(RunPar2(dir / "pieces", "repair -p data.bin.par2"), 0);
    EXPECT_EQ(ReadFileBytes(Piece(2)), second);
    EXPECT_EQ(RunCli({"verify", Piece(1)}).m_nExit, 0);
}

TEST_F(CliRepair, MergeOffersTheRepairAndRebuildsTheFile) {
    MakeDir(dir / "out");
    fs::remove(Piece(2));
    // The answer is written before the question appears and waits in the pipe, since RunCli sends
    // all input at once and then closes it.
    const CliResult merge = RunCli({"merge", Piece(1), dir / "out"}, "y\n");
    EXPECT_EQ(merge.m_nExit, 0) << merge.m_strErr;
    EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), source);
}

// Without a checksum list the merge finds a damaged piece through the recovery files; the
// answer comes from the input whatever -y or -n says (they answer the overwrite question).
TEST(CliRepairUnlisted, MergeAsksToRepairADamagedPiece) {
    // The last row sets -y against a typed n: if the option answered the repair question, the
    // piece would be rebuilt and the row would fail.
    const struct {
        const char* pszOption;
        const char* pszAnswer;
        bool bRebuilt;
    } kCases[] = {{"-y", "y\n", true}, {"-n", "n\n", false}, {"-y", "n\n", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.pszOption << " " << c.pszAnswer);
        // A new folder for each row, since a row changes a piece and leaves a merged file that
        // would bring up the overwrite question in the next.
        TempDir dir;
        MakeDir(dir / "src");
        MakeDir(dir / "pieces");
        MakeDir(dir / "out");
        const std::string source = MakeSource(dir / "src/data.bin", kSize);
        ASSERT_EQ(RunCli({"split", "--size", "3", "--recovery", "30", dir / "src/data.bin",
                          dir / "pieces"})
                      .m_nExit,
                  0);
        const std::string strPiece = dir / "pieces/data003.VRN";
        const std::string whole = ReadFileBytes(strPiece);
        std::string damaged = whole;
        damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 1);
        WriteFileBytes(strPiece, damaged);
        const CliResult merge =
            RunCli({"merge", c.pszOption, dir / "pieces/data001.VRN", dir / "out"}, c.pszAnswer);
        // Declining the repair is no error: the merge still ends with 0 and its closing message,
        // but the merged file differs from the source.
        EXPECT_EQ(merge.m_nExit, 0) << merge.m_strErr;
        EXPECT_NE(merge.m_strErr.find("確認: ファイル\n" + strPiece +
                                      "\nは壊れています。\nリカバリファイルで修復しますか？"),
                  std::string::npos)
            << merge.m_strErr;
        EXPECT_NE(merge.m_strErr.find(kMergeDone), std::string::npos) << merge.m_strErr;
        EXPECT_EQ(ReadFileBytes(strPiece), c.bRebuilt ? whole : damaged);
        EXPECT_EQ(ReadFileBytes(dir / "out/data.bin") == source, c.bRebuilt);
    }
}

// The automatic size takes recovery files too; a folder with room holds the file in one piece.
TEST(CliRecoveryAutoSize, SplitsWithRecoveryFilesThatRepairTheirPiece) {
    TempDir dir;
    MakeDir(dir / "src");
    MakeDir(dir / "pieces");
    MakeSource(dir / "src/data.bin", kSize);
    const CliResult split =
        RunCli({"split", "--size", "0", "--recovery", "20", dir / "src/data.bin", dir / "pieces"});
    ASSERT_EQ(split.m_nExit, 0) << split.m_strErr;
    // With a single piece, losing it means losing everything, and 20 percent recovery data cannot
    // replace that, so the message promises only the repair of a damaged part.
    EXPECT_NE(split.m_strErr.find(Box("情報",
                                      "ファイルの分割が終了しました。\nリカバリファイルで直せる"
                                      "のは分割したファイルの壊れた一部分だけです。")),
              std::string::npos)
        << split.m_strErr;
    const std::string strPiece = dir / "pieces/data001.VRN";
    const std::string bytes = ReadFileBytes(strPiece);
    std::string damaged = bytes;
    damaged[100000] = static_cast<char>(damaged[100000] ^ 1);
    WriteFileBytes(strPiece, damaged);
    const CliResult repair = RunCli({"repair", strPiece});
    EXPECT_EQ(repair.m_nExit, 0) << repair.m_strErr;
    EXPECT_EQ(repair.m_strOut, "data001.VRN: 壊れていたため作り直しました\n");
    EXPECT_EQ(ReadFileBytes(strPiece), bytes);
    // Here par2 is an extra check, so its absence doesn't skip the test.
    if (HavePar2()) {
        EXPECT_EQ(RunPar2(dir / "pieces", "verify data.bin.par2"), 0);
    }
}

// The error is only the middle of the expected output; the test adds the program name before it
// and the help hint after it.
struct UsageCase {
    std::vector<std::string> m_args;
    const char* m_pszError;
};

// For --recovery, 0 and 101 lie just outside the accepted 1 to 100, x is no number, and the last
// of these rows ends before the value.
const UsageCase kUsageCases[] = {
    {{"repair"}, "FILE を指定してください。"},
    {{"split", "--size", "3", "--recovery", "0", "a", "b"},
     "--recovery には 1 から 100 の数 (冗長度 %) を指定してください。"},
    {{"split", "--size", "3", "--recovery", "101", "a", "b"},
     "--recovery には 1 から 100 の数 (冗長度 %) を指定してください。"},
    {{"split", "--size", "3", "--recovery", "x", "a", "b"},
     "--recovery には 1 から 100 の数 (冗長度 %) を指定してください。"},
    {{"split", "--size", "3", "a", "b", "--recovery"},
     "--recovery には 1 から 100 の数 (冗長度 %) を指定してください。"},
    {{"repair", "a", "verify"}, "repair は split、merge や verify と同時に指定できません。"},
    {{"repair", "a", "b"}, "余分な引数です: b"},
};

class CliRepairUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CliRepairUsage, IsExitTwoNamingTheProblem) {
    const CliResult result = RunCli(GetParam().m_args);
    EXPECT_EQ(result.m_nExit, 2);
    // Compares the whole of standard error, so any additional message fails the case as well.
    EXPECT_EQ(result.m_strErr, std::string("vrn-cli: ") + GetParam().m_pszError +
                                   "\n詳しくは vrn-cli --help を参照してください。\n");
}

// Every row of the table becomes a test of its own, so a new usage error needs only a new row.
INSTANTIATE_TEST_SUITE_P(Arguments, CliRepairUsage, testing::ValuesIn(kUsageCases));

}  // namespace
}  // namespace vrn::test
