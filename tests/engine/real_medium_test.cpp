// The automatic size on real disk file systems of floppy size (ext2, vfat), loop-mounted in a
// private mount namespace. Their free space counts blocks that one file cannot all take (block
// maps, clusters), so each piece must end where the medium is really full.
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "engine/repair_engine.h"
#include "pieces/piece_header.h"
#include "platform/free_space.h"
#include "support/copy_routes.h"
#include "support/engine_texts.h"
#include "support/same_bytes.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

extern char** environ;

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::kChangeMedium;
using test::kMergeDone;
using test::kSplitDone;
using test::MakeDir;
using test::PatternBytes;
using test::ReadFileBytes;
using test::SameBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

std::string ErrnoText(const std::string& strWhat, int nErrno) {
    return strWhat + ": " + std::strerror(nErrno);
}

// The program's path in the system folders, empty when it is not installed.
std::string FindProgram(const std::string& strName) {
    for (const char* szDir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const std::string strPath = std::string(szDir) + "/" + strName;
        if (::access(strPath.c_str(), X_OK) == 0) {
            return strPath;
        }
    }
    return {};
}

// Runs the program with its output thrown away; TRUE when it ends with status 0.
bool RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int nSpawn = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int nStatus = 0;
    return nSpawn == 0 && ::waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) &&
           WEXITSTATUS(nStatus) == 0;
}

bool KernelHas(const std::string& strType) {
    std::ifstream filesystems("/proc/filesystems");
    std::string strLine;
    while (std::getline(filesystems, strLine)) {
        std::istringstream fields(strLine);
        std::string strField;
        std::string strLast;
        while (fields >> strField) {
            strLast = strField;
        }
        if (strLast == strType) {
            return true;
        }
    }
    return false;
}

// Attaches the image to a free loop device that lets go of it when it is unmounted, and
// mounts it on the folder. Empty on success, else why not.
std::string LoopMount(const std::string& strImage, const std::string& strDir, const char* szType) {
    const int nControl = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (nControl < 0) {
        return ErrnoText("opening /dev/loop-control", errno);
    }
    std::string strWhyNot = "no free loop device";
    // Other programs take loop devices too: a device taken meanwhile means another try.
    for (int nTry = 0; nTry < 20; ++nTry) {
        const int nDevice = ::ioctl(nControl, LOOP_CTL_GET_FREE);
        if (nDevice < 0) {
            strWhyNot = ErrnoText("LOOP_CTL_GET_FREE", errno);
            break;
        }
        const std::string strDevice = "/dev/loop" + std::to_string(nDevice);
        const int nLoop = ::open(strDevice.c_str(), O_RDWR | O_CLOEXEC);
        if (nLoop < 0) {
            strWhyNot = ErrnoText("opening " + strDevice, errno);
            break;
        }
        const int nImage = ::open(strImage.c_str(), O_RDWR | O_CLOEXEC);
        loop_config config{};
        config.fd = static_cast<__u32>(nImage);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        const int nConfigured = ::ioctl(nLoop, LOOP_CONFIGURE, &config);
        const int nErrno = errno;
        ::close(nImage);
        if (nConfigured != 0) {
            ::close(nLoop);
            strWhyNot = ErrnoText("attaching " + strDevice, nErrno);
            if (nErrno == EBUSY) {
                continue;
            }
            break;
        }
        const int nMounted = ::mount(strDevice.c_str(), strDir.c_str(), szType, 0, nullptr);
        const int nMountErrno = errno;
        ::close(nLoop);  // the mount holds the device now; unmounting detaches it
        ::close(nControl);
        return nMounted == 0 ? std::string() : ErrnoText("mounting " + strDevice, nMountErrno);
    }
    ::close(nControl);
    return strWhyNot;
}

struct MediumCase {
    const char* m_szName;
    const char* m_szType;  // the kernel's name of the file system
    bool m_bHeader;
    std::optional<ChunkRoute> m_route;
};

void PrintTo(const MediumCase& c, std::ostream* os) {
    *os << c.m_szName;
}

