#include "pieces/chunk_mover.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/file_error.h"
#include "support/descriptor_limit.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::PatternBytes;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

std::int64_t PositionOf(const File& file) {
    return ::lseek(file.Descriptor(), 0, SEEK_CUR);
}

const char* NameOf(ChunkRoute route) {
    switch (route) {
        case ChunkRoute::CopyRange:
            return "CopyRange";
        case ChunkRoute::Splice:
            return "Splice";
        case ChunkRoute::Buffer:
            return "Buffer";
    }
    return "?";
}

// Puts the descriptor fd (a pipe end, a socket, a file File::Open does not take) under an open
// File, so that the mover meets that kind of file; fd itself is closed.
void PutUnder(File& file, const std::string& strPlaceholder, int fd) {
    WriteFileBytes(strPlaceholder, "");
    ASSERT_TRUE(file.Open(strPlaceholder, File::modeReadWrite | File::shareDenyNone));
    ASSERT_EQ(::dup3(fd, file.Descriptor(), O_CLOEXEC), file.Descriptor());
    ::close(fd);
}

// Collects what arrives at the read end of a pipe or socket until the writer closes.
class Collector {
  public:
    explicit Collector(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}
    ~Collector() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::close(m_fd);
    }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    std::string Wait() {
        m_thread.join();
        return m_strGot;
    }

  private:
    void Run() {
        std::vector<char> block(65536);
        for (;;) {
            const ssize_t n = ::read(m_fd, block.data(), block.size());
            if (n <= 0) {
                return;
            }
            m_strGot.append(block.data(), static_cast<std::size_t>(n));
        }
    }

    int m_fd;
    std::string m_strGot;
    std::thread m_thread;
};

struct Case {
    std::int64_t nSourcePos;  // where the copy starts in the source
    std::int64_t nHeader;     // bytes already in the target before the copy
    std::int32_t nCount;      // the count of the whole copy
    std::size_t nChunk;       // the most one Move is asked for
    std::size_t nSourceSize;  // the source's length
};

std::string Describe(const Case& c) {
    return "from " + std::to_string(c.nSourcePos) + " after a header of " +
           std::to_string(c.nHeader) + ", " + std::to_string(c.nCount) + " in chunks of " +
           std::to_string(c.nChunk) + " of a source of " + std::to_string(c.nSourceSize);
}

constexpr std::size_t kMiB = 1024 * 1024;

const std::vector<Case> kCases = {
    {0, 0, 0, 0, 100},                      // nothing to move
    {0, 0, 1, 1, 1},                        // one byte
    {0, 0, 12345, 2469, 12345},             // odd sizes, in step
    {7, 0, 12345, 2469, 20000},             // the source shifted
    {0, 45, 12345, 2469, 12345},            // a header before the target's bytes
    {65536, 65536, 200001, 40000, 300000},  // both on the kernel's copy boundary
    {4096, 131085, 1457664, 291532, 2000000},
    {13, 13, 999, 7, 2000},  // in step, off the boundary, tiny chunks
    {0, 0, 1000, 300, 500},  // the source ends before the count
    {100, 5, 4 * static_cast<std::int32_t>(kMiB) + 7, kMiB + 3, 5 * kMiB},  // many slices
};

// Each route, forced, on regular files: the bytes, both positions after each chunk, and the
// route staying where the kernel takes these files.
class ChunkRouteTest : public ::testing::TestWithParam<ChunkRoute> {
  protected:
    TempDir dir;
};

