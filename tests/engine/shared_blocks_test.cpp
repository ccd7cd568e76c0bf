// A split without headers onto a file system that shares blocks between files (btrfs, XFS) leaves
// every piece sharing its blocks with the file split, the last one too. Each file system is
// tried on a loop image of its own, made where the kernel has it, its mkfs is installed and the
// tests may mount (as root); elsewhere the case is skipped.
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "platform/file.h"
#include "platform/message_box_codes.h"
#include "support/engine_texts.h"
#include "support/same_bytes.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::kSplitDone;
using test::PatternBytes;
using test::ReadFileBytes;
using test::SameBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WriteFileBytes;

bool KernelHas(const std::string& strType) {
    std::ifstream list("/proc/filesystems");
    std::string line;
    while (std::getline(list, line)) {
        if (line.size() >= strType.size() &&
            line.compare(line.size() - strType.size(), strType.size(), strType) == 0) {
            return true;
        }
    }
    return false;
}

// A loop image of the file system mounted at a folder of its own, unmounted with the object.
class LoopMount {
  public:
    LoopMount(const fs::path& dir, const std::string& strType) : m_mount(dir / "mnt") {
        const fs::path image = dir / "image";
        fs::create_directory(m_mount);
        const std::string strMake = "truncate -s 400M '" + image.string() + "' && mkfs." + strType +
                                    " -q '" + image.string() + "' >/dev/null 2>&1";
        const std::string strMount =
            "mount -o loop '" + image.string() + "' '" + m_mount.string() + "' 2>/dev/null";
        m_bMounted = std::system(strMake.c_str()) == 0 && std::system(strMount.c_str()) == 0;
    }
    ~LoopMount() {
        if (m_bMounted) {
            ::umount(m_mount.c_str());
        }
    }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    bool Mounted() const { return m_bMounted; }
    const fs::path& Path() const { return m_mount; }

  private:
    fs::path m_mount;
    bool m_bMounted = false;
};

// The file's extents, and how many of them are not shared; -1 when FIEMAP cannot tell.
struct Extents {
    int nCount = -1;
    int nUnshared = 0;
};

Extents ExtentsOf(const fs::path& path) {
    File file;
    if (!file.Open(path.string(), File::modeRead | File::shareDenyNone | File::typeBinary)) {
        return {};
    }
    constexpr std::size_t kMost = 512;
    std::vector<std::byte> buffer(sizeof(fiemap) + kMost * sizeof(fiemap_extent));
    auto* pMap = reinterpret_cast<fiemap*>(buffer.data());
    pMap->fm_start = 0;
    pMap->fm_length = FIEMAP_MAX_OFFSET;
    pMap->fm_flags = FIEMAP_FLAG_SYNC;
    pMap->fm_extent_count = kMost;
    if (::ioctl(file.Descriptor(), FS_IOC_FIEMAP, pMap) != 0) {
        return {};
    }
    Extents extents;
    extents.nCount = static_cast<int>(pMap->fm_mapped_extents);
    for (std::uint32_t i = 0; i < pMap->fm_mapped_extents; ++i) {
        if ((pMap->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) == 0) {
            ++extents.nUnshared;
        }
    }
    return extents;
}

class SharedBlocksTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SharedBlocksTest, EveryPieceOfASplitWithoutHeadersSharesItsBlocks) {
    const std::string strType = GetParam();
    const std::string strMkfs = "command -v mkfs." + strType + " >/dev/null 2>&1";
    if (::geteuid() != 0 || !KernelHas(strType) || std::system(strMkfs.c_str()) != 0) {
        GTEST_SKIP() << "no " << strType << " to mount here";
    }
    TempDir dir;
    const LoopMount mount(fs::path(dir.Path()), strType);
    if (!mount.Mounted()) {
        GTEST_SKIP() << "cannot mount " << strType << " here";
    }
    // Sizes whose last piece is large, small and of a few bytes, and never a page multiple.
    struct Case {
        std::size_t nSize;
        int nPieces;
    };
    for (const Case c :
         {Case{7 * 1048576 + 5000, 3}, Case{6 * 1048576 + 4097, 3}, Case{3145728 + 100, 2}}) {
        SCOPED_TRACE(c.nSize);
        const fs::path source = mount.Path() / "data.bin";
        const fs::path out = mount.Path() / "out";
        fs::remove_all(out);
        fs::create_directory(out);
        const std::string strData = PatternBytes(c.nSize, 61);
        WriteFileBytes(source, strData);
        ::sync();
        ScriptedJob job;
        job.options.m_bHeader = 0;
        job.options.m_bMakeBatch = 0;
        job.engine.m_nSize = 4;  // 3 MB
        job.engine.m_strFile = source;
        job.engine.m_strFolder = out;
        job.host.Answer(IDOK);
        job.engine.SplitFile();
        EXPECT_EQ(job.Texts(), std::vector<std::string>{kSplitDone});
        std::vector<fs::path> pieces;
        for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
            pieces.push_back(entry.path());
        }
        std::sort(pieces.begin(), pieces.end());
        EXPECT_EQ(pieces.size(), static_cast<std::size_t>(c.nPieces));
        std::string strJoined;
        for (const fs::path& piece : pieces) {
            SCOPED_TRACE(piece.string());
            strJoined += ReadFileBytes(piece);
            const Extents extents = ExtentsOf(piece);
            EXPECT_GT(extents.nCount, 0);
            EXPECT_EQ(extents.nUnshared, 0);
        }
        EXPECT_TRUE(SameBytes(strJoined, strData));
    }
}

INSTANTIATE_TEST_SUITE_P(CopyOnWrite, SharedBlocksTest, ::testing::Values("btrfs", "xfs"),
                         [](const ::testing::TestParamInfo<const char*>& testInfo) {
                             return std::string(testInfo.param);
                         });

}  // namespace
}  // namespace vrn
