// vrn-cli with the checksum list: split --checksum, merge of a damaged set, verify.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_files.h"
#include "cli_process.h"

namespace vrn::test {
namespace {

namespace fs = std::filesystem;

// Runs split, verify and merge as processes on real files to check how the checksum list guards a
// set. The fixture splits a source into three pieces with a list beside them; a test then damages
// a piece or rewrites the list, and looks at what verify and merge make of it. The list must be
// read before it is rewritten, since the altered lines are made from those the split wrote. Suites
// for bad and good lists build on this fixture, while the batch file and long list tests make sets
// of their own.
class CliVerify : public testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir / "src");
        MakeDir(dir / "pieces");
        MakeDir(dir / "out");
        // These 2189336 bytes have to come out as three pieces, because the tests expect data001
        // to data003 and index the list's lines accordingly.
        MakeSource(dir / "src/data.bin", 3 * 730112 - 1000);
        const CliResult split = RunCli(
            {"-q", "split", "--size", "3", "--checksum", dir / "src/data.bin", dir / "pieces"});
        // A fatal failure in SetUp keeps gtest from running the test body on a half-made set.
        ASSERT_EQ(split.m_nExit, 0) << split.m_strErr;
        ASSERT_TRUE(Exists(dir / "pieces/data.bin.sha256"));
    }

    void DamagePiece(int nPiece) {
        const std::string strPiece = dir / ("pieces/data" + Number(nPiece) + ".VRN");
        std::string bytes = ReadFileBytes(strPiece);
        // Flipping one bit keeps the length and all other bytes, so a size check would not notice.
        // A second call for the same piece would undo the damage. The piece must be longer than
        // 500 bytes.
        bytes[500] = static_cast<char>(bytes[500] ^ 1);
        WriteFileBytes(strPiece, bytes);
    }
    void DamagePiece2() { DamagePiece(2); }

    // The list's lines as the split wrote them, each with its LF.
    std::vector<std::string> ListLines() const {
        const std::string text = ReadFileBytes(dir / "pieces/data.bin.sha256");
        std::vector<std::string> lines;
        // Each round takes the text up to and including the next LF, so the loop relies on the
        // list ending with one. A line for data001.VRN is 66 + 11 + 1 = 78 characters, so the
        // second line starts at 78.
        for (std::size_t nAt = 0; nAt < text.size();) {
            const std::size_t nEnd = text.find('\n', nAt) + 1;
            lines.push_back(text.substr(nAt, nEnd - nAt));
            nAt = nEnd;
        }
        return lines;
    }
    // Nothing is put between the lines, so each must bring its own line end. The list is replaced
    // as a whole.
    void WriteList(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& strLine : lines) {
            text += strLine;
        }
        WriteFileBytes(dir / "pieces/data.bin.sha256", text);
    }

    // gtest makes a new fixture object for each test, so damage done in one test does not reach
    // the next.
    TempDir dir;
};

TEST_F(CliVerify, GoodSetPassesFromEachKindOfFile) {
    // A set can be named by one of its pieces or by the list, and both must give the same report.
    for (const char* pszFile : {"pieces/data001.VRN", "pieces/data.bin.sha256"}) {
        const CliResult verify = RunCli({"verify", dir / pszFile});
        EXPECT_EQ(verify.m_nExit, 0) << pszFile << verify.m_strErr;
        // The full comparison also fixes the order by piece number and that the whole file, which
        // the list names too, gets no line here.
        EXPECT_EQ(verify.m_strOut, "data001.VRN: OK\ndata002.VRN: OK\ndata003.VRN: OK\n")
            << pszFile;
    }
}

TEST_F(CliVerify, DamagedOrMissingPieceFails) {
    DamagePiece2();
    // The file given is the intact first piece, so the failure has to come from looking at the
    // rest of the set.
    CliResult verify = RunCli({"verify", dir / "pieces/data001.VRN"});
    EXPECT_EQ(verify.m_nExit, 1);
    EXPECT_NE(verify.m_strOut.find("data002.VRN: 壊れています\n"), std::string::npos);
    // Removing the damaged piece turns the same case into a missing one: the status stays 1 but
    // the word in the report changes.
    fs::remove(dir / "pieces/data002.VRN");
    verify = RunCli({"verify", dir / "pieces/data001.VRN"});
    EXPECT_EQ(verify.m_nExit, 1);
    EXPECT_NE(verify.m_strOut.find("data002.VRN: 見つかりません\n"), std::string::npos);
    // A call without a file is a usage error with status 2, kept apart from the 1 of a failed
    // check.
    EXPECT_EQ(RunCli({"verify"}).m_nExit, 2);
}

