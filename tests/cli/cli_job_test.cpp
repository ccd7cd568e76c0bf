// Whole split and merge jobs through vrn-cli, with pipes for all three standard files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "cli_files.h"
#include "cli_process.h"

namespace vrn::test {
namespace {

struct RoundTripCase {
    const char* m_szName;
    std::vector<std::string> m_options;
    std::size_t m_nFileSize;
    std::vector<std::string> m_pieces;
    long long m_nCapacity;      // size of every piece but the last
    const char* m_szMergeFrom;  // the first piece, the batch file, or nothing to merge
    bool m_bHeaders;
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.m_szName; }
};

class CliRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CliRoundTrip, SplitsAndMergesBackTheSameFile) {
    const RoundTripCase& c = GetParam();
    TempDir dir;
    MakeDir(dir / "src");
    MakeDir(dir / "pieces");
    MakeDir(dir / "out");
    const std::string source = MakeSource(dir / "src/data.bin", c.m_nFileSize);

    std::vector<std::string> args{"split"};
    args.insert(args.end(), c.m_options.begin(), c.m_options.end());
    args.push_back(dir / "src/data.bin");
    args.push_back(dir / "pieces");
    const CliResult split = RunCli(args);
    ASSERT_EQ(split.m_nExit, 0) << split.m_strErr;
    // No progress line when standard error is not a terminal: the completion box alone.
    EXPECT_EQ(split.m_strErr, kSplitDone);
    EXPECT_EQ(split.m_strOut, "");

    std::string joined;
    for (std::size_t i = 0; i < c.m_pieces.size(); ++i) {
        const std::string piece = dir / ("pieces/" + c.m_pieces[i]);
        ASSERT_TRUE(Exists(piece)) << piece;
        if (i + 1 < c.m_pieces.size()) {
            EXPECT_EQ(SizeOf(piece), c.m_nCapacity) << piece;
        }
        joined += ReadFileBytes(piece);
    }
    const bool bBatch = std::string_view(c.m_szMergeFrom) == "Merge.bat";
    EXPECT_EQ(Exists(dir / "pieces/Merge.bat"), bBatch);
    if (!c.m_bHeaders) {
        EXPECT_TRUE(joined == source) << "plain pieces are slices of the file";
    }
    if (*c.m_szMergeFrom == '\0') {
        return;
    }

    const CliResult merge =
        RunCli({"merge", dir / ("pieces/" + std::string(c.m_szMergeFrom)), dir / "out"});
    ASSERT_EQ(merge.m_nExit, 0) << merge.m_strErr;
    EXPECT_EQ(merge.m_strErr, kMergeDone);
    EXPECT_TRUE(ReadFileBytes(dir / "out/data.bin") == source);
    EXPECT_EQ(ModifiedTime(dir / "out/data.bin"), kSourceTime);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, CliRoundTrip,
    testing::Values(RoundTripCase{"HeadersVrn",
                                  {"--size", "3"},
                                  1600000,
                                  {"data001.VRN", "data002.VRN", "data003.VRN"},
                                  730112,
                                  "data001.VRN",
                                  true},
                    RoundTripCase{"HeadersOwnExtension",
                                  {"--size=1", "--naming=1"},
                                  3000000,
                                  {"data001.bin", "data002.bin", "data003.bin"},
                                  1457664,
                                  "data001.bin",
                                  true},
                    RoundTripCase{
                        "AutomaticOnePiece", {}, 100000, {"data001.VRN"}, 0, "data001.VRN", true},
                    RoundTripCase{"PlainWithBatch",
                                  {"--size", "3", "--no-header", "--batch"},
                                  1600000,
                                  {"data001.VRN", "data002.VRN", "data003.VRN"},
                                  730112,
                                  "Merge.bat",
                                  false},
                    RoundTripCase{"PlainNumberExtensionWithBatch",
                                  {"--size", "2", "--naming", "2", "--no-header", "--batch"},
                                  2600000,
                                  {"data.001", "data.002", "data.003"},
                                  1250304,
                                  "Merge.bat",
                                  false},
                    RoundTripCase{"PlainWithoutBatch",
                                  {"--size", "4", "--no-header"},
                                  7000000,
                                  {"data001.VRN", "data002.VRN", "data003.VRN"},
                                  3145728,
                                  "",
                                  false},
                    // The custom size counts the header, as a preset does.
                    RoundTripCase{"CustomSizeWithHeaders",
                                  {"--bytes", "1.5M"},
                                  3500000,
                                  {"data001.VRN", "data002.VRN", "data003.VRN"},
                                  1572864,
                                  "data001.VRN",
                                  true},
                    RoundTripCase{"CustomSizeEntryPlainWithBatch",
                                  {"--size", "5", "--bytes", "700000", "--no-header", "--batch",
                                   "--naming", "2"},
                                  2000000,
                                  {"data.001", "data.002", "data.003"},
                                  700000,
                                  "Merge.bat",
                                  false}),
    [](const testing::TestParamInfo<RoundTripCase>& testInfo) { return testInfo.param.m_szName; });

