// Whole jobs through the launcher: split, then merge back, compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "pieces/piece_header.h"
#include "support/copy_routes.h"
#include "support/engine_texts.h"
#include "support/same_bytes.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::kFloppy144;
using test::kMergeDone;
using test::kPresetCapacity;
using test::kSplitDone;
using test::MakeDir;
using test::PatternBytes;
using test::ReadFileBytes;
using test::SameBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

// Runs split jobs and merge jobs against scripted hosts and compares the bytes on disk. Each job
// follows one order: set the options and paths, queue the answers to the message boxes, call
// OnStart, then check the texts shown and the files left. The parameterised test takes a file
// through the presets and naming schemes; the CopyPaths tests set the kernel's copy against the
// buffer's and stop merges half way. The last test runs two of the others again in a child process
// under strace, so their names and the number of files they write are tied to it.
struct RoundTrip {
    int nPreset;
    int nScheme;
    bool bHeader;
};

// gtest accepts only unique names of letters, digits and underscores here, so the three values are
// joined without separators: preset 1, scheme 3 with headers becomes Preset1Scheme3Header.
std::string Describe(const ::testing::TestParamInfo<RoundTrip>& info) {
    return "Preset" + std::to_string(info.param.nPreset) + "Scheme" +
           std::to_string(info.param.nScheme) + (info.param.bHeader ? "Header" : "Plain");
}