class RealMediumTest : public ::testing::TestWithParam<MediumCase> {
  protected:
    static void SetUpTestSuite() {
        if (::geteuid() != 0) {
            s_strWhyNot = "mounting an image needs root";
        } else if (::unshare(CLONE_NEWNS) != 0) {
            s_strWhyNot = ErrnoText("unshare(CLONE_NEWNS)", errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            s_strWhyNot = ErrnoText("making / private", errno);
        }
    }

    void SetUp() override {
        if (!s_strWhyNot.empty()) {
            GTEST_SKIP() << "no private mount namespace here: " << s_strWhyNot;
        }
        const std::string strType = GetParam().m_szType;
        if (!KernelHas(strType)) {
            GTEST_SKIP() << "the kernel has no " << strType << " (not in /proc/filesystems)";
        }
        const std::string strMkfs = FindProgram(strType == "vfat" ? "mkfs.vfat" : "mkfs.ext2");
        if (strMkfs.empty()) {
            GTEST_SKIP() << "no mkfs for " << strType << " installed";
        }
        MakeDir(dir / "src");
        MakeDir(dir / "shelf");
        MakeDir(dir / "rebuilt");
        MakeDir(Medium());
        // 1440 KiB, as a formatted floppy; ext2 with no blocks kept for root.
        const std::string strImage = dir / "medium.img";
        const bool bMade = strType == "vfat"
                               ? RunProgram({strMkfs, "-C", strImage, "1440"})
                               : RunProgram({strMkfs, "-q", "-F", "-m", "0", strImage, "1440k"});
        ASSERT_TRUE(bMade) << strMkfs;
        const std::string strWhyNot = LoopMount(strImage, Medium(), strType.c_str());
        if (!strWhyNot.empty()) {
            GTEST_SKIP() << "no loop-mounted " << strType << " here: " << strWhyNot;
        }
        m_bMounted = true;
    }

    void TearDown() override {
        if (m_bMounted) {
            ::umount2(Medium().c_str(), MNT_DETACH);
        }
    }

    std::string Medium(const std::string& strName = "") const {
        return strName.empty() ? dir / "medium" : dir / ("medium/" + strName);
    }

    // Takes every file off the medium onto the shelf, noting how much room the medium had left.
    void EmptyMediumOntoShelf() {
        m_freeLeft.push_back(GetFreeBytes(Medium()));
        for (const auto& entry : fs::directory_iterator(Medium())) {
            if (entry.is_regular_file()) {
                fs::copy_file(entry.path(), dir / ("shelf/" + entry.path().filename().string()));
                fs::remove(entry.path());
            }
        }
    }

    // The bytes one file takes on the empty medium: written until the medium is full, the last
    // bytes one by one (a large write can be refused whole while small ones still fit).
    std::int64_t OneFileTakes() const {
        const std::string strFiller = Medium("filler");
        const int fd = ::open(strFiller.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        const std::string strBlock(64 * 1024, 'x');
        std::int64_t nTaken = 0;
        for (std::size_t nStep : {strBlock.size(), std::size_t{4096}, std::size_t{1}}) {
            for (ssize_t n = 0; (n = ::write(fd, strBlock.data(), nStep)) > 0;) {
                nTaken += n;
            }
        }
        ::close(fd);
        fs::remove(strFiller);
        return nTaken;
    }

    inline static std::string s_strWhyNot;
    TempDir dir;
    bool m_bMounted = false;
    std::vector<std::int64_t> m_freeLeft;
};

TEST_P(RealMediumTest, AutomaticSizeFillsEachMediumAndMergesBack) {
    const MediumCase& c = GetParam();
    // The free space reported is more than one file takes. The size makes piece 2 look like
    // the last by the free space, though the medium holds a little less: its header must
    // still end up saying that a piece follows.
    const std::int64_t nFree = GetFreeBytes(Medium());
    const std::int64_t nTakes = OneFileTakes();
    ASSERT_GT(nFree, nTakes + 1000) << "this medium takes all its free space in one file";
    const std::int64_t nHeader1 = c.m_bHeader ? 38 + 9 : 0;
    const std::int64_t nHeader2 = c.m_bHeader ? 13 : 0;
    const auto nSize = static_cast<std::size_t>(nTakes - nHeader1 + nFree - nHeader2 - 500);
    const std::string strData = PatternBytes(nSize, 41);
    WriteFileBytes(dir / "src/setup.exe", strData);

    ScriptedJob split;
    split.engine.SetChunkRoute(c.m_route);
    split.options.m_bHeader = c.m_bHeader ? 1 : 0;
    split.options.m_bMakeBatch = c.m_bHeader ? 0 : 1;
    split.host.m_saveChoice = SaveFileChoice{dir / "shelf/Merge.bat", "Merge.bat"};
    split.engine.m_strFile = dir / "src/setup.exe";
    split.engine.m_strFolder = Medium();
    split.engine.m_nSize = 0;
    for (int k = 0; k < 8; ++k) {
        split.host.Answer(IDOK, [this] { EmptyMediumOntoShelf(); });
    }
    split.engine.SplitFile();
    const std::vector<std::string> texts = split.Texts();
    ASSERT_FALSE(texts.empty());
    ASSERT_EQ(texts.back(), kSplitDone) << texts.front();
    EmptyMediumOntoShelf();
    const std::size_t nPieces = texts.size();
    ASSERT_GE(nPieces, 3u);
    for (std::size_t i = 0; i + 1 < nPieces; ++i) {
        EXPECT_EQ(texts[i], kChangeMedium) << i;
        // The medium was full: not one block or cluster left.
        EXPECT_LT(m_freeLeft[i], 4096) << "piece " << i + 1;
    }

    // The continuation flag tells every piece but the last.
    PieceHeader namer;
    namer.m_strName = "setup.exe";
    std::size_t nData = 0;
    for (std::size_t k = 1; k <= nPieces; ++k) {
        namer.m_nPiece = static_cast<int>(k);
        const std::string strPiece = namer.MakePieceName(dir / "shelf");
        const std::size_t nPieceSize = fs::file_size(strPiece);
        if (c.m_bHeader) {
            PieceHeader header;
            ASSERT_TRUE(header.ReadFromFile(strPiece, static_cast<int>(k))) << k;
            EXPECT_EQ(header.m_bContinued, k < nPieces ? 1 : 0) << k;
            nData += nPieceSize - static_cast<std::size_t>(header.HeaderSize(true));
        } else {
            nData += nPieceSize;
        }
    }
    EXPECT_EQ(nData, nSize);

    ScriptedJob merge;
    merge.options.m_bHeader = c.m_bHeader ? 1 : 0;
    merge.engine.m_nOperation = 1;
    merge.engine.m_strFile = c.m_bHeader ? dir / "shelf/setup001.VRN" : dir / "shelf/Merge.bat";
    merge.engine.m_strFolder = dir / "rebuilt";
    merge.host.Answer(IDOK);
    merge.engine.OnStart();
    EXPECT_EQ(merge.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir / "rebuilt/setup.exe"), strData));
}