TEST_F(CliVerify, MergeOfADamagedSetFails) {
    DamagePiece2();
    const CliResult merge = RunCli({"merge", dir / "pieces/data001.VRN", dir / "out"}, "c\ny\n");
    EXPECT_EQ(merge.m_nExit, 1);
    EXPECT_NE(merge.m_strErr.find("data002.VRN\n(2個目)は壊れています。"), std::string::npos)
        << merge.m_strErr;
    // The message of a finished merge must not appear beside the error.
    EXPECT_EQ(merge.m_strErr.find(kMergeDone), std::string::npos);
}

// A list that the merge refuses is a bad list for verify too, whichever file names the set;
// nothing beside it is read as one of its pieces.
struct BadList {
    const char* m_pszName;
    // Makes the list bad from the four lines the split wrote (data001-003.VRN, data.bin).
    std::vector<std::string> (*m_make)(std::vector<std::string> lines);
    int m_nDamaged;  // a piece damaged as well (0: none), which a bad list must not hide
};

// A line is 64 hex digits, two characters and the name, so the first 66 characters keep the
// checksum and only the name changes. The LF is added again because the cut drops it.
std::string Renamed(const std::string& strLine, const std::string& strName) {
    return strLine.substr(0, 66) + strName + "\n";
}

const BadList kBadLists[] = {
    {"PieceWithoutLine",
     [](std::vector<std::string> lines) {
         // Piece 2 is damaged as well: checking only the listed files would pass and never mention
         // it.
         lines.erase(lines.begin() + 1);
         return lines;
     },
     2},
    {"NameOutsideTheFolder",
     [](std::vector<std::string> lines) {
         // The checksum of piece 1 stays on the line and the file of that name holds the same
         // bytes. Following the name would therefore report a match while the real piece 1 is
         // damaged.
         lines[0] = Renamed(lines[0], "../outside.bin");
         return lines;
     },
     1},
    {"NameInASubfolder",
     [](std::vector<std::string> lines) {
         lines[0] = Renamed(lines[0], "sub/data001.VRN");
         return lines;
     },
     1},
    {"LineAfterTheWholeFile",
     [](std::vector<std::string> lines) {
         // The added line comes after the one for the whole file, which has to be the last in this
         // order.
         lines.push_back(Renamed(lines[3], "other.bin"));
         return lines;
     },
     0},
    {"PiecesAlone",
     [](std::vector<std::string> lines) {
         lines.pop_back();
         return lines;
     },
     0},
    {"WholeFileOfAnotherName",
     [](std::vector<std::string> lines) {
         lines[3] = Renamed(lines[3], "other.bin");
         return lines;
     },
     0},
    {"PieceTwice",
     [](std::vector<std::string> lines) {
         // The count stays at four lines and each checksum is a true one, so only the repeated
         // name gives away that piece 2 has none.
         lines[1] = lines[0];
         return lines;
     },
     2},
    {"LastPieceWithoutLine",
     [](std::vector<std::string> lines) {
         // Without its line the set could be taken for one of two pieces, which would hide the
         // damage in piece 3.
         lines.erase(lines.begin() + 2);
         return lines;
     },
     3},
};

void PrintTo(const BadList& list, std::ostream* os) {
    *os << list.m_pszName;
}

// CliVerify is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CliVerifyBadList : public CliVerify, public testing::WithParamInterface<BadList> {};

TEST_P(CliVerifyBadList, IsRefusedByVerifyAsByTheMerge) {
    // What a name outside the folder would be read from holds piece 1's bytes.
    fs::copy_file(dir / "pieces/data001.VRN", dir / "outside.bin");
    MakeDir(dir / "pieces/sub");
    // Both copies are made before any damage is done, so they still match the checksum recorded
    // for piece 1.
    fs::copy_file(dir / "pieces/data001.VRN", dir / "pieces/sub/data001.VRN");
    WriteList(GetParam().m_make(ListLines()));
    if (GetParam().m_nDamaged != 0) {
        DamagePiece(GetParam().m_nDamaged);
    }
    const std::string strList = dir / "pieces/data.bin.sha256";
    for (const char* pszFile : {"pieces/data001.VRN", "pieces/data.bin.sha256"}) {
        const CliResult verify = RunCli({"verify", dir / pszFile});
        EXPECT_EQ(verify.m_nExit, 1) << pszFile << verify.m_strOut;
        EXPECT_EQ(verify.m_strErr, "vrn-cli: チェックサムファイル " + strList +
                                       " に記録されたファイルが一致しません。\n")
            << pszFile;
        // No piece may be reported as OK first: the list is refused before any result is printed.
        EXPECT_EQ(verify.m_strOut, "") << pszFile;
    }
    // With -y the merge gets no input and must still fail, so the option does not override a bad
    // list.
    const CliResult merge = RunCli({"-y", "merge", dir / "pieces/data001.VRN", dir / "out"});
    EXPECT_EQ(merge.m_nExit, 1);
    EXPECT_NE(
        merge.m_strErr.find(strList + "\nに記録されたファイルが結合するファイルと一致しません。"),
        std::string::npos)
        << merge.m_strErr;
}