// Three pieces with headers of dir/src/data.bin in dir/pieces.
std::string SplitThree(const TempDir& dir) {
    MakeDir(dir / "src");
    MakeDir(dir / "pieces");
    MakeDir(dir / "out");
    std::string source = MakeSource(dir / "src/data.bin", 1600000);
    const CliResult split = RunCli({"split", "--size", "3", dir / "src/data.bin", dir / "pieces"});
    EXPECT_EQ(split.m_nExit, 0) << split.m_strErr;
    return source;
}

TEST(CliJob, NoToReplacingAPieceThenYesToStoppingLeavesEverythingAsItWas) {
    TempDir dir;
    MakeDir(dir / "src");
    MakeDir(dir / "pieces");
    MakeSource(dir / "src/data.bin", 1600000);
    const std::string piece1 = dir / "pieces/data001.VRN";
    WriteFileBytes(piece1, "old piece");

    const CliResult result =
        RunCli({"split", "--size", "3", dir / "src/data.bin", dir / "pieces"}, "n\ny\n");
    EXPECT_EQ(result.m_nExit, 1);
    EXPECT_EQ(result.m_strErr, OverwritePiece(piece1) + kOverwritePrompt + "n\n" + kStopQuestion +
                                   kYesNoPrompt + "y\n");
    EXPECT_EQ(ReadFileBytes(piece1), "old piece");
    EXPECT_FALSE(Exists(dir / "pieces/data002.VRN"));
    EXPECT_FALSE(Exists(dir / "pieces/Merge.bat"));
}

TEST(CliJob, NoToReplacingTheRebuiltFileStopsTheMergeAtOnce) {
    TempDir dir;
    SplitThree(dir);
    WriteFileBytes(dir / "out/data.bin", "keep me");
    const CliResult result = RunCli({"merge", dir / "pieces/data001.VRN", dir / "out"}, "n\n");
    EXPECT_EQ(result.m_nExit, 1);
    EXPECT_EQ(result.m_strErr, OverwritePiece(dir / "out/data.bin") + kOverwritePrompt + "n\n");
    EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), "keep me");
}

struct EndOfInputCase {
    const char* m_szName;
    bool m_bNoStdin;
    friend void PrintTo(const EndOfInputCase& c, std::ostream* os) { *os << c.m_szName; }
};

class CliEndOfInput : public testing::TestWithParam<EndOfInputCase> {};

TEST_P(CliEndOfInput, AMissingPieceStopsTheMergeInsteadOfAskingForever) {
    TempDir dir;
    const std::string source = SplitThree(dir);
    const std::string piece2 = dir / "pieces/data002.VRN";
    ASSERT_EQ(std::remove(piece2.c_str()), 0);

    CliOptions options;
    options.m_bNoStdin = GetParam().m_bNoStdin;
    CliProcess process({"merge", dir / "pieces/data001.VRN", dir / "out"}, options);
    const CliResult result = process.Finish(20);
    ASSERT_FALSE(result.m_bTimedOut);
    EXPECT_LT(process.Elapsed(), 10.0);
    EXPECT_EQ(result.m_nExit, 1);
    EXPECT_EQ(result.m_strErr, MediumQuestion(piece2) + kOkCancelPrompt +
                                   "キャンセル (入力の終わり)\n" + kStopQuestion + kYesNoPrompt +
                                   "はい (入力の終わり)\n");
    // A stopped merge keeps what it wrote: the data of piece 1 (its header holds 38 bytes and
    // the name data.bin).
    EXPECT_TRUE(ReadFileBytes(dir / "out/data.bin") == source.substr(0, 730112 - 46));
}