TEST_P(ChunkRouteTest, MovesEveryChunkAndAdvancesBothFiles) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        const std::string strData = PatternBytes(c.nSourceSize, 21);
        WriteFileBytes(dir / "src", strData);
        File source;
        File target;
        ASSERT_TRUE(source.Open(dir / "src", File::modeRead | File::shareDenyWrite));
        ASSERT_TRUE(
            target.Open(dir / "dst", File::modeCreate | File::modeWrite | File::shareExclusive));
        const std::string strHead(static_cast<std::size_t>(c.nHeader), 'H');
        target.Write(strHead.data(), strHead.size());
        source.Seek(c.nSourcePos);

        ChunkBuffer buffer;
        ChunkMover mover(source, target, buffer, c.nCount, GetParam());
        const auto nAvailable = std::min<std::int64_t>(
            c.nCount, static_cast<std::int64_t>(c.nSourceSize) - c.nSourcePos);
        std::int64_t nDone = 0;
        for (int nRound = 0; nDone < c.nCount && nRound < 10000; ++nRound) {
            const std::size_t nAsk = std::min(c.nChunk, static_cast<std::size_t>(c.nCount - nDone));
            const std::optional<std::size_t> nMoved = mover.Move(nAsk);
            ASSERT_TRUE(nMoved.has_value());
            EXPECT_EQ(static_cast<std::int64_t>(*nMoved),
                      std::min<std::int64_t>(static_cast<std::int64_t>(nAsk), nAvailable - nDone));
            nDone += static_cast<std::int64_t>(*nMoved);
            EXPECT_EQ(PositionOf(source), c.nSourcePos + nDone);
            EXPECT_EQ(PositionOf(target), c.nHeader + nDone);
            EXPECT_EQ(mover.Route(), GetParam());
            if (*nMoved == 0) {
                break;
            }
        }
        EXPECT_EQ(nDone, nAvailable);
        // Once the source has ended, a further chunk moves nothing.
        if (nAvailable < c.nCount) {
            EXPECT_EQ(mover.Move(1), std::optional<std::size_t>(0));
        }
        // Nothing but the buffer route needs the buffer.
        EXPECT_EQ(buffer.Empty(), GetParam() != ChunkRoute::Buffer || c.nCount == 0);
        target.Close();
        EXPECT_TRUE(ReadFileBytes(dir / "dst") ==
                    strHead + strData.substr(static_cast<std::size_t>(c.nSourcePos),
                                             static_cast<std::size_t>(nAvailable)));
    }
}

INSTANTIATE_TEST_SUITE_P(EachRoute, ChunkRouteTest,
                         ::testing::Values(ChunkRoute::CopyRange, ChunkRoute::Splice,
                                           ChunkRoute::Buffer),
                         [](const ::testing::TestParamInfo<ChunkRoute>& testInfo) {
                             return NameOf(testInfo.param);
                         });

TEST(ChunkRouteForTest, InStepPositionsTakeCopyRangeShiftedOnesThePipe) {
    TempDir dir;
    WriteFileBytes(dir / "src", PatternBytes(300000));
    struct Shift {
        std::int64_t nSource;
        std::int64_t nTarget;
        ChunkRoute route;
    };
    for (const Shift shift :
         {Shift{0, 0, ChunkRoute::CopyRange}, Shift{13, 13, ChunkRoute::CopyRange},
          Shift{65536 + 5, 5, ChunkRoute::CopyRange}, Shift{0, 45, ChunkRoute::Splice},
          Shift{45, 0, ChunkRoute::Splice}, Shift{4096, 131072 + 13, ChunkRoute::Splice}}) {
        SCOPED_TRACE(std::to_string(shift.nSource) + " to " + std::to_string(shift.nTarget));
        File source;
        File target;
        ASSERT_TRUE(source.Open(dir / "src", File::modeRead));
        ASSERT_TRUE(target.Open(dir / "dst", File::modeCreate | File::modeWrite));
        source.Seek(shift.nSource);
        target.Seek(shift.nTarget);
        EXPECT_EQ(RouteFor(source, target), shift.route);
        ChunkBuffer buffer;
        EXPECT_EQ(ChunkMover(source, target, buffer, 1000).Route(), shift.route);
    }
}

class ChunkFallbackTest : public ::testing::Test {
  protected:
    // Moves the whole count in chunks of nChunk, checking the source's position after each.
    std::size_t MoveAll(ChunkMover& mover, const File& source, std::int64_t nCount,
                        std::size_t nChunk) {
        const std::int64_t nStart = PositionOf(source);
        std::int64_t nDone = 0;
        while (nDone < nCount) {
            const std::optional<std::size_t> nMoved =
                mover.Move(std::min(nChunk, static_cast<std::size_t>(nCount - nDone)));
            EXPECT_TRUE(nMoved.has_value());
            if (!nMoved || *nMoved == 0) {
                break;
            }
            nDone += static_cast<std::int64_t>(*nMoved);
            if (nStart >= 0) {
                EXPECT_EQ(PositionOf(source), nStart + nDone);
            }
        }
        return static_cast<std::size_t>(nDone);
    }