// The same split with recovery files: the header that changed after its copy counts as it was
// finally written, and the files that the reported free space promises but the medium does not
// hold go onto the next one. Gathered in one folder, the set rebuilds its lost piece.
TEST_P(RealMediumTest, AutomaticSizeWritesRecoveryFilesThatRebuildAPiece) {
    const MediumCase& c = GetParam();
    const std::int64_t nFree = GetFreeBytes(Medium());
    const std::int64_t nTakes = OneFileTakes();
    ASSERT_GT(nFree, nTakes + 1000) << "this medium takes all its free space in one file";
    const std::int64_t nHeader1 = c.m_bHeader ? 38 + 9 : 0;
    const std::int64_t nHeader2 = c.m_bHeader ? 13 : 0;
    const auto nSize = static_cast<std::size_t>(nTakes - nHeader1 + nFree - nHeader2 - 500);
    const std::string strData = PatternBytes(nSize, 42);
    WriteFileBytes(dir / "src/setup.exe", strData);

    ScriptedJob split;
    split.engine.SetChunkRoute(c.m_route);
    split.options.m_bHeader = c.m_bHeader ? 1 : 0;
    split.options.m_bMakeBatch = 0;
    split.options.m_bRecovery = 1;
    split.options.m_nRecoveryPercent = 60;
    split.engine.m_strFile = dir / "src/setup.exe";
    split.engine.m_strFolder = Medium();
    split.engine.m_nSize = 0;
    for (int k = 0; k < 12; ++k) {
        split.host.Answer(IDOK, [this] { EmptyMediumOntoShelf(); });
    }
    split.engine.SplitFile();
    const std::vector<std::string> texts = split.Texts();
    ASSERT_FALSE(texts.empty());
    ASSERT_EQ(texts.back(), std::string(kSplitDone) +
                                "\nリカバリファイルで、分割したファイルを1個まで失っても元に戻"
                                "せます。")
        << texts.front();
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        EXPECT_EQ(texts[i], kChangeMedium) << i;
    }
    EmptyMediumOntoShelf();
    PieceHeader namer;
    namer.m_strName = "setup.exe";
    namer.m_nPiece = 2;
    const std::string strSecond = namer.MakePieceName(dir / "shelf");
    const std::string second = ReadFileBytes(strSecond);
    if (c.m_bHeader) {
        PieceHeader header;
        ASSERT_TRUE(header.ReadFromFile(strSecond, 2));
        EXPECT_EQ(header.m_bContinued, 1);
    }
    fs::remove(strSecond);
    const RepairReport report = RepairSet(dir / "shelf/setup.exe.par2");
    ASSERT_EQ(report.m_verdict, RepairVerdict::Repaired);
    EXPECT_TRUE(SameBytes(ReadFileBytes(strSecond), second));
}