INSTANTIATE_TEST_SUITE_P(Inputs, CliEndOfInput,
                         testing::Values(EndOfInputCase{"EmptyPipe", false},
                                         EndOfInputCase{"NoDescriptor", true}),
                         [](const testing::TestParamInfo<EndOfInputCase>& testInfo) {
                             return testInfo.param.m_szName;
                         });

TEST(CliJob, AnswersOutsideTheChoicesAskAgainAndAnEmptyLineTakesTheFirstButton) {
    TempDir dir;
    SplitThree(dir);
    const std::string piece2 = dir / "pieces/data002.VRN";
    ASSERT_EQ(std::remove(piece2.c_str()), 0);

    // "x" and "yes" are no choice of an OK/Cancel box; "" is OK (asked again, the piece is
    // still missing); "c" asks to stop, "n" goes back; " C " (letter case, blanks, CR) also
    // cancels; "y" stops. Answers from a pipe are repeated after their prompt.
    const CliResult result = RunCli({"merge", dir / "pieces/data001.VRN", dir / "out"},
                                    "x\nyes\n\nc\nn\n C \r\ny\nleft over\n");
    EXPECT_EQ(result.m_nExit, 1);
    const std::string hint = "o か c を入力してください。\n";
    const std::string medium = MediumQuestion(piece2);
    EXPECT_EQ(result.m_strErr, medium + kOkCancelPrompt + "x\n" + hint + kOkCancelPrompt + "yes\n" +
                                   hint + kOkCancelPrompt + "\n" + medium + kOkCancelPrompt +
                                   "c\n" + kStopQuestion + kYesNoPrompt + "n\n" + medium +
                                   kOkCancelPrompt + "C\n" + kStopQuestion + kYesNoPrompt + "y\n");
}

TEST(CliJob, BatchFileJoinIsCreatedInTheFolderAndReplacedOnlyWhenAllowed) {
    TempDir dir;
    MakeDir(dir / "pieces");
    const std::string source = MakeSource(dir / "data.bin", 1000000);
    CliOptions inDir;
    inDir.m_strWorkDir = dir.Path();
    // Relative names: the source in the working folder, the batch file in FOLDER.
    const std::vector<std::string> args{"split",        "--size", "3",        "--no-header",
                                        "--batch-file", "join",   "data.bin", "pieces"};
    const CliResult first = RunCli(args, {}, inDir);
    ASSERT_EQ(first.m_nExit, 0) << first.m_strErr;
    EXPECT_EQ(first.m_strErr, kSplitDone);
    const std::string batch = dir / "pieces/join.bat";
    const std::string script = ReadFileBytes(batch);
    EXPECT_EQ(script.rfind("@echo off\r\nrem Morvella\r\nrem 2\r\n", 0), 0u);
    EXPECT_NE(script.find("join.bat"), std::string::npos);
    EXPECT_FALSE(Exists(dir / "pieces/Merge.bat"));

    // Again over the same files: both pieces are asked for, then the batch file.
    WriteFileBytes(batch, "mine");
    const std::string question = Box("確認", batch + " は既に存在します。\n上書きしますか？");
    const CliResult kept = RunCli(args, "y\ny\nn\n", inDir);
    EXPECT_EQ(kept.m_nExit, 0) << kept.m_strErr;
    EXPECT_EQ(kept.m_strErr, OverwritePiece("pieces/data001.VRN") + kOverwritePrompt + "y\n" +
                                 OverwritePiece("pieces/data002.VRN") + kOverwritePrompt + "y\n" +
                                 question + kOverwritePrompt + "n\n" + kSplitDone);
    EXPECT_EQ(ReadFileBytes(batch), "mine");

    const CliResult replaced = RunCli(args, "y\ny\ny\n", inDir);
    EXPECT_EQ(replaced.m_nExit, 0) << replaced.m_strErr;
    EXPECT_EQ(CountOf(replaced.m_strErr, question), 1u);
    // Written anew (its access time line may differ: the split has just read the source).
    EXPECT_EQ(ReadFileBytes(batch).rfind("@echo off\r\nrem Morvella\r\nrem 2\r\n", 0), 0u);

    // The batch file drives the merge.
    MakeDir(dir / "out");
    const CliResult merge = RunCli({"merge", "pieces/join.bat", "out"}, {}, inDir);
    EXPECT_EQ(merge.m_nExit, 0) << merge.m_strErr;
    EXPECT_TRUE(ReadFileBytes(dir / "out/data.bin") == source);
}