INSTANTIATE_TEST_SUITE_P(Lists, CliVerifyBadList, testing::ValuesIn(kBadLists),
                         [](const testing::TestParamInfo<BadList>& param) {
                             return std::string(param.param.m_pszName);
                         });

// A shell that cannot find the program returns a status other than 0, so the outside comparison is
// left out on such systems.
bool HaveSha256sum() {
    return std::system("sha256sum --version >/dev/null 2>&1") == 0;
}

// Lists that sha256sum takes for the same list: in another order, with CR LF line ends.
struct GoodList {
    const char* m_pszName;
    std::vector<std::string> (*m_make)(std::vector<std::string> lines);
};

std::vector<std::string> WithCrLf(std::vector<std::string> lines) {
    for (std::string& strLine : lines) {
        // The CR goes in before the last character, the LF, so lines must not be empty. The vector
        // came by value, so the caller's lines stay unchanged.
        strLine.insert(strLine.size() - 1, "\r");
    }
    return lines;
}

const GoodList kGoodLists[] = {
    {"Reversed",
     [](std::vector<std::string> lines) { return std::vector(lines.rbegin(), lines.rend()); }},
    {"WholeFileFirst",
     [](std::vector<std::string> lines) {
         // After the insertion the old last line is still at the end and is then dropped, giving
         // data.bin, 001, 002, 003.
         lines.insert(lines.begin(), lines.back());
         lines.pop_back();
         return lines;
     }},
    {"CrLf", WithCrLf},
    {"ReversedWithCrLf",
     [](std::vector<std::string> lines) {
         // The parentheses matter: braces would make a vector of two iterators, not a copy of the
         // lines in reverse.
         return WithCrLf(std::vector(lines.rbegin(), lines.rend()));
     }},
};

void PrintTo(const GoodList& list, std::ostream* os) {
    *os << list.m_pszName;
}

class CliVerifyGoodList : public CliVerify, public testing::WithParamInterface<GoodList> {};

TEST_P(CliVerifyGoodList, IsTakenByVerifyTheMergeAndSha256sum) {
    WriteList(GetParam().m_make(ListLines()));
    if (HaveSha256sum()) {
        // The whole file is listed but does not lie in the pieces folder, hence --ignore-missing.
        // The quotes keep a blank in the path from splitting it.
        const std::string strCheck =
            "cd '" + dir / "pieces" + "' && sha256sum -c --ignore-missing --quiet data.bin.sha256";
        EXPECT_EQ(std::system(strCheck.c_str()), 0);
    }
    for (const char* pszFile : {"pieces/data001.VRN", "pieces/data.bin.sha256"}) {
        const CliResult verify = RunCli({"verify", dir / pszFile});
        EXPECT_EQ(verify.m_nExit, 0) << pszFile << verify.m_strErr;
        // The report follows the piece numbers even when the list is reversed.
        EXPECT_EQ(verify.m_strOut, "data001.VRN: OK\ndata002.VRN: OK\ndata003.VRN: OK\n")
            << pszFile;
    }
    const CliResult merge = RunCli({"-y", "merge", dir / "pieces/data001.VRN", dir / "out"});
    EXPECT_EQ(merge.m_nExit, 0) << merge.m_strErr;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two megabytes of binary data.
    EXPECT_TRUE(ReadFileBytes(dir / "out/data.bin") == ReadFileBytes(dir / "src/data.bin"));
    // The damage the list is there for is still found.
    DamagePiece2();
    EXPECT_EQ(RunCli({"verify", dir / "pieces/data.bin.sha256"}).m_nExit, 1);
}

INSTANTIATE_TEST_SUITE_P(Lists, CliVerifyGoodList, testing::ValuesIn(kGoodLists),
                         [](const testing::TestParamInfo<GoodList>& param) {
                             return std::string(param.param.m_pszName);
                         });

TEST_F(CliVerify, FailedWriteOfItsLinesIsAnError) {
    CliOptions options;
    options.m_strOutPath = "/dev/full";
    // The set is intact, so the status 1 can come only from the output that could not be written.
    const CliResult verify = RunCli({"verify", dir / "pieces/data001.VRN"}, {}, options);
    EXPECT_EQ(verify.m_nExit, 1);
    EXPECT_EQ(verify.m_strErr, std::string("vrn-cli: 標準出力への書き込みに失敗しました。(") +
                                   std::strerror(ENOSPC) + ")\n");
}

