// Files of 2 GiB and more, split without headers and merged back from the batch file, or with
// recovery files and repaired. The source is sparse with marked bytes on every boundary where a
// 32-bit count would wrap or a piece would end; the pieces and the rebuilt file are checked there
// and by size.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_host.h"
#include "engine/repair_engine.h"
#include "recovery/recovery_files.h"
#include "support/engine_texts.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::kMergeDone;
using test::kSplitDone;
using test::MakeDir;
using test::ScriptedJob;
using test::TempDir;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr std::int64_t kFileSize = 5 * kGiB;
constexpr std::int64_t kFatLargest = 4 * kGiB - 1;

// Offsets where a count of 32 bits wraps, where pieces of 1 GiB and of 4 GiB - 1 end, and the
// ends of the file.
std::vector<std::int64_t> MarkedOffsets() {
    std::vector<std::int64_t> offsets = {0, kFileSize - 1};
    for (const std::int64_t nEdge : {2 * kGiB, 4 * kGiB, kFatLargest, kGiB, 3 * kGiB}) {
        offsets.push_back(nEdge - 1);
        offsets.push_back(nEdge);
    }
    return offsets;
}

char MarkAt(std::int64_t nOffset) {
    return static_cast<char>('A' + nOffset % 23);
}

bool WriteMarkedSource(const std::string& strPath) {
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool bOk = ::ftruncate(fd, kFileSize) == 0;
    for (const std::int64_t nOffset : MarkedOffsets()) {
        const char c = MarkAt(nOffset);
        bOk = bOk && ::pwrite(fd, &c, 1, nOffset) == 1;
    }
    return ::close(fd) == 0 && bOk;
}

// The byte at the offset of the whole file, read from the pieces (in order, with their sizes).
char ByteOfPieces(const std::vector<std::pair<std::string, std::int64_t>>& pieces,
                  std::int64_t nOffset) {
    for (const auto& [strPath, nSize] : pieces) {
        if (nOffset < nSize) {
            const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
            char c = '\0';
            EXPECT_EQ(::pread(fd, &c, 1, nOffset), 1) << strPath;
            ::close(fd);
            return c;
        }
        nOffset -= nSize;
    }
    ADD_FAILURE() << "offset beyond the pieces";
    return '\0';
}

class LargeFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
#if !VRN_LARGE_FILE_TESTS
        // Each case writes some 10 GiB; one build of the tests (the normal one) is enough.
        GTEST_SKIP() << "the large-file tests are off in this build (VRN_LARGE_FILE_TESTS=OFF)";
#endif
        // The pieces and the rebuilt file are written in full (holes are copied as zeros).
        struct statvfs vfs {};
        ASSERT_EQ(::statvfs(dir.Path().c_str(), &vfs), 0);
        const auto nFree = static_cast<std::int64_t>(vfs.f_bavail * vfs.f_frsize);
        // The cases may all run at once (ctest -j), and a full disk would fail every other test
        // too.
        if (nFree < 3 * (2 * kFileSize + kGiB)) {
            GTEST_SKIP() << "needs 33 GiB free next to " << dir.Path() << ", has " << nFree / kGiB
                         << " GiB";
        }
        MakeDir(dir / "src");
        MakeDir(dir / "pieces");
        MakeDir(dir / "rebuilt");
        ASSERT_TRUE(WriteMarkedSource(dir / "src/movie.mkv"));
    }

    // Splits without headers; the size list's own size, the naming scheme, with or without the
    // batch file, with recovery files of that redundancy (0: none).
    std::vector<std::string> Split(std::int64_t nPieceSize, int nScheme, bool bBatch,
                                   int nRecoveryPercent = 0) {
        ScriptedJob split;
        split.options.m_bHeader = 0;
        split.options.m_bRecovery = nRecoveryPercent > 0 ? 1 : 0;
        split.options.m_nRecoveryPercent = std::max(nRecoveryPercent, 1);
        split.options.m_bMakeBatch = bBatch ? 1 : 0;
        split.options.m_nNaming = nScheme;
        split.options.m_nCustomSize = nPieceSize;
        split.host.m_saveChoice = SaveFileChoice{dir / "pieces/Merge.bat", "Merge.bat"};
        split.engine.m_strFile = dir / "src/movie.mkv";
        split.engine.m_strFolder = dir / "pieces";
        split.engine.m_nSize = 5;
        split.host.Answer(IDOK);
        split.engine.SplitFile();
        return split.Texts();
    }

    void ExpectPieces(const std::vector<std::pair<std::string, std::int64_t>>& pieces) {
        for (const auto& [strPath, nSize] : pieces) {
            ASSERT_TRUE(fs::exists(strPath)) << strPath;
            EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(strPath)), nSize) << strPath;
        }
        for (const std::int64_t nOffset : MarkedOffsets()) {
            EXPECT_EQ(ByteOfPieces(pieces, nOffset), MarkAt(nOffset)) << nOffset;
        }
        // Between the marks the file is empty.
        EXPECT_EQ(ByteOfPieces(pieces, 3 * kGiB + 12345), '\0');
    }

    TempDir dir;
};