// 5 presets by 4 schemes by 2 header settings make 40 combinations; scheme 3 without headers drops
// out once per preset, which leaves 35.
std::vector<RoundTrip> AllRoundTrips() {
    std::vector<RoundTrip> trips;
    for (int nPreset = 0; nPreset < 5; ++nPreset) {
        for (int nScheme = 0; nScheme < 4; ++nScheme) {
            for (bool bHeader : {true, false}) {
                // Plain pieces that all bear one name can only be told apart by their medium, so
                // no merge batch file is written for them: no round trip for these.
                if (nScheme == 3 && !bHeader) {
                    continue;
                }
                trips.push_back({nPreset, nScheme, bHeader});
            }
        }
    }
    return trips;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {
  protected:
    // The time zone is set for the whole process and outlives the test; tzset makes the C library
    // take it up before a job runs. Both destination folders are made here, ahead of the jobs that
    // write to them.
    void SetUp() override {
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
        MakeDir(dir / "out");
        MakeDir(dir / "rebuilt");
    }

    TempDir dir;
};

TEST_P(RoundTripTest, SplitAndMergeGiveBackTheFile) {
    const RoundTrip& trip = GetParam();
    const std::int32_t nCapacity = kPresetCapacity[trip.nPreset];
    // Three pieces of a fixed size, one of the automatic size on this roomy disk.
    const std::size_t nSize =
        trip.nPreset == 0 ? 200000 : 2 * static_cast<std::size_t>(nCapacity) + 777;
    const std::string strSource = dir / "setup.exe";
    const std::string strData = PatternBytes(nSize, static_cast<std::uint32_t>(nSize));
    WriteFileBytes(strSource, strData);

    ScriptedJob split;
    split.options.m_nNaming = trip.nScheme;
    split.options.m_bHeader = trip.bHeader ? 1 : 0;
    // The batch file is saved beside the pieces, where the merge of plain pieces starts from it.
    split.host.m_saveChoice = SaveFileChoice{dir / "out/Merge.bat", "Merge.bat"};
    split.engine.m_nOperation = 0;
    split.engine.m_nSize = trip.nPreset;
    split.engine.m_strFile = strSource;
    split.engine.m_strFolder = dir / "out";
    const int nPieces = trip.nPreset == 0 ? 1 : 3;
    // Scheme 3 gives the pieces one shared name, so they collide only when there is more than one;
    // preset 0 makes a single piece and needs no change of medium.
    const bool bMedia = trip.nScheme == 3 && nPieces > 1;
    // Unchanged names: each piece goes to its own medium m<k> when the next one asks to
    // replace it; the last stays in the destination.
    auto medium = [&](int k) {
        return k == nPieces ? dir / "out" : dir / ("m" + std::to_string(k));
    };
    if (bMedia) {
        for (int k = 1; k < nPieces; ++k) {
            // Moving the file away inside the answer frees the name before the engine goes on. k
            // is captured by value because the answers run in OnStart, after this loop has ended.
            // Three pieces queue two No answers each for pieces 1 and 2, then the OK below.
            split.host.Answer(IDNO, [&, k] {
                MakeDir(medium(k));
                fs::rename(dir / "out/setup.exe", medium(k) + "/setup.exe");
            });
            split.host.Answer(IDNO);
        }
    }
    split.host.Answer(IDOK);
    split.engine.OnStart();
    // Only the last text is compared, since the scheme 3 jobs show their replace questions before
    // it.
    ASSERT_EQ(split.Texts().back(), kSplitDone);

    std::vector<std::string> pieces;
    // The expected paths come from PieceHeader itself, so the loop serves all four schemes without
    // spelling out their names.
    PieceHeader namer;
    namer.m_nScheme = trip.nScheme;
    namer.m_strName = "setup.exe";
    for (int k = 1; k <= nPieces; ++k) {
        namer.m_nPiece = k;
        pieces.push_back(ReadFileBytes(namer.MakePieceName(bMedia ? medium(k) : dir / "out")));
    }
    // Plain pieces are bare slices of the source, so joining them in order must give it back. A
    // lone piece skips the size check, as only pieces before the last have to be full.
    if (!trip.bHeader) {
        std::string strJoined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i + 1 < pieces.size()) {
                EXPECT_EQ(pieces[i].size(), static_cast<std::size_t>(nCapacity));
            }
            strJoined += pieces[i];
        }
        EXPECT_TRUE(SameBytes(strJoined, strData));
    } else if (nPieces > 1) {
        // The header counts towards the capacity: a piece with one is exactly as large as a full
        // plain piece and carries less data.
        EXPECT_EQ(pieces[0].size(), static_cast<std::size_t>(nCapacity));
        EXPECT_EQ(pieces[1].size(), static_cast<std::size_t>(nCapacity));
    }

    ScriptedJob merge;
    merge.options.m_bHeader = trip.bHeader ? 1 : 0;
    merge.engine.m_nOperation = 1;
    merge.engine.m_strFolder = dir / "rebuilt";
    if (trip.bHeader) {
        // The loop above left the namer at the last piece, and a merge from headers starts at
        // piece 1.
        namer.m_nPiece = 1;
        const std::string strDrive = dir / "drive";
        MakeDir(strDrive);
        merge.engine.m_strFile = namer.MakePieceName(bMedia ? strDrive : dir / "out");
        if (bMedia) {
            // strDrive is captured by value because it goes out of scope before OnStart runs the
            // queued answers; medium may be a reference, as it lives until the end of the test.
            // The pieces share one name, so each copy has to overwrite the one before.
            auto load = [&medium, strDrive](int k) {
                fs::copy_file(medium(k) + "/setup.exe", strDrive + "/setup.exe",
                              fs::copy_options::overwrite_existing);
            };
            // Piece 1 must be in the drive before the job starts, since it is the file the merge
            // is given.
            load(1);
            // Each further piece is asked for while the drive still holds the one before.
            for (int k = 2; k <= nPieces; ++k) {
                // load itself is copied into the answer, as it too is gone by the time the answer
                // runs.
                merge.host.Answer(IDOK, [load, k] { load(k); });
            }
        }
    } else {
        merge.engine.m_strFile = dir / "out/Merge.bat";
    }
    merge.host.Answer(IDOK);
    merge.engine.OnStart();
    ASSERT_EQ(merge.Texts().back(), kMergeDone);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir / "rebuilt/setup.exe"), strData));
    EXPECT_FALSE(merge.host.m_progress.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(EveryPresetAndScheme, RoundTripTest, ::testing::ValuesIn(AllRoundTrips()),
                         Describe);

// The kernel's copy and the buffer's copy make the same pieces and the same rebuilt file.
TEST(CopyPaths, KernelAndBufferGiveTheSameBytes) {
    TempDir dir;
    const std::string strData = PatternBytes(2 * kFloppy144 + 999, 77);
    WriteFileBytes(dir / "setup.exe", strData);
    const std::vector<std::string> names = {"setup001.VRN", "setup002.VRN", "setup003.VRN"};
    std::vector<std::vector<std::string>> pieces;
    for (const std::optional<ChunkRoute> route : {test::kKernelRoute, test::kBufferRoute}) {
        const std::string strOut = dir / (route == test::kKernelRoute ? "kernel" : "buffer");
        MakeDir(strOut);
        ScriptedJob split;
        split.engine.SetChunkRoute(route);
        // With no batch file there is no save request to script, and the job shows just its
        // completion message.
        split.options.m_bMakeBatch = 0;
        split.engine.m_nSize = 1;
        split.engine.m_strFile = dir / "setup.exe";
        split.engine.m_strFolder = strOut;
        split.host.Answer(IDOK);
        split.engine.OnStart();
        // The whole list is compared, not just its end, so an unexpected message box fails the
        // test too.
        ASSERT_EQ(split.Texts(), std::vector<std::string>{kSplitDone});
        pieces.emplace_back();
        for (const std::string& strName : names) {
            pieces.back().push_back(ReadFileBytes(strOut + "/" + strName));
        }
        // Merged by the other path.
        MakeDir(strOut + "/rebuilt");
        ScriptedJob merge;
        // Crossing the routes makes each of them both split and merge, and proves that the pieces
        // of one can be read by the other.
        merge.engine.SetChunkRoute(route == test::kKernelRoute ? test::kBufferRoute
                                                               : test::kKernelRoute);
        merge.engine.m_nOperation = 1;
        merge.engine.m_strFile = strOut + "/setup001.VRN";
        merge.engine.m_strFolder = strOut + "/rebuilt";
        merge.host.Answer(IDOK);
        merge.engine.OnStart();
        ASSERT_EQ(merge.Texts(), std::vector<std::string>{kMergeDone});
        EXPECT_TRUE(SameBytes(ReadFileBytes(strOut + "/rebuilt/setup.exe"), strData));
    }
    // The loop below indexes both sets, so the test must stop here if one is absent.
    ASSERT_EQ(pieces.size(), 2u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(SameBytes(pieces[0][i], pieces[1][i])) << names[i];
    }
}

// A merge stopped at a missing piece keeps what it wrote: the data of piece 1.
TEST(CopyPaths, StoppedMergesKeepWhatTheyWrote) {
    TempDir dir;
    const std::string strData = PatternBytes(2 * kFloppy144 + 999, 78);
    WriteFileBytes(dir / "setup.exe", strData);
    for (bool bHeader : {true, false}) {
        SCOPED_TRACE(bHeader ? "from the headers" : "from the batch file");
        const std::string strOut = dir / (bHeader ? "headers" : "plain");
        MakeDir(strOut);
        ScriptedJob split;
        split.options.m_bHeader = bHeader ? 1 : 0;
        split.host.m_saveChoice = SaveFileChoice{strOut + "/Merge.bat", "Merge.bat"};
        split.engine.m_nSize = 1;
        split.engine.m_strFile = dir / "setup.exe";
        split.engine.m_strFolder = strOut;
        split.host.Answer(IDOK);
        split.engine.OnStart();
        ASSERT_EQ(split.Texts(), std::vector<std::string>{kSplitDone});
        // Piece 1 and piece 3 stay, so the merge gets through the first piece before it has to
        // ask.
        fs::remove(strOut + "/setup002.VRN");
        MakeDir(strOut + "/rebuilt");
        ScriptedJob merge;
        merge.engine.m_nOperation = 1;
        merge.engine.m_strFile = strOut + (bHeader ? "/setup001.VRN" : "/Merge.bat");
        merge.engine.m_strFolder = strOut + "/rebuilt";
        merge.host.Answer(IDCANCEL);  // the medium of piece 2
        merge.host.Answer(IDYES);     // stop
        merge.engine.OnStart();
        // The question for the medium and the question whether to stop, with no completion message
        // after them.
        EXPECT_EQ(merge.host.m_boxes.size(), 2u);
        EXPECT_FALSE(merge.host.m_progress.IsOpen());
        // The header of piece 1 takes 47 bytes of its capacity, so that much less of the source
        // reaches the rebuilt file; a plain piece is data throughout.
        const std::size_t nFirst = bHeader ? kFloppy144 - 47 : kFloppy144;
        EXPECT_TRUE(
            SameBytes(ReadFileBytes(strOut + "/rebuilt/setup.exe"), strData.substr(0, nFirst)));
    }
}

// The user takes the medium out right after a job: every piece and every rebuilt file is put on
// its device before it is closed, also when the job stops. Watched with strace on the jobs
// above, where strace can run.
TEST(CopyPaths, EveryWrittenFileIsFlushedBeforeItIsClosed) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    TempDir dir;
    const std::string strLog = dir / "trace";
    // The link is resolved in this process, because /proc/self in the child shell would name
    // another program.
    const std::string strSelf = fs::read_symlink("/proc/self/exe").string();
    // The filter leaves this test out, or the child would start itself again without end. Leak
    // detection is off because LeakSanitizer does not work under ptrace, and -f follows threads
    // and child processes.
    const std::string strCommand =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=openat,fsync,close -o '" + strLog +
        "' '" + strSelf +
        "' --gtest_filter=CopyPaths.KernelAndBufferGiveTheSameBytes:"
        "CopyPaths.StoppedMergesKeepWhatTheyWrote"
        " >/dev/null 2>&1";
    if (std::system(strCommand.c_str()) != 0 || !fs::exists(strLog)) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    std::istringstream trace(ReadFileBytes(strLog));
    std::map<std::string, std::string> written;  // descriptor -> path, while open for writing
    std::set<std::string> flushed;
    // Without this count a trace in which no line matched would pass with nothing checked.
    int nChecked = 0;
    // A failed open returns -1, which the digits do not match, and likewise only an fsync that
    // returned 0 counts. The pattern contains a parenthesis followed by a quote, so the raw string
    // needs its own delimiter.
    const std::regex openWrite(R"re(openat\(AT_FDCWD, "([^"]+)", O_WRONLY[^)]*\)\s+= (\d+))re");
    const std::regex fsync(R"re(fsync\((\d+)\)\s+= 0)re");
    const std::regex close(R"re(close\((\d+)\))re");
    for (std::string strLine; std::getline(trace, strLine);) {
        std::smatch m;
        if (std::regex_search(strLine, m, openWrite)) {
            const std::string strPath = m[1];
            // The source file and the batch files are opened for writing as well, but only pieces
            // and rebuilt files are followed.
            if (strPath.ends_with(".VRN") || strPath.ends_with("/rebuilt/setup.exe")) {
                written[m[2]] = strPath;
                // Descriptor numbers are reused: if 5 was flushed for setup001.VRN and then comes
                // back for setup002.VRN, the old entry would hide a missing flush.
                flushed.erase(m[2]);
            }
        } else if (std::regex_search(strLine, m, fsync)) {
            flushed.insert(m[1]);
        } else if (std::regex_search(strLine, m, close)) {
            if (const auto it = written.find(m[1]); it != written.end()) {
                EXPECT_TRUE(flushed.count(m[1]) != 0) << it->second << " closed unflushed";
                ++nChecked;
                // Once closed, the number may belong to an unrelated file, whose close must not be
                // checked or counted.
                written.erase(it);
            }
        }
    }
    // Three pieces and one rebuilt file, by each path and for each stopped merge.
    EXPECT_EQ(nChecked, 2 * 4 + 2 * 4);
}

}  // namespace
}  // namespace vrn