// Plain pieces under every naming that numbers them get the batch file (with headers, or under
// one name for all pieces, the batch option is a usage error).
TEST(CliJob, BatchFileIsWrittenForPlainPiecesOfEveryNumberedNaming) {
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--no-header", "--batch"},
             {"--no-header", "--naming", "1", "--batch-file", "join"},
             {"--no-header", "--naming", "2", "--batch"}}) {
        TempDir dir;
        MakeDir(dir / "pieces");
        MakeSource(dir / "data.bin", 1600000);
        std::vector<std::string> args{"split", "--size", "3"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(dir / "data.bin");
        args.push_back(dir / "pieces");
        const CliResult split = RunCli(args);
        ASSERT_EQ(split.m_nExit, 0) << split.m_strErr;
        EXPECT_EQ(split.m_strErr, kSplitDone);
        const bool bNamed = std::find(options.begin(), options.end(), "join") != options.end();
        const std::string batch = dir / (bNamed ? "pieces/join.bat" : "pieces/Merge.bat");
        EXPECT_EQ(ReadFileBytes(batch).rfind("@echo off\r\nrem Morvella\r\nrem 3\r\n", 0), 0u)
            << batch;
    }
}

// The script and the batch-driven merge join whole pieces: from pieces with headers (split
// again over plain ones) the file cannot be rebuilt, and the merge says so instead of reporting
// success.
TEST(CliJob, BatchMergeOfPiecesWithHeadersFailsWithTheSizeError) {
    TempDir dir;
    MakeDir(dir / "pieces");
    MakeDir(dir / "out");
    MakeSource(dir / "data.bin", 1600000);
    ASSERT_EQ(
        RunCli({"split", "--size", "3", "--no-header", "--batch", dir / "data.bin", dir / "pieces"})
            .m_nExit,
        0);
    ASSERT_EQ(RunCli({"-y", "split", "--size", "3", dir / "data.bin", dir / "pieces"}).m_nExit, 0);
    const CliResult merge = RunCli({"merge", dir / "pieces/Merge.bat", dir / "out"});
    EXPECT_EQ(merge.m_nExit, 1);
    EXPECT_NE(merge.m_strErr.find("ｴﾗｰ: 結合したファイルのサイズが元のファイルと一致しません。"),
              std::string::npos)
        << merge.m_strErr;
    EXPECT_EQ(CountOf(merge.m_strErr, kMergeDone), 0u);
}