    TempDir dir;
};

// copy_file_range refuses a pair on two kinds of file system; the rest goes through the pipe.
TEST_F(ChunkFallbackTest, AcrossFileSystemsCopyRangeHandsOnToThePipe) {
    const std::string strShm = "/dev/shm/vrn-chunk-mover-" + std::to_string(::getpid());
    struct statfs shm {};
    struct statfs tmp {};
    if (::statfs("/dev/shm", &shm) != 0 || ::statfs(dir.Path().c_str(), &tmp) != 0 ||
        shm.f_type == tmp.f_type) {
        GTEST_SKIP() << "no /dev/shm on a file system of another kind than the temporary folder";
    }
    const std::string strData = PatternBytes(3 * kMiB + 11, 31);
    WriteFileBytes(strShm, strData);
    File source;
    File target;
    ASSERT_TRUE(source.Open(strShm, File::modeRead));
    ::unlink(strShm.c_str());
    ASSERT_TRUE(target.Open(dir / "dst", File::modeCreate | File::modeWrite));
    ChunkBuffer buffer;
    ChunkMover mover(source, target, buffer, static_cast<std::int32_t>(strData.size()),
                     ChunkRoute::CopyRange);
    EXPECT_EQ(MoveAll(mover, source, static_cast<std::int64_t>(strData.size()), kMiB),
              strData.size());
    EXPECT_EQ(mover.Route(), ChunkRoute::Splice);
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(target.GetPosition(), static_cast<std::int64_t>(strData.size()));
    target.Close();
    EXPECT_TRUE(ReadFileBytes(dir / "dst") == strData);
}

// A target that is a pipe or a socket refuses copy_file_range; splice still writes to it.
TEST_F(ChunkFallbackTest, PipeOrSocketTargetTakesTheChunksThroughThePipe) {
    const std::string strData = PatternBytes(2 * kMiB + 333, 41);
    WriteFileBytes(dir / "src", strData);
    for (const bool bSocket : {false, true}) {
        SCOPED_TRACE(bSocket ? "socket" : "pipe");
        int fds[2] = {-1, -1};
        ASSERT_EQ(bSocket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds)
                          : ::pipe2(fds, O_CLOEXEC),
                  0);
        File source;
        File target;
        ASSERT_TRUE(source.Open(dir / "src", File::modeRead));
        PutUnder(target, dir / "placeholder", fds[1]);
        Collector collector(fds[0]);
        ChunkBuffer buffer;
        ChunkMover mover(source, target, buffer, static_cast<std::int32_t>(strData.size()));
        EXPECT_EQ(MoveAll(mover, source, static_cast<std::int64_t>(strData.size()), 300007),
                  strData.size());
        EXPECT_EQ(mover.Route(), ChunkRoute::Splice);
        EXPECT_TRUE(buffer.Empty());
        target.Close();
        EXPECT_TRUE(collector.Wait() == strData);
    }
}

