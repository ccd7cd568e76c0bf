// vrn-cli's -q, -y and -n, and what an empty line answers to a question that would replace a
// file.

#include <gtest/gtest.h>

#include <cstdio>

#include "cli_files.h"
#include "cli_process.h"

namespace vrn::test {
namespace {

// Three pieces with headers of dir/src/data.bin in dir/pieces; dir/out is empty.
std::string SplitThree(const TempDir& dir) {
    // The three folders must exist before the split. The two directories pieces and out stay
    // apart, so a merge into out never meets the source file.
    MakeDir(dir / "src");
    MakeDir(dir / "pieces");
    MakeDir(dir / "out");
    std::string source = MakeSource(dir / "src/data.bin", 1600000);
    const CliResult split = RunCli({"split", "--size", "3", dir / "src/data.bin", dir / "pieces"});
    // This has to be an EXPECT: a gtest ASSERT expands to a plain return, which a function that
    // returns a string cannot contain. A failed split is therefore reported, but the calling test
    // goes on.
    EXPECT_EQ(split.m_nExit, 0) << split.m_strErr;
    return source;
}

// Builds the arguments only and runs nothing. They repeat the command of SplitThree, with the same
// source, size and folder, so the new pieces get the names of those already there and each one
// raises the question about replacing a file. Call SplitThree first, since src/data.bin comes from
// it.
std::vector<std::string> SplitAgain(const TempDir& dir, std::vector<std::string> options = {}) {
    std::vector<std::string> args{"split", "--size", "3"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir / "src/data.bin");
    args.push_back(dir / "pieces");
    return args;
}

struct QuietCase {
    const char* m_szName;
    bool m_bTerminal;
    // gtest finds PrintTo through the argument's namespace and uses it in its messages, which then
    // show the case's name instead of the raw bytes of the struct.
    friend void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.m_szName; }
};

class CliQuiet : public testing::TestWithParam<QuietCase> {};

TEST_P(CliQuiet, ShowsNoInformationAndNoStatusLine) {
    TempDir dir;
    MakeDir(dir / "pieces");
    MakeDir(dir / "out");
    const std::string source = MakeSource(dir / "data.bin", 1600000);
    CliOptions options;
    options.m_bTerminal = GetParam().m_bTerminal;
    // Each spelling is tried in both positions: before the subcommand in the split, after it in
    // the merge.
    for (const std::string flag : {"-q", "--quiet"}) {
        const CliResult split =
            RunCli({flag, "split", "--size", "3", dir / "data.bin", dir / "pieces"}, {}, options);
        EXPECT_EQ(split.m_nExit, 0);
        EXPECT_EQ(split.m_strErr, "");
        const CliResult merge =
            RunCli({"merge", flag, dir / "pieces/data001.VRN", dir / "out"}, {}, options);
        EXPECT_EQ(merge.m_nExit, 0);
        EXPECT_EQ(merge.m_strErr, "");
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both strings
        // of 1600000 bytes.
        EXPECT_TRUE(ReadFileBytes(dir / "out/data.bin") == source);
        // The rebuilt file and the pieces are removed so that the second spelling starts from
        // empty folders. Left in place, they would raise questions about replacing them, and those
        // are shown even under -q.
        ASSERT_EQ(std::remove((dir / "out/data.bin").c_str()), 0);
        for (int n = 1; n <= 3; ++n) {
            ASSERT_EQ(std::remove((dir / ("pieces/data" + Number(n) + ".VRN")).c_str()), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, CliQuiet,
                         testing::Values(QuietCase{"Pipe", false}, QuietCase{"Terminal", true}),
                         [](const testing::TestParamInfo<QuietCase>& testInfo) {
                             // The name becomes the suffix of the test's name, so it must be
                             // unique within the list and hold only letters, digits and
                             // underscores.
                             return testInfo.param.m_szName;
                         });

// A plain TEST may share the name: the parameterized cases above are registered as
// Outputs/CliQuiet, a suite of their own.
TEST(CliQuiet, StillAsksQuestionsAndShowsErrors) {
    TempDir dir;
    SplitThree(dir);
    const std::string piece2 = dir / "pieces/data002.VRN";
    ASSERT_EQ(std::remove(piece2.c_str()), 0);
    // The request for a medium is a 情報 box with a choice: it is a question.
    const CliResult missing = RunCli({"-q", "merge", dir / "pieces/data001.VRN", dir / "out"});
    // No input is given, so the end of input answers both questions: cancel for the medium, then
    // yes to stopping, which ends the merge with status 1.
    EXPECT_EQ(missing.m_nExit, 1);
    EXPECT_EQ(missing.m_strErr, MediumQuestion(piece2) + kOkCancelPrompt +
                                    "キャンセル (入力の終わり)\n" + kStopQuestion + kYesNoPrompt +
                                    "はい (入力の終わり)\n");

    const CliResult error = RunCli({"-q", "merge", dir / "pieces/none001.VRN", dir / "out"});
    EXPECT_EQ(error.m_nExit, 1);
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the rest of the error text open.
    EXPECT_EQ(error.m_strErr.rfind("ｴﾗｰ: ", 0), 0u) << error.m_strErr;
}

// With -y or -n the questions about replacing a file are answered by the command line: quiet,
// neither they nor their answers are shown, so a quiet job that succeeds writes nothing.
struct QuietAnsweredCase {
    const char* m_szName;
    const char* m_szFlag;
    // The status expected of both the split and the merge. It also tells whether the old file
    // survives: 0 means replaced, anything else kept.
    int m_nExit;
    friend void PrintTo(const QuietAnsweredCase& c, std::ostream* os) { *os << c.m_szName; }
};

class CliQuietAnswered : public testing::TestWithParam<QuietAnsweredCase> {};

TEST_P(CliQuietAnswered, ShowsNeitherTheQuestionsNorTheirAnswers) {
    TempDir dir;
    SplitThree(dir);
    WriteFileBytes(dir / "out/data.bin", "old file");
    const std::string flag = GetParam().m_szFlag;
    const CliResult split = RunCli(SplitAgain(dir, {"-q", flag}), "n\nn\nn\nn\n");
    EXPECT_EQ(split.m_nExit, GetParam().m_nExit);
    EXPECT_EQ(split.m_strErr, "");
    EXPECT_EQ(split.m_strOut, "");
    const CliResult merge = RunCli({"-q", flag, "merge", dir / "pieces/data001.VRN", dir / "out"});
    EXPECT_EQ(merge.m_nExit, GetParam().m_nExit);
    EXPECT_EQ(merge.m_strErr, "");
    // Both sides are booleans. For -y the status is 0, so the file must no longer be the old one
    // (false == false); for -n it is 1, so it must still be there (true == true).
    EXPECT_EQ(ReadFileBytes(dir / "out/data.bin") == "old file", GetParam().m_nExit != 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, CliQuietAnswered,
                         testing::Values(QuietAnsweredCase{"Yes", "-y", 0},
                                         QuietAnsweredCase{"NoClobber", "-n", 1}),
                         [](const testing::TestParamInfo<QuietAnsweredCase>& testInfo) {
                             return testInfo.param.m_szName;
                         });

TEST(CliYes, ReplacesEveryFileWithoutReadingAnAnswer) {
    TempDir dir;
    const std::string source = SplitThree(dir);
    // The damaged first piece has to be really replaced by the split, or the merge below could not
    // give back the source.
    WriteFileBytes(dir / "pieces/data001.VRN", "old piece");
    WriteFileBytes(dir / "out/data.bin", "old file");
    for (const std::string flag : {"-y", "--yes"}) {
        // The answers given would refuse: -y does not read them.
        const CliResult split = RunCli(SplitAgain(dir, {flag}), "n\nn\nn\nn\n");
        EXPECT_EQ(split.m_nExit, 0) << split.m_strErr;
        std::string expected;
        for (int n = 1; n <= 3; ++n) {
            // One question for each piece, in order. The answer shown names the long option even
            // when the short one was given.
            expected +=
                OverwritePiece(dir / ("pieces/data" + Number(n) + ".VRN")) + "はい (--yes)\n";
        }
        EXPECT_EQ(split.m_strErr, expected + kSplitDone);

        const CliResult merge =
            RunCli({"merge", dir / "pieces/data001.VRN", dir / "out", flag}, "n\n");
        EXPECT_EQ(merge.m_nExit, 0) << merge.m_strErr;
        EXPECT_EQ(merge.m_strErr,
                  OverwritePiece(dir / "out/data.bin") + "はい (--yes)\n" + kMergeDone);
        EXPECT_TRUE(ReadFileBytes(dir / "out/data.bin") == source);
    }
}

TEST(CliNoClobber, NeverReplacesAFileAndEndsTheJob) {
    TempDir dir;
    SplitThree(dir);
    const std::string piece1 = dir / "pieces/data001.VRN";
    const std::string piece2 = dir / "pieces/data002.VRN";
    WriteFileBytes(piece2, "old piece");
    ASSERT_EQ(std::remove(piece1.c_str()), 0);
    WriteFileBytes(dir / "out/data.bin", "keep me");
    for (const std::string flag : {"-n", "--no-clobber"}) {
        // Answers that would replace: -n does not read them.
        const CliResult split = RunCli(SplitAgain(dir, {flag}), "y\ny\ny\ny\n");
        EXPECT_EQ(split.m_nExit, 1);
        // Piece 1 is new and written; the refusal for piece 2 ends the split there.
        EXPECT_EQ(split.m_strErr, OverwritePiece(piece2) + "いいえ (--no-clobber)\n" +
                                      kStopQuestion + "はい (--no-clobber)\n");
        EXPECT_EQ(ReadFileBytes(piece2), "old piece");
        EXPECT_GT(SizeOf(piece1), 0);
        // Piece 1 must be missing again for the next spelling; otherwise the split would already
        // stop at a question about piece 1.
        ASSERT_EQ(std::remove(piece1.c_str()), 0);
    }
    // The loop leaves piece 1 missing and piece 2 overwritten, so the whole set is made anew
    // before it can be merged.
    ASSERT_EQ(RunCli(SplitAgain(dir, {"-y"})).m_nExit, 0);
    const CliResult merge = RunCli({"-n", "merge", piece1, dir / "out"}, "y\n");
    EXPECT_EQ(merge.m_nExit, 1);
    // Unlike the split, a refused merge ends at once, without the stop question.
    EXPECT_EQ(merge.m_strErr, OverwritePiece(dir / "out/data.bin") + "いいえ (--no-clobber)\n");
    EXPECT_EQ(ReadFileBytes(dir / "out/data.bin"), "keep me");
}

TEST(CliNoClobber, KeepsAnExistingBatchFileAndTheSplitStillSucceeds) {
    TempDir dir;
    MakeDir(dir / "pieces");
    MakeSource(dir / "data.bin", 1000000);
    const std::string batch = dir / "pieces/Merge.bat";
    WriteFileBytes(batch, "mine");
    // The folder holds no pieces yet, so the batch file is the only thing to ask about. Refusing
    // it brings no stop question and leaves the status at 0.
    const CliResult result = RunCli(
        {"split", "-n", "--size", "3", "--no-header", "--batch", dir / "data.bin", dir / "pieces"});
    EXPECT_EQ(result.m_nExit, 0) << result.m_strErr;
    EXPECT_EQ(result.m_strErr, Box("確認", batch + " は既に存在します。\n上書きしますか？") +
                                   "いいえ (--no-clobber)\n" + kSplitDone);
    EXPECT_EQ(ReadFileBytes(batch), "mine");
}

// An Enter pressed without thinking keeps the file; the stop question and the others keep
// their first button.
struct EmptyAnswerCase {
    const char* m_szName;
    // A function rather than a ready list, because the paths depend on the temporary folder, which
    // exists only once the test runs. It may also prepare that folder, as the BatchFile case does.
    // Being a plain function pointer, it takes only lambdas without captures.
    std::vector<std::string> (*m_args)(const TempDir& dir);
    const char* m_szKept;  // the file the empty answer keeps, under dir
    std::string (*m_expected)(const TempDir& dir);
    int m_nExit;
    friend void PrintTo(const EmptyAnswerCase& c, std::ostream* os) { *os << c.m_szName; }
};

class CliEmptyAnswer : public testing::TestWithParam<EmptyAnswerCase> {};

TEST_P(CliEmptyAnswer, DoesNotReplaceTheFile) {
    TempDir dir;
    SplitThree(dir);
    const EmptyAnswerCase& param = GetParam();
    // Written after SplitThree, which would otherwise meet the file or write over it, and before
    // m_args is called.
    WriteFileBytes(dir / param.m_szKept, "keep me");
    // Four empty lines are more than any case needs: Piece reads two, the others one. Spare lines
    // keep the end of input from being what answers.
    const CliResult result = RunCli(param.m_args(dir), "\n\n\n\n");
    EXPECT_EQ(result.m_nExit, param.m_nExit) << result.m_strErr;
    EXPECT_EQ(result.m_strErr, param.m_expected(dir));
    EXPECT_EQ(ReadFileBytes(dir / param.m_szKept), "keep me");
}

INSTANTIATE_TEST_SUITE_P(
    Questions, CliEmptyAnswer,
    testing::Values(
        EmptyAnswerCase{"Piece", [](const TempDir& dir) { return SplitAgain(dir); },
                        "pieces/data001.VRN",
                        [](const TempDir& dir) {
                            // いいえ to the piece, then the stop question's first button, はい.
                            return OverwritePiece(dir / "pieces/data001.VRN") + kOverwritePrompt +
                                   "\n" + kStopQuestion + kYesNoPrompt + "\n";
                        },
                        1},
        EmptyAnswerCase{
            "RebuiltFile",
            [](const TempDir& dir) {
                return std::vector<std::string>{"merge", dir / "pieces/data001.VRN", dir / "out"};
            },
            "out/data.bin",
            [](const TempDir& dir) {
                return OverwritePiece(dir / "out/data.bin") + kOverwritePrompt + "\n";
            },
            1},
        EmptyAnswerCase{"BatchFile",
                        [](const TempDir& dir) {
                            // The old pieces go first, so that the batch file raises the only
                            // question. With them in place, the first empty answer would refuse
                            // piece 1 and the split would stop there, as in the Piece case.
                            std::remove((dir / "pieces/data001.VRN").c_str());
                            std::remove((dir / "pieces/data002.VRN").c_str());
                            std::remove((dir / "pieces/data003.VRN").c_str());
                            return SplitAgain(dir, {"--no-header", "--batch"});
                        },
                        "pieces/Merge.bat",
                        [](const TempDir& dir) {
                            return Box("確認", dir / "pieces/Merge.bat" +
                                                   std::string(" は既に存在します。") +
                                                   "\n上書きしますか？") +
                                   kOverwritePrompt + "\n" + kSplitDone;
                        },
                        0}),
    [](const testing::TestParamInfo<EmptyAnswerCase>& testInfo) {
        return testInfo.param.m_szName;
    });

}  // namespace
}  // namespace vrn::test
