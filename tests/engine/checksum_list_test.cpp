// The checksum list: written by the split beside its pieces, checked by both merges.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
using test::kMergeDone;
using test::kSplitDone;
using test::MakeDir;
using test::PatternBytes;
using test::ReadFileBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

// The output of a shell command run in a folder; nullopt when it did not exit with 0.
std::optional<std::string> RunIn(const std::string& strFolder, const std::string& strCommand) {
    // The single quotes keep spaces in the folder name together; a quote inside the name would end
    // them early. The && keeps the command from running when cd fails.
    const std::string strLine = "cd '" + strFolder + "' && " + strCommand;
    std::FILE* pipe = ::popen(strLine.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) {
        text.append(block, n);
    }
    // pclose waits for the shell and gives its exit status, so output read before a failure is
    // dropped.
    return ::pclose(pipe) == 0 ? std::optional(text) : std::nullopt;
}

bool HaveSha256sum() {
    return std::system("sha256sum --version >/dev/null 2>&1") == 0;
}

// Three pieces with or without headers: plain pieces leave 5000 bytes for the third, while headers
// of 47 and 13 bytes in the first two push 60 more into it, 5060 in all.
constexpr std::size_t kSize = 2 * 1457664 + 5000;  // three pieces of 1.44MB

// The parameter tells whether the pieces carry headers; it steers both the split and the way the
// merge is started.
class ChecksumListTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        MakeDir(dir / "out");
        MakeDir(dir / "rebuilt");
        WriteFileBytes(dir / "setup.exe", PatternBytes(kSize, 7));
    }

    bool Header() const { return GetParam(); }
    std::string Piece(int k) const {
        // Pads to three digits for k from 1 to 99: 3 gives setup003.VRN, 12 gives setup012.VRN.
        return dir / ("out/setup" + std::string(k < 10 ? "00" : "0") + std::to_string(k) + ".VRN");
    }

    void Split() {
        ASSERT_EQ(test::SplitWithList(dir / "setup.exe", dir / "out", Header()).back(), kSplitDone);
    }

    // A merge from the first piece or the batch file, as the pieces were split.
    void PrepareMerge(ScriptedJob& merge) {
        merge.options.m_bHeader = Header() ? 1 : 0;
        merge.engine.m_nOperation = 1;
        // Pieces with headers are merged from the first one; plain pieces have no header to start
        // from, so their merge starts from the batch file.
        merge.engine.m_strFile = Header() ? Piece(1) : dir / "out/Merge.bat";
        merge.engine.m_strFolder = dir / "rebuilt";
    }

    // Changes one bit and keeps the length, so the size of the file gives no hint of the damage.
    // nAt must lie inside the file.
    void FlipByte(const std::string& strPath, std::size_t nAt) {
        std::string bytes = ReadFileBytes(strPath);
        bytes[nAt] = static_cast<char>(bytes[nAt] ^ 0x80);
        WriteFileBytes(strPath, bytes);
    }

    TempDir dir;
};

TEST_P(ChecksumListTest, ListIsWhatSha256sumWritesAndPassesItsCheck) {
    if (!HaveSha256sum()) {
        GTEST_SKIP() << "sha256sum is not installed";
    }
    Split();
    const std::string strList = ReadFileBytes(dir / "out/setup.exe.sha256");
    // The whole file has to stand beside the pieces, so that sha256sum prints its bare name as the
    // list does.
    fs::copy_file(dir / "setup.exe", dir / "out/setup.exe");
    // The order of the arguments is the order required of the list: the pieces first, the whole
    // file last.
    const auto expected =
        RunIn(dir / "out", "sha256sum setup001.VRN setup002.VRN setup003.VRN setup.exe");
    ASSERT_TRUE(expected);
    EXPECT_EQ(strList, *expected);
    // Leaves only the pieces, as after a real split; --ignore-missing then lets the check pass
    // although the list still names setup.exe.
    fs::remove(dir / "out/setup.exe");
    EXPECT_TRUE(RunIn(dir / "out", "sha256sum -c --ignore-missing setup.exe.sha256"));
}

TEST_P(ChecksumListTest, DamagedSecondPieceStopsTheMergeUntilItIsReplaced) {
    Split();
    const std::string strGood = ReadFileBytes(Piece(2));
    // Offset 4000 lies well past a header, so it is the data of the piece that is damaged.
    FlipByte(Piece(2), 4000);
    ScriptedJob merge;
    PrepareMerge(merge);
    // Retry with the same damaged copy, then with a good one put in its place.
    merge.host.Answer(IDRETRY);
    // The good bytes are put back while the second box is open, so the retry that follows has to
    // read the piece again from disk.
    merge.host.Answer(IDRETRY, [&] { WriteFileBytes(Piece(2), strGood); });
    merge.host.Answer(IDOK);
    merge.engine.OnStart();
    const std::vector<std::string> texts = merge.Texts();
    ASSERT_EQ(texts.size(), 3u);
    // The first retry changes nothing on disk and must bring the very same box again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(texts[i].find(Piece(2)), std::string::npos) << texts[i];
        EXPECT_NE(texts[i].find("(2個目)は壊れています。"), std::string::npos) << texts[i];
        EXPECT_EQ(merge.host.m_boxes[i].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(merge.host.m_boxes[i].m_nStyle, MB_RETRYCANCEL | MB_ICONHAND);
    }
    EXPECT_EQ(texts[2], kMergeDone);
    EXPECT_EQ(merge.engine.Result().m_outcome, JobOutcome::Completed);
    EXPECT_TRUE(test::SameBytes(ReadFileBytes(dir / "rebuilt/setup.exe"),
                                ReadFileBytes(dir / "setup.exe")));
}