// verify takes a file for a merge batch file exactly when the merge does.
struct BatchName {
    const char* m_pszName;
    int m_nExit;  // of the merge and of verify
};

void PrintTo(const BatchName& name, std::ostream* os) {
    *os << name.m_pszName;
}

// The set here needs a split without headers and with a batch file, so the suite does not build on
// CliVerify.
class CliVerifyBatchName : public testing::TestWithParam<BatchName> {};

TEST_P(CliVerifyBatchName, VerifyGivesTheMergesAnswer) {
    TempDir dir;
    MakeDir(dir / "pieces");
    MakeDir(dir / "out");
    MakeSource(dir / "data.bin", 3 * 730112 - 1000);
    const CliResult split = RunCli({"-q", "split", "--size", "3", "--no-header", "--batch",
                                    "--checksum", dir / "data.bin", dir / "pieces"});
    ASSERT_EQ(split.m_nExit, 0) << split.m_strErr;
    const std::string strGiven = dir / ("pieces/" + std::string(GetParam().m_pszName));
    // One side is made a std::string so that the text is compared and not two pointers. The
    // unchanged name needs no rename.
    if (GetParam().m_pszName != std::string("Merge.bat")) {
        fs::rename(dir / "pieces/Merge.bat", strGiven);
    }
    // The merge writes to the out folder, so verify afterwards sees the same pieces.
    const CliResult merge = RunCli({"-y", "merge", strGiven, dir / "out"});
    EXPECT_EQ(merge.m_nExit, GetParam().m_nExit) << merge.m_strErr;
    const CliResult verify = RunCli({"verify", strGiven});
    EXPECT_EQ(verify.m_nExit, GetParam().m_nExit) << verify.m_strErr;
}

// The case of the extension does not matter, but it must be the last one: "Merge.bat.txt" is not
// taken for a batch file.
INSTANTIATE_TEST_SUITE_P(Names, CliVerifyBatchName,
                         testing::Values(BatchName{"Merge.bat", 0}, BatchName{"MERGE.BAT", 0},
                                         BatchName{"Merge.Bat", 0}, BatchName{"Merge.txt", 1},
                                         BatchName{"Merge", 1}, BatchName{"Merge.bat.txt", 1}),
                         [](const testing::TestParamInfo<BatchName>& param) {
                             std::string strName = param.param.m_pszName;
                             for (char& c : strName) {
                                 // gtest allows no dots in test names, so "Merge.bat.txt" becomes
                                 // Merge_bat_txt. The three spellings of Merge.bat stay distinct
                                 // by case.
                                 c = c == '.' ? '_' : c;
                             }
                             return strName;
                         });

// A list of many small pieces is larger than any round cap would guess; the set the split
// writes is one its own merge and verify take.
TEST(CliVerifyLongList, SetOfManyPiecesIsTakenWhole) {
    TempDir dir;
    MakeDir(dir / "o");
    MakeDir(dir / "out");
    // 1250000 bytes in pieces of 80 make exactly 15625 pieces, the number in the name looked for
    // below.
    MakeSource(dir / "f.bin", 1250000);
    const CliResult split = RunCli({"-q", "split", "--bytes", "80", "--no-header", "--batch",
                                    "--checksum", dir / "f.bin", dir / "o"},
                                   {}, {}, 240);
    ASSERT_EQ(split.m_nExit, 0) << split.m_strErr;
    // Guards the premise of the test: the list must be larger than 1048576 bytes. With at least 66
    // characters before each name, 15625 lines come to more than a million.
    ASSERT_GT(SizeOf(dir / "o/f.bin.sha256"), 1 << 20);
    const CliResult verify = RunCli({"verify", dir / "o/f.bin.sha256"}, {}, {}, 240);
    EXPECT_EQ(verify.m_nExit, 0) << verify.m_strErr;
    // The last piece's line shows that the list was read to its end.
    EXPECT_NE(verify.m_strOut.find("f15625.VRN: OK\n"), std::string::npos);
    // The pieces carry no header, so the merge starts from the batch file.
    const CliResult merge = RunCli({"-q", "merge", dir / "o/Merge.bat", dir / "out"}, {}, {}, 240);
    EXPECT_EQ(merge.m_nExit, 0) << merge.m_strErr;
    EXPECT_TRUE(ReadFileBytes(dir / "out/f.bin") == ReadFileBytes(dir / "f.bin"));
}

}  // namespace
}  // namespace vrn::test
