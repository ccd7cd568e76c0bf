// The checksum list as an input of both merges: never their destination, read before the
// destination is touched, hashed without the header bytes whatever the header option says, and
// the pieces copied before it turned up read again from the right place.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "support/engine_texts.h"
#include "support/same_bytes.h"
#include "support/scripted_host.h"
#include "support/split_with_list.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::kMergeDone;
using test::kSetupAtime;
using test::kSetupMtime;
using test::kSetupSize;
using test::kSplitDone;
using test::kStop;
using test::MakeDir;
using test::MediumQuestion;
using test::OverwriteQuestion;
using test::PatternBytes;
using test::ReadFileBytes;
using test::ScriptedJob;
using test::TargetIsInputText;
using test::TempDir;
using test::WriteFileBytes;

std::string ListFaultText(const std::string& strList, const char* pszWhy) {
    return "チェックサムファイル\n" + strList + pszWhy + "\nチェックサムファイルを確認して下さい。";
}
constexpr const char* kMalformed = "\nはチェックサムファイルとして正しくありません。";
constexpr const char* kOtherFiles = "\nに記録されたファイルが結合するファイルと一致しません。";

std::string DamagedText(const std::string& strPiece, int nPiece) {
    return "ファイル\n" + strPiece + "\n(" + std::to_string(nPiece) +
           "個目)は壊れています。\nチェックサムファイルの値と一致しません。\n別の媒体にある同じ"
           "ファイルに交換して再試行して下さい。";
}

// Splits setup.exe into three pieces with their list, and merges them from the first piece (the
// parameter TRUE) or from the batch file of a split without headers.
class MergeListInputsTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        for (const char* pszFolder : {"out", "rebuilt", "last"}) {
            MakeDir(dir / pszFolder);
        }
        WriteFileBytes(dir / "setup.exe", PatternBytes(kSetupSize, 23));
        test::SetFileTimes(dir / "setup.exe", kSetupMtime, kSetupAtime);
        ASSERT_EQ(test::SplitWithList(dir / "setup.exe", dir / "out", FromHeader()),
                  std::vector<std::string>{kSplitDone});
        ASSERT_TRUE(Exists(List()));
    }

    bool FromHeader() const { return GetParam(); }
    std::string Piece(int k) const { return dir / ("out/setup00" + std::to_string(k) + ".VRN"); }
    std::string List() const { return dir / "out/setup.exe.sha256"; }
    std::string Target() const { return dir / "rebuilt/setup.exe"; }

    // A merge as the pieces were split; the header option as given (the batch-driven merge
    // runs with it off, as after a split without headers).
    void PrepareMerge(ScriptedJob& merge, bool bHeaderOption = true) {
        merge.options.m_bHeader = FromHeader() && bHeaderOption ? 1 : 0;
        merge.engine.m_nOperation = 1;
        merge.engine.m_strFile = FromHeader() ? Piece(1) : dir / "out/Merge.bat";
        merge.engine.m_strFolder = dir / "rebuilt";
    }

    // The last piece and the list go to another medium, put back at the question for it.
    std::function<void()> MoveLastMediumAway() {
        const std::vector<std::string> names = {"setup003.VRN", "setup.exe.sha256"};
        for (const std::string& strName : names) {
            fs::rename(dir / ("out/" + strName), dir / ("last/" + strName));
        }
        return [this, names] {
            for (const std::string& strName : names) {
                fs::rename(dir / ("last/" + strName), dir / ("out/" + strName));
            }
        };
    }

    // A byte of the data in the middle of the file.
    static void FlipByte(const std::string& strPath) {
        std::string bytes = ReadFileBytes(strPath);
        const std::size_t nAt = bytes.size() / 2;
        bytes[nAt] = static_cast<char>(bytes[nAt] ^ 0x55);
        WriteFileBytes(strPath, bytes);
    }

    void ExpectRebuilt(const ScriptedJob& merge) {
        EXPECT_EQ(merge.Texts().back(), kMergeDone);
        EXPECT_EQ(merge.engine.Result().m_outcome, JobOutcome::Completed);
        EXPECT_TRUE(test::SameBytes(ReadFileBytes(Target()), ReadFileBytes(dir / "setup.exe")));
        struct stat st {};
        ASSERT_EQ(::stat(Target().c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, kSetupMtime);
    }

    TempDir dir;
};

// A destination that is a hard or symbolic link to the list, there from the start or put in
// place while the overwrite question waits: refused as one of the merge's own files, the list
// untouched.
TEST_P(MergeListInputsTest, DestinationThatIsTheListIsRefused) {
    const std::string strList = ReadFileBytes(List());
    struct Case {
        const char* m_pszName;
        bool m_bSymbolic;
        bool m_bAtTheAnswer;
    };
    for (const Case& c :
         {Case{"SymbolicLink", true, false}, Case{"HardLink", false, false},
          Case{"SymbolicLinkAtTheAnswer", true, true}, Case{"HardLinkAtTheAnswer", false, true}}) {
        SCOPED_TRACE(c.m_pszName);
        fs::remove(Target());
        const auto link = [&] {
            fs::remove(Target());
            if (c.m_bSymbolic) {
                fs::create_symlink("../out/setup.exe.sha256", Target());
            } else {
                fs::create_hard_link(List(), Target());
            }
        };
        ScriptedJob merge;
        PrepareMerge(merge);
        std::vector<std::string> expected;
        if (c.m_bAtTheAnswer) {
            WriteFileBytes(Target(), "old");
            merge.host.Answer(IDYES, link);
            expected.push_back(OverwriteQuestion(Target()));
        } else {
            link();
        }
        merge.host.Answer(IDOK);
        expected.push_back(TargetIsInputText(Target()));
        merge.engine.OnStart();
        EXPECT_EQ(merge.Texts(), expected);
        EXPECT_EQ(merge.host.m_boxes.back().m_nStyle, kStop);
        EXPECT_EQ(merge.engine.Result().m_outcome, JobOutcome::Failed);
        EXPECT_EQ(ReadFileBytes(List()), strList);
    }
}