// A source that is a pipe (bytes that arrive from another program) splices into the target.
TEST_F(ChunkFallbackTest, PipeSourceSplicesIntoTheTarget) {
    const std::string strData = PatternBytes(kMiB + 17, 43);
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::thread writer([&] {
        std::size_t nDone = 0;
        while (nDone < strData.size()) {
            const ssize_t n = ::write(fds[1], strData.data() + nDone, strData.size() - nDone);
            if (n <= 0) {
                break;
            }
            nDone += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    File source;
    File target;
    PutUnder(source, dir / "placeholder", fds[0]);
    ASSERT_TRUE(target.Open(dir / "dst", File::modeCreate | File::modeWrite));
    ChunkBuffer buffer;
    ChunkMover mover(source, target, buffer, static_cast<std::int32_t>(strData.size() + 100));
    // Asks for more than arrives: the end of the pipe ends the copy.
    const std::size_t nMoved =
        MoveAll(mover, source, static_cast<std::int64_t>(strData.size() + 100), 200000);
    writer.join();
    EXPECT_EQ(nMoved, strData.size());
    EXPECT_EQ(mover.Route(), ChunkRoute::Splice);
    EXPECT_EQ(target.GetPosition(), static_cast<std::int64_t>(strData.size()));
    target.Close();
    EXPECT_TRUE(ReadFileBytes(dir / "dst") == strData);
}

// A target opened for appending takes no splice from the pipe: the bytes already in the pipe,
// and every chunk after them, go through the buffer.
TEST_F(ChunkFallbackTest, TargetThatRefusesThePipeTakesTheRestThroughTheBuffer) {
    const std::string strData = PatternBytes(3 * kMiB + 5, 47);
    WriteFileBytes(dir / "src", strData);
    File source;
    File target;
    ASSERT_TRUE(source.Open(dir / "src", File::modeRead));
    ASSERT_TRUE(target.Open(dir / "dst", File::modeCreate | File::modeWrite));
    target.Write("HEAD", 4);
    source.Seek(3);
    ASSERT_EQ(::fcntl(target.Descriptor(), F_SETFL, O_APPEND), 0);
    const auto nCount = static_cast<std::int32_t>(strData.size() - 3);
    ChunkBuffer buffer;
    ChunkMover mover(source, target, buffer, nCount);
    ASSERT_EQ(mover.Route(), ChunkRoute::Splice);
    EXPECT_EQ(MoveAll(mover, source, nCount, 700001), static_cast<std::size_t>(nCount));
    EXPECT_EQ(mover.Route(), ChunkRoute::Buffer);
    EXPECT_EQ(buffer.Size(), ChunkBuffer::SizeFor(nCount, 1));
    EXPECT_EQ(target.GetPosition(), 4 + nCount);
    target.Close();
    EXPECT_TRUE(ReadFileBytes(dir / "dst") == "HEAD" + strData.substr(3));
}

// A source file that offers neither copy_file_range nor splice (a kernel file that is only
// read) is moved through the buffer: copy_file_range hands on to the pipe, the pipe to the
// buffer.
TEST_F(ChunkFallbackTest, SourceThatRefusesBothKernelRoutesGoesThroughTheBuffer) {
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        GTEST_SKIP() << "no /proc";
    }
    std::string strExpected;
    {
        char block[4096];
        for (ssize_t n = 0;
             (n = ::pread(fd, block, sizeof block, static_cast<off_t>(strExpected.size()))) > 0;) {
            strExpected.append(block, static_cast<std::size_t>(n));
        }
    }
    ASSERT_FALSE(strExpected.empty());
    File source;
    File target;
    PutUnder(source, dir / "placeholder", fd);
    ASSERT_TRUE(target.Open(dir / "dst", File::modeCreate | File::modeWrite));
    const auto nCount = static_cast<std::int32_t>(strExpected.size() + 1000);
    ChunkBuffer buffer;
    ChunkMover mover(source, target, buffer, nCount, ChunkRoute::CopyRange);
    EXPECT_EQ(MoveAll(mover, source, nCount, static_cast<std::size_t>(nCount)), strExpected.size());
    EXPECT_EQ(mover.Route(), ChunkRoute::Buffer);
    target.Close();
    EXPECT_TRUE(ReadFileBytes(dir / "dst") == strExpected);
}

using test::DescriptorLimit;

// Without a pipe to be had (the process's descriptors are spent) the chunks go through the
// buffer.
TEST_F(ChunkFallbackTest, NoPipeToBeHadMovesThroughTheBuffer) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the descriptor limit starves the sanitizers' run-time";
#else
    const std::string strData = PatternBytes(500003, 53);
    WriteFileBytes(dir / "src", strData);
    File source;
    File target;
    ASSERT_TRUE(source.Open(dir / "src", File::modeRead));
    ASSERT_TRUE(target.Open(dir / "dst", File::modeCreate | File::modeWrite));
    target.Write("xyz", 3);
    ChunkBuffer buffer;
    std::size_t nMoved = 0;
    {
        const DescriptorLimit limit(0);
        ASSERT_TRUE(limit.IsSet());
        ChunkMover mover(source, target, buffer, static_cast<std::int32_t>(strData.size()));
        ASSERT_EQ(mover.Route(), ChunkRoute::Splice);
        nMoved = MoveAll(mover, source, static_cast<std::int64_t>(strData.size()), 100001);
        EXPECT_EQ(mover.Route(), ChunkRoute::Buffer);
    }
    EXPECT_EQ(nMoved, strData.size());
    EXPECT_FALSE(buffer.Empty());
    target.Close();
    EXPECT_TRUE(ReadFileBytes(dir / "dst") == "xyz" + strData);
#endif
}

// Failures that are no refusal are reported, on every route, with the file that failed.
TEST(ChunkMoverFailureTest, TargetWithoutWriteAccessThrowsOnEveryRoute) {
    TempDir dir;
    WriteFileBytes(dir / "src", PatternBytes(5000));
    WriteFileBytes(dir / "dst", "");
    for (const ChunkRoute route : {ChunkRoute::CopyRange, ChunkRoute::Splice, ChunkRoute::Buffer}) {
        SCOPED_TRACE(NameOf(route));
        File source;
        File target;
        ASSERT_TRUE(source.Open(dir / "src", File::modeRead));
        ASSERT_TRUE(target.Open(dir / "dst", File::modeRead));
        ChunkBuffer buffer;
        ChunkMover mover(source, target, buffer, 5000, route);
        try {
            (void)mover.Move(1000);
            ADD_FAILURE() << "no failure reported";
        } catch (const FileError& error) {
            EXPECT_EQ(error.Errno(), EBADF);
            EXPECT_EQ(error.Path(), dir / "dst");
        }
    }
}

// The peak of the process's resident memory since the last ResetPeakMemory, in KiB; -1 when
// the kernel does not tell.
[[maybe_unused]] long PeakMemoryKiB() {
    const std::string strStatus = ReadFileBytes("/proc/self/status");
    const std::size_t nAt = strStatus.find("VmHWM:");
    return nAt == std::string::npos ? -1 : std::stol(strStatus.substr(nAt + 6));
}

[[maybe_unused]] bool ResetPeakMemory() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    const bool bDone = fd >= 0 && ::write(fd, "5", 1) == 1;
    if (fd >= 0) {
        ::close(fd);
    }
    return bDone;
}