// The exit status is 0 only for a job that completed without an error on the way and whose
// messages all reached standard error: a batch file that could not be written, after a split
// that succeeded, is an error.
TEST(CliJob, ErrorOnTheWayOrLostMessagesExitWithOne) {
    TempDir dir;
    MakeDir(dir / "pieces");
    MakeSource(dir / "data.bin", 1000000);
    const CliResult refused = RunCli({"split", "--size", "3", "--no-header", "--batch-file", "a\"b",
                                      dir / "data.bin", dir / "pieces"});
    EXPECT_EQ(refused.m_nExit, 1);
    EXPECT_TRUE(EndsWith(refused.m_strErr, kSplitDone)) << refused.m_strErr;
    EXPECT_NE(refused.m_strErr.find("ｴﾗｰ: バッチファイル名\na\"b.bat\n"), std::string::npos)
        << refused.m_strErr;
    EXPECT_FALSE(Exists(dir / "pieces/a\"b.bat"));

    // The same split with nowhere to show its messages: the pieces are written, but the user
    // was told nothing.
    CliOptions lost;
    lost.m_strErrPath = "/dev/full";
    MakeDir(dir / "again");
    const CliResult unseen =
        RunCli({"split", "--size", "3", "--no-header", dir / "data.bin", dir / "again"}, {}, lost);
    EXPECT_EQ(unseen.m_nExit, 1);
    EXPECT_EQ(SizeOf(dir / "again/data002.VRN"), 1000000 - 730112);

    // And with a standard error that takes it, the same job is done.
    MakeDir(dir / "third");
    const CliResult done =
        RunCli({"split", "--size", "3", "--no-header", dir / "data.bin", dir / "third"});
    EXPECT_EQ(done.m_nExit, 0) << done.m_strErr;
    EXPECT_EQ(done.m_strErr, kSplitDone);
}

TEST(CliJob, BatchFileNamesWithExtensionOrFolderAreKept) {
    TempDir dir;
    MakeDir(dir / "pieces");
    MakeDir(dir / "elsewhere");
    MakeSource(dir / "data.bin", 1000000);
    for (const auto& [name, path] : std::vector<std::pair<std::string, std::string>>{
             {"join.cmd", dir / "pieces/join.cmd"},
             {dir / "elsewhere/abs", dir / "elsewhere/abs.bat"}}) {
        const CliResult result = RunCli({"split", "--size", "3", "--no-header", "--batch-file",
                                         name, dir / "data.bin", dir / "pieces"},
                                        "y\ny\n");
        EXPECT_EQ(result.m_nExit, 0) << result.m_strErr;
        EXPECT_TRUE(Exists(path)) << path;
    }
}

TEST(CliJob, AnswersAreReadNoFurtherThanTheLineTheyNeed) {
    TempDir dir;
    SplitThree(dir);
    ASSERT_EQ(std::remove((dir / "pieces/data002.VRN").c_str()), 0);
    // vrn-cli and cat share one standard input: what vrn-cli did not need is left for cat.
    const CliResult result = RunCli({"-c", "\"$0\" merge \"$1\" \"$2\"; echo \"status $?\"; cat",
                                     VRN_CLI_PATH, dir / "pieces/data001.VRN", dir / "out"},
                                    "c\ny\nfor the next program\n",
                                    CliOptions{{}, false, false, "/bin/sh", false, {}, {}, {}, {}});
    EXPECT_EQ(result.m_nExit, 0);
    EXPECT_EQ(result.m_strOut, "status 1\nfor the next program\n");
}

// The desktop program's options stay its own: a run leaves no profile behind, and one that asks
// for other options changes nothing.
TEST(CliJob, NeverReadsOrWritesTheProfile) {
    TempDir dir;
    MakeDir(dir / "config");
    MakeDir(dir / "pieces");
    MakeDir(dir / "out");
    const std::string source = MakeSource(dir / "data.bin", 1600000);
    const char* szOld = std::getenv("XDG_CONFIG_HOME");
    const std::string oldConfig = szOld != nullptr ? szOld : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const CliResult split = RunCli({"split", "--size", "3", dir / "data.bin", dir / "pieces"});
    const bool bWritten = Exists(dir / "config/VRN.INI");
    // Without headers at merge time the pieces would be joined whole.
    const std::string profile = "[Option]\r\nMakeBatch=1\r\nHeader=0\r\nFile=2\r\n";
    WriteFileBytes(dir / "config/VRN.INI", profile);
    const CliResult merge = RunCli({"merge", dir / "pieces/data001.VRN", dir / "out"});
    if (szOld != nullptr) {
        ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(split.m_nExit, 0) << split.m_strErr;
    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(Exists(dir / "pieces/Merge.bat"));
    EXPECT_EQ(merge.m_nExit, 0) << merge.m_strErr;
    EXPECT_TRUE(ReadFileBytes(dir / "out/data.bin") == source);
    EXPECT_EQ(ReadFileBytes(dir / "config/VRN.INI"), profile);
}
}  // namespace
}  // namespace vrn::test