TEST_F(LargeFileTest, SplitsIntoPiecesOfTheLargestFatFile) {
    ASSERT_EQ(Split(kFatLargest, 0, false), std::vector<std::string>{kSplitDone});
    ExpectPieces({{dir / "pieces/movie001.VRN", kFatLargest},
                  {dir / "pieces/movie002.VRN", kFileSize - kFatLargest}});
    EXPECT_FALSE(fs::exists(dir / "pieces/movie003.VRN"));
}

TEST_F(LargeFileTest, SplitsIntoGigabytesWithABatchFileAndMergesBack) {
    ASSERT_EQ(Split(kGiB, 2, true), std::vector<std::string>{kSplitDone});
    std::vector<std::pair<std::string, std::int64_t>> pieces;
    for (int k = 1; k <= 5; ++k) {
        pieces.emplace_back(dir / ("pieces/movie.00" + std::to_string(k)), kGiB);
    }
    ExpectPieces(pieces);
    // The size line is decimal text of the whole size.
    std::string strBatch;
    {
        const int fd = ::open((dir / "pieces/Merge.bat").c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        strBatch.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    EXPECT_NE(strBatch.find("\r\nrem 5368709120\r\n"), std::string::npos) << strBatch;

    ScriptedJob merge;
    merge.options.m_bHeader = 0;
    merge.engine.m_nOperation = 1;
    merge.engine.m_strFile = dir / "pieces/Merge.bat";
    merge.engine.m_strFolder = dir / "rebuilt";
    merge.host.Answer(IDOK);
    merge.engine.OnStart();
    EXPECT_EQ(merge.Texts(), std::vector<std::string>{kMergeDone});
    EXPECT_EQ(merge.host.m_progress.m_nPos, 100);
    ExpectPieces({{dir / "rebuilt/movie.mkv", kFileSize}});
}

void PutByte(const std::string& strPath, std::int64_t nOffset, char c) {
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << strPath;
    EXPECT_EQ(::pwrite(fd, &c, 1, nOffset), 1) << strPath;
    ::close(fd);
}

// 1 % of recovery (13 blocks of 4,294,968 bytes, the last block of the first piece padded past
// 4 GiB): par2 takes the set, and the repair mends blocks damaged past 2 GiB, at the end of the
// first piece and past 4 GiB of the file, in both pieces at once.
TEST_F(LargeFileTest, RecoveryFilesOfLargestFatPiecesRepairBlocksPastTheWrappingOffsets) {
    VRN_NEED_PAR2();
    const std::string strFirst = dir / "pieces/movie001.VRN";
    const std::string strSecond = dir / "pieces/movie002.VRN";
    ASSERT_EQ(Split(kFatLargest, 0, false, 1),
              std::vector<std::string>{
                  std::string(kSplitDone) + "\n" +
                  "リカバリファイルで直せるのは分割したファイルの壊れた一部分だけです。"});
    const std::int64_t nVolume =
        static_cast<std::int64_t>(fs::file_size(dir / "pieces/movie.mkv.vol00+13.par2"));
    EXPECT_GT(nVolume, 13 * 4294968);
    EXPECT_LT(nVolume, kFatLargest);
    EXPECT_EQ(test::RunPar2(dir / "pieces", "verify -q movie.mkv.par2"), 0);

    const std::vector<std::int64_t> damaged = {2 * kGiB, kFatLargest - 1, 4 * kGiB};
    for (const std::int64_t nOffset : damaged) {
        const bool bFirst = nOffset < kFatLargest;
        PutByte(bFirst ? strFirst : strSecond, bFirst ? nOffset : nOffset - kFatLargest, '#');
    }
    const RepairReport report = RepairSet(strFirst);
    ASSERT_EQ(report.m_verdict, RepairVerdict::Repaired) << report.m_strError;
    EXPECT_EQ(report.m_result.m_check.m_nMissingSlices, damaged.size());
    std::vector<std::string> rebuilt = report.m_result.m_rebuilt;
    std::sort(rebuilt.begin(), rebuilt.end());
    EXPECT_EQ(rebuilt, (std::vector<std::string>{"movie001.VRN", "movie002.VRN"}));
    // The repair hashes what it rebuilt against the set before it renames it in: the marks and
    // the sizes are enough here.
    ExpectPieces({{strFirst, kFatLargest}, {strSecond, kFileSize - kFatLargest}});
}

}  // namespace
}  // namespace vrn