// The buffer of a large count is mostly never touched: moving 64 MiB through a buffer of a
// fifth of it adds no more to the process's memory than a few slices.
TEST(ChunkMoverMemoryTest, BufferRouteTouchesOnlyASliceAtATime) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory hides the process's own use";
#else
    TempDir dir;
    constexpr std::size_t nSize = 64 * kMiB;
    {
        File source;
        ASSERT_TRUE(source.Open(dir / "src", File::modeCreate | File::modeWrite));
        const std::string strBlock = PatternBytes(kMiB, 59);
        for (std::size_t i = 0; i < nSize / kMiB; ++i) {
            source.Write(strBlock.data(), strBlock.size());
        }
        source.Close();
    }
    File source;
    File target;
    ASSERT_TRUE(source.Open(dir / "src", File::modeRead));
    ASSERT_TRUE(target.Open(dir / "dst", File::modeCreate | File::modeWrite));
    if (!ResetPeakMemory() || PeakMemoryKiB() < 0) {
        GTEST_SKIP() << "the kernel does not report the peak of resident memory";
    }
    const long nBefore = PeakMemoryKiB();
    ChunkBuffer buffer;
    ChunkMover mover(source, target, buffer, static_cast<std::int32_t>(nSize), ChunkRoute::Buffer);
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const std::optional<std::size_t> nMoved =
            mover.Move(std::min(nSize / 5 + 1, nSize - nDone));
        ASSERT_TRUE(nMoved.has_value() && *nMoved > 0);
        nDone += *nMoved;
    }
    const long nAfter = PeakMemoryKiB();
    EXPECT_EQ(buffer.Size(), nSize / 5);
    // The buffer whole would add 12.8 MiB.
    EXPECT_LT(nAfter - nBefore, 4 * 1024) << nBefore << " KiB before, " << nAfter << " after";
#endif
}

}  // namespace
}  // namespace vrn