// The automatic size onto an empty FAT32 stick larger than the file: each piece is the largest
// file FAT holds, and the next goes onto the same medium without asking for another.
TEST(LargeFatMediumTest, AutomaticSizeCutsAtTheLargestFatFileOnTheSameMedium) {
    constexpr std::int64_t kGiB = std::int64_t{1} << 30;
    constexpr std::int64_t kFatLargest = 4 * kGiB - 1;
    constexpr std::int64_t kSize = 5 * kGiB;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting an image needs root";
    }
    if (!KernelHas("vfat")) {
        GTEST_SKIP() << "the kernel has no vfat (not in /proc/filesystems)";
    }
    const std::string strMkfs = FindProgram("mkfs.vfat");
    if (strMkfs.empty()) {
        GTEST_SKIP() << "no mkfs.vfat installed";
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << ErrnoText("no private mount namespace here", errno);
    }
    TempDir dir;
    if (GetFreeBytes(dir.Path()) < kSize + kGiB) {
        GTEST_SKIP() << "needs 6 GiB free next to " << dir.Path();
    }
    MakeDir(dir / "src");
    MakeDir(dir / "stick");
    // A sparse image of 8 GiB takes only what is written to it.
    ASSERT_TRUE(RunProgram({strMkfs, "-F", "32", "-C", dir / "stick.img", "8388608"}));
    const std::string strWhyNot = LoopMount(dir / "stick.img", dir / "stick", "vfat");
    if (!strWhyNot.empty()) {
        GTEST_SKIP() << "no loop-mounted vfat here: " << strWhyNot;
    }
    const struct Unmount {
        std::string m_strDir;
        ~Unmount() { ::umount2(m_strDir.c_str(), MNT_DETACH); }
    } unmount{dir / "stick"};
    EXPECT_EQ(GetLargestFileBytes(dir / "stick"), kFatLargest);
    WriteFileBytes(dir / "src/movie.mkv", "");
    ASSERT_EQ(::truncate((dir / "src/movie.mkv").c_str(), kSize), 0) << "sparse source";

    ScriptedJob split;
    split.options.m_bHeader = 0;
    split.options.m_bMakeBatch = 0;
    split.engine.m_strFile = dir / "src/movie.mkv";
    split.engine.m_strFolder = dir / "stick";
    split.engine.m_nSize = 0;
    split.host.Answer(IDOK);
    split.engine.SplitFile();
    EXPECT_EQ(split.Texts(), std::vector<std::string>{kSplitDone});
    EXPECT_EQ(fs::file_size(dir / "stick/movie001.VRN"), static_cast<std::uintmax_t>(kFatLargest));
    EXPECT_EQ(fs::file_size(dir / "stick/movie002.VRN"),
              static_cast<std::uintmax_t>(kSize - kFatLargest));
}

INSTANTIATE_TEST_SUITE_P(
    Media, RealMediumTest,
    ::testing::Values(MediumCase{"Ext2Headers", "ext2", true, test::kKernelRoute},
                      MediumCase{"Ext2NoHeaders", "ext2", false, test::kKernelRoute},
                      MediumCase{"Ext2HeadersBuffered", "ext2", true, test::kBufferRoute},
                      MediumCase{"Ext2NoHeadersBuffered", "ext2", false, test::kBufferRoute},
                      MediumCase{"VfatHeaders", "vfat", true, test::kKernelRoute},
                      MediumCase{"VfatNoHeaders", "vfat", false, test::kKernelRoute},
                      MediumCase{"VfatHeadersBuffered", "vfat", true, test::kBufferRoute}),
    [](const ::testing::TestParamInfo<MediumCase>& testInfo) { return testInfo.param.m_szName; });

}  // namespace
}  // namespace vrn