TEST_P(ChecksumListTest, DamagedPieceIsNeverReportedComplete) {
    Split();
    FlipByte(Piece(2), 100);
    ScriptedJob merge;
    PrepareMerge(merge);
    merge.host.Answer(IDCANCEL);
    // Cancelling the damage box brings one more box; Yes ends the job there, and no completion
    // message may follow.
    merge.host.Answer(IDYES);
    merge.engine.OnStart();
    const std::vector<std::string> texts = merge.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("(2個目)は壊れています。"), std::string::npos);
    EXPECT_NE(merge.engine.Result().m_outcome, JobOutcome::Completed);
}

// One way to spoil a list, with the part of the message it must lead to. The damage is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct ListFault {
    const char* m_pszName;
    void (*m_damage)(const std::string& strList);
    const char* m_pszText;
};

// The first two faults break the form of the list; the last two leave it well formed but naming
// other files than the merge needs, which has a message of its own.
const ListFault kListFaults[] = {
    {"FlippedByte",
     [](const std::string& strList) {
         std::string text = ReadFileBytes(strList);
         // Position 10 is inside the first checksum of 64 hex digits; with the top bit flipped the
         // character is no longer a hex digit.
         text[10] = static_cast<char>(text[10] ^ 0x80);
         WriteFileBytes(strList, text);
     },
     "はチェックサムファイルとして正しくありません。"},
    {"Truncated",
     [](const std::string& strList) {
         const std::string text = ReadFileBytes(strList);
         // The last line ends in two spaces, setup.exe and a line feed, 12 characters. Cutting 20
         // also takes 8 digits, so 56 digits and no name remain.
         WriteFileBytes(strList, text.substr(0, text.size() - 20));
     },
     "はチェックサムファイルとして正しくありません。"},
    {"CutAtALine",
     [](const std::string& strList) {
         const std::string text = ReadFileBytes(strList);
         // Keeps the first line with its line feed: a correct list, but of piece 1 alone.
         WriteFileBytes(strList, text.substr(0, text.find('\n') + 1));
     },
     "に記録されたファイルが結合するファイルと一致しません。"},
    {"OtherPieces",
     [](const std::string& strList) {
         std::string text = ReadFileBytes(strList);
         // Ends because the new text never contains the old one. Both have six characters, and the
         // line of setup.exe stays as it is, since a dot follows setup there.
         for (std::size_t at; (at = text.find("setup0")) != std::string::npos;) {
             text.replace(at, 6, "other0");
         }
         WriteFileBytes(strList, text);
     },
     "に記録されたファイルが結合するファイルと一致しません。"},
};

TEST_P(ChecksumListTest, DamagedListIsReported) {
    for (const ListFault& fault : kListFaults) {
        SCOPED_TRACE(fault.m_pszName);
        // Each fault needs an undamaged list to start from, and the new split must find no pieces
        // of the round before.
        fs::remove_all(dir / "out");
        MakeDir(dir / "out");
        Split();
        fault.m_damage(dir / "out/setup.exe.sha256");
        ScriptedJob merge;
        PrepareMerge(merge);
        merge.host.Answer(IDOK);
        merge.engine.OnStart();
        const std::vector<std::string> texts = merge.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(fault.m_pszText), std::string::npos) << texts[0];
        EXPECT_EQ(merge.host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_NE(merge.engine.Result().m_outcome, JobOutcome::Completed);
        // A rebuilt file may be left or not; remove accepts both, and the next merge starts
        // without one.
        fs::remove(dir / "rebuilt/setup.exe");
    }
}

TEST_P(ChecksumListTest, ListOnTheLastMediumChecksThePiecesCopiedBefore) {
    Split();
    // The first two pieces on one medium, the last with the list on another.
    MakeDir(dir / "last");
    for (const char* pszName : {"setup003.VRN", "setup.exe.sha256"}) {
        fs::rename(dir / ("out/" + std::string(pszName)), dir / ("last/" + std::string(pszName)));
    }
    // Piece 1 is copied before the list can be seen, so its damage can only be reported later.
    FlipByte(Piece(1), 3000);
    ScriptedJob merge;
    PrepareMerge(merge);
    // Runs while the box for piece 3 is open and brings the piece and the list together, like a
    // change of medium.
    auto insertLast = [&] {
        for (const char* pszName : {"setup003.VRN", "setup.exe.sha256"}) {
            fs::rename(dir / ("last/" + std::string(pszName)),
                       dir / ("out/" + std::string(pszName)));
        }
    };
    merge.host.Answer(IDOK, insertLast);  // the medium of piece 3
    merge.host.Answer(IDCANCEL);          // piece 1 is damaged
    merge.host.Answer(IDYES);
    merge.engine.OnStart();
    const std::vector<std::string> texts = merge.Texts();
    ASSERT_EQ(texts.size(), 3u);
    // The damage box comes second, after the medium question, and names piece 1 although piece 3
    // was asked for last.
    EXPECT_NE(texts[1].find(Piece(1) + "\n(1個目)は壊れています。"), std::string::npos) << texts[1];
    EXPECT_EQ(merge.engine.Result().m_outcome, JobOutcome::Stopped);
}

// Bool() gives false and true, so every test runs once from the batch file and once from the first
// piece's header.
INSTANTIATE_TEST_SUITE_P(Merges, ChecksumListTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("FromHeader")
                                                : std::string("FromBatch");
                         });

}  // namespace
}  // namespace vrn