// A list that is no good from the start is reported before the destination is created or
// emptied: a file there keeps what it had, no file is made.
TEST_P(MergeListInputsTest, BadListStopsBeforeTheDestinationIsTouched) {
    const std::string strGood = ReadFileBytes(List());
    struct Fault {
        const char* m_pszName;
        std::function<std::string(std::string)> m_damage;
        const char* m_pszWhy;
    };
    const Fault faults[] = {
        {"NotHexDigits",
         [](std::string text) {
             text[3] = 'g';
             return text;
         },
         kMalformed},
        {"NameOutsideTheFolder",
         [](std::string text) {
             text.replace(text.find("setup001.VRN"), 12, "../outside.bin");
             return text;
         },
         kOtherFiles},
        {"NoLineForTheWholeFile",
         [](std::string text) { return text.substr(0, text.rfind('\n', text.size() - 2) + 1); },
         kOtherFiles},
        {"WholeFileLineAlone",
         [](std::string text) { return text.substr(text.rfind('\n', text.size() - 2) + 1); },
         kOtherFiles},
    };
    for (const Fault& fault : faults) {
        for (const bool bThere : {true, false}) {
            SCOPED_TRACE(std::string(fault.m_pszName) + (bThere ? " over a file" : " no file"));
            WriteFileBytes(List(), fault.m_damage(strGood));
            fs::remove(Target());
            if (bThere) {
                WriteFileBytes(Target(), "precious\n");
            }
            ScriptedJob merge;
            PrepareMerge(merge);
            merge.host.Answer(IDOK);
            merge.engine.OnStart();
            EXPECT_EQ(merge.Texts(),
                      std::vector<std::string>{ListFaultText(List(), fault.m_pszWhy)});
            EXPECT_NE(merge.engine.Result().m_outcome, JobOutcome::Completed);
            if (bThere) {
                EXPECT_EQ(ReadFileBytes(Target()), "precious\n");
            } else {
                EXPECT_FALSE(Exists(Target()));
            }
        }
    }
}

// The merge from a first piece with the header option off strips the headers the pieces hold
// and leaves them out of the whole file's digest, with the list beside the pieces or on the
// last medium (the pieces before it read again from the rebuilt file).
TEST_P(MergeListInputsTest, HeaderOptionOffMergesAndMatchesTheList) {
    for (const bool bHeaderOption : {true, false}) {
        for (const bool bListLast : {false, true}) {
            SCOPED_TRACE(std::string(bHeaderOption ? "option on" : "option off") +
                         (bListLast ? ", list last" : ", list beside"));
            fs::remove(Target());
            ScriptedJob merge;
            PrepareMerge(merge, bHeaderOption);
            std::vector<std::string> expected;
            if (bListLast) {
                merge.host.Answer(IDOK, MoveLastMediumAway());
                expected.push_back(MediumQuestion(Piece(3)));
            }
            merge.host.Answer(IDOK);
            expected.push_back(kMergeDone);
            merge.engine.OnStart();
            EXPECT_EQ(merge.Texts(), expected);
            ExpectRebuilt(merge);
        }
    }
}

// The list turns up on the last medium and shows that a piece is damaged, one copied before it
// or the one with it: once the piece is replaced, the rebuilt file goes back to where that
// piece began and the whole file's digest with it, and the merge ends with the file as split.
TEST_P(MergeListInputsTest, PieceFoundDamagedOnTheLastMediumIsReadAgainFromItsStart) {
    for (const int nDamaged : {1, 2, 3}) {
        SCOPED_TRACE(nDamaged);
        fs::remove(Target());
        const std::string strGood = ReadFileBytes(Piece(nDamaged));
        const std::function<void()> putBack = MoveLastMediumAway();
        const std::string strDamaged = nDamaged == 3 ? dir / "last/setup003.VRN" : Piece(nDamaged);
        FlipByte(strDamaged);
        ScriptedJob merge;
        PrepareMerge(merge);
        merge.host.Answer(IDOK, putBack);
        merge.host.Answer(IDRETRY, [&] { WriteFileBytes(Piece(nDamaged), strGood); });
        merge.host.Answer(IDOK);
        merge.engine.OnStart();
        EXPECT_EQ(merge.Texts(),
                  (std::vector<std::string>{MediumQuestion(Piece(3)),
                                            DamagedText(Piece(nDamaged), nDamaged), kMergeDone}));
        ExpectRebuilt(merge);
    }
}

INSTANTIATE_TEST_SUITE_P(Merges, MergeListInputsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("FromHeader")
                                                : std::string("FromBatch");
                         });

}  // namespace
}  // namespace vrn
