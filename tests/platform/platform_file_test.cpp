#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "platform/current_dir.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_status.h"
#include "platform/standard_files.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TEST(PlatformFile, SharingKeepsOthersFromWritingWhatWeRead) {
    TempDir dir;
    const std::string path = dir / "source";
    WriteFileBytes(path, "keep me");
    File reader;
    ASSERT_TRUE(reader.Open(path, File::modeRead | File::shareDenyWrite));

    File otherReader;
    EXPECT_TRUE(otherReader.Open(path, File::modeRead | File::shareDenyWrite));
    File writer;
    EXPECT_FALSE(writer.Open(path, File::modeCreate | File::modeWrite | File::shareExclusive));
    EXPECT_EQ(writer.LastError(), EACCES);
    EXPECT_EQ(ReadFileBytes(path), "keep me");  // the refused create truncated nothing

    reader.Close();
    otherReader.Close();
    EXPECT_TRUE(writer.Open(path, File::modeCreate | File::modeWrite | File::shareExclusive));
    File lateReader;
    EXPECT_FALSE(lateReader.Open(path, File::modeRead | File::shareDenyWrite));
    writer.Close();
    EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(PlatformFile, OnlyRegularFilesOpen) {
    TempDir dir;
    File file;
    EXPECT_FALSE(file.Open(dir.Path(), File::modeRead));
    EXPECT_EQ(file.LastError(), EISDIR);
    EXPECT_FALSE(file.Open(dir / "absent", File::modeRead));
    EXPECT_EQ(file.LastError(), ENOENT);
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(file.Open(fifo, File::modeRead));  // and does not hang
}

// Creating follows a link to a file that exists (it is emptied as any file of that name) but
// never creates the target of a link that points nowhere.
TEST(PlatformFile, CreateNeverWritesThroughADanglingLink) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0700), 0);
    const std::string planted = dir / "elsewhere/planted";
    const std::string link = dir / "link";
    ASSERT_EQ(::symlink(planted.c_str(), link.c_str()), 0);
    EXPECT_TRUE(IsDanglingLink(link));
    File file;
    EXPECT_FALSE(file.Open(link, File::modeCreate | File::modeWrite | File::shareExclusive));
    EXPECT_EQ(file.LastError(), ELOOP);
    EXPECT_FALSE(std::filesystem::exists(planted));

    WriteFileBytes(planted, "old");
    EXPECT_FALSE(IsDanglingLink(link));
    ASSERT_TRUE(file.Open(link, File::modeCreate | File::modeWrite | File::shareExclusive));
    file.Write("new", 3);
    file.Close();
    EXPECT_EQ(ReadFileBytes(planted), "new");

    // A plain new name is created; a plain file or a missing name is no dangling link.
    EXPECT_FALSE(IsDanglingLink(dir / "fresh"));
    ASSERT_TRUE(file.Open(dir / "fresh", File::modeCreate | File::modeWrite));
    file.Close();
    EXPECT_FALSE(IsDanglingLink(dir / "fresh"));
}

// Creating a new file never follows or replaces anything under the name: a file, a link to one
// or a link that points nowhere all fail it with EEXIST and stay as they are.
TEST(PlatformFile, CreateNewTakesOnlyAFreeName) {
    TempDir dir;
    const std::string path = dir / "new";
    const std::string target = dir / "target";
    WriteFileBytes(target, "target");
    File file;
    ASSERT_TRUE(file.Open(path, File::modeCreateNew | File::modeWrite | File::shareExclusive));
    file.Write("made", 4);
    file.Close();
    EXPECT_EQ(ReadFileBytes(path), "made");

    const std::string dangling = dir / "dangling";
    const std::string linked = dir / "linked";
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), dangling.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), linked.c_str()), 0);
    for (const std::string& strTaken : {path, dangling, linked}) {
        SCOPED_TRACE(strTaken);
        EXPECT_FALSE(file.Open(strTaken, File::modeCreateNew | File::modeWrite));
        EXPECT_EQ(file.LastError(), EEXIST);
    }
    EXPECT_EQ(ReadFileBytes(path), "made");
    EXPECT_EQ(ReadFileBytes(target), "target");
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

// A lock of another open file, for writing or for reading, is seen from outside; a link is not
// the file it points to, and a name without a file holds nothing.
TEST(PlatformFile, LocksOfOtherOpenFilesAreSeen) {
    TempDir dir;
    const std::string path = dir / "held";
    const std::string linked = dir / "linked";
    WriteFileBytes(path, "held");
    ASSERT_EQ(::symlink(path.c_str(), linked.c_str()), 0);
    EXPECT_FALSE(IsLockedElsewhere(path));
    EXPECT_FALSE(IsLockedElsewhere(dir / "absent"));
    for (const unsigned nMode :
         {File::modeWrite | File::shareExclusive, File::modeRead | File::shareDenyWrite}) {
        SCOPED_TRACE(nMode);
        File holder;
        ASSERT_TRUE(holder.Open(path, nMode));
        EXPECT_TRUE(IsLockedElsewhere(path));
        EXPECT_FALSE(IsLockedElsewhere(linked));
        holder.Close();
        EXPECT_FALSE(IsLockedElsewhere(path));
    }
    File unlocked;
    ASSERT_TRUE(unlocked.Open(path, File::modeRead | File::shareDenyNone));
    EXPECT_FALSE(IsLockedElsewhere(path));
}

// A whole file replaces what has its name, a link itself and not what it points to, but never a
// file another open file holds under a lock.
TEST(PlatformFile, WholeFileReplacesTheNameNeverWhatALinkPointsTo) {
    TempDir dir;
    const std::string path = dir / "list";
    const std::string target = dir / "target";
    WriteFileBytes(target, "target");
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    EXPECT_TRUE(WriteWholeFile(path, "text", File::typeBinary));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFileBytes(path), "text");
    EXPECT_EQ(ReadFileBytes(target), "target");

    File holder;
    ASSERT_TRUE(holder.Open(path, File::modeRead | File::shareDenyWrite));
    const auto heldId = IdentityOf(path);
    EXPECT_FALSE(WriteWholeFile(path, "other", File::typeBinary));
    EXPECT_EQ(IdentityOf(path), heldId);
    EXPECT_EQ(ReadFileBytes(path), "text");
    holder.Close();
    EXPECT_TRUE(WriteWholeFile(path, "other", File::typeBinary));
    EXPECT_EQ(ReadFileBytes(path), "other");
}

TEST(PlatformFile, ReadsCountAndWritesEverything) {
    TempDir dir;
    const std::string path = dir / "f";
    File out;
    ASSERT_TRUE(out.Open(path, File::modeCreate | File::modeWrite | File::shareExclusive));
    out.Write("abcdef", 6);
    out.Flush();
    EXPECT_EQ(out.GetPosition(), 6);
    out.Close();
    EXPECT_FALSE(out.IsOpen());

    File in;
    ASSERT_TRUE(in.Open(path, File::modeRead | File::shareDenyWrite));
    std::byte buffer[4];
    EXPECT_EQ(in.Read(buffer), 4u);
    EXPECT_EQ(in.Read(buffer), 2u);
    EXPECT_EQ(in.Read(buffer), 0u);
    EXPECT_EQ(in.GetLength(), 6);
    EXPECT_EQ(in.Identity(), *IdentityOf(path));
}

TEST(PlatformFile, ErrorsCarryErrnoAndPath) {
    TempDir dir;
    const std::string path = dir / "f";
    WriteFileBytes(path, "x");
    File in;
    ASSERT_TRUE(in.Open(path, File::modeRead));
    try {
        in.Write("y", 1);
        FAIL() << "writing a file open for reading succeeded";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Errno(), EBADF);
        EXPECT_EQ(e.Path(), path);
        EXPECT_FALSE(e.ErrorText().empty());
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
}

// A read at an offset gives what lies there, less only where the file ends, and leaves the
// position where it was.
TEST(PlatformFile, ReadAtLeavesThePosition) {
    TempDir dir;
    const std::string path = dir / "f";
    WriteFileBytes(path, "0123456789");
    File in;
    ASSERT_TRUE(in.Open(path, File::modeRead | File::shareDenyWrite));
    in.Seek(3);
    struct Case {
        std::int64_t nOffset;
        std::size_t nWant;
        std::string_view expected;
    };
    for (const Case c : {Case{0, 4, "0123"}, Case{6, 10, "6789"}, Case{9, 1, "9"}, Case{10, 4, ""},
                         Case{100, 4, ""}, Case{5, 0, ""}}) {
        SCOPED_TRACE(std::to_string(c.nOffset) + "+" + std::to_string(c.nWant));
        std::string got(c.nWant, '\0');
        const std::size_t nGot = in.ReadAt(std::as_writable_bytes(std::span(got)), c.nOffset);
        EXPECT_EQ(got.substr(0, nGot), c.expected);
        EXPECT_EQ(in.GetPosition(), 3);
    }
}

// Cutting and extending keep the position; the bytes beyond the old end are zeros.
TEST(PlatformFile, SetLengthCutsOrExtends) {
    TempDir dir;
    const std::string path = dir / "f";
    struct Case {
        std::int64_t nLength;
        std::string expected;
    };
    for (const Case& c :
         {Case{4, "abcd"}, Case{0, ""}, Case{8, std::string("abcdef\0\0", 8)}, Case{6, "abcdef"}}) {
        SCOPED_TRACE(c.nLength);
        File out;
        ASSERT_TRUE(out.Open(path, File::modeCreate | File::modeWrite | File::shareExclusive));
        out.Write("abcdef", 6);
        out.SetLength(c.nLength);
        EXPECT_EQ(out.GetPosition(), 6);
        EXPECT_EQ(out.GetLength(), c.nLength);
        out.Close();
        EXPECT_EQ(ReadFileBytes(path), c.expected);
    }
}

// Operations the open mode does not allow fail with the file's path, as every other.
TEST(PlatformFile, ReadAtAndSetLengthReportTheFile) {
    TempDir dir;
    const std::string path = dir / "f";
    WriteFileBytes(path, "abc");
    File in;
    ASSERT_TRUE(in.Open(path, File::modeRead));
    File out;
    ASSERT_TRUE(out.Open(path, File::modeWrite | File::shareDenyNone));
    std::byte buffer[2];
    for (const std::function<void()>& refused :
         {std::function<void()>([&] { in.SetLength(1); }),
          std::function<void()>([&] { out.ReadAt(buffer, 0); })}) {
        try {
            refused();
            ADD_FAILURE() << "an operation the open mode does not allow succeeded";
        } catch (const FileError& e) {
            EXPECT_NE(e.Errno(), 0);
            EXPECT_EQ(e.Path(), path);
        }
    }
    EXPECT_EQ(ReadFileBytes(path), "abc");
}

// A file open for writing only, under its own exclusive lock, is read again as the file it is,
// whatever its name has come to name since; errors name its path.
TEST(PlatformFile, ReopenForReadingFindsTheOpenFileNotTheName) {
    TempDir dir;
    const std::string path = dir / "rebuilt";
    File out;
    ASSERT_TRUE(out.Open(path, File::modeCreate | File::modeWrite | File::shareExclusive));
    out.Write("written", 7);
    WriteFileBytes(dir / "other", "another file");
    std::filesystem::rename(dir / "other", path);

    const File again = out.ReopenForReading();
    EXPECT_EQ(again.Identity(), out.Identity());
    EXPECT_EQ(again.GetFilePath(), path);
    std::string got(16, '\0');
    got.resize(again.ReadAt(std::as_writable_bytes(std::span(got)), 0));
    EXPECT_EQ(got, "written");
    // The reopened file takes no lock of its own: the writer still writes.
    out.Write("!", 1);
    EXPECT_EQ(again.GetLength(), 8);
}

// What a small file holds from the position on, up to the cap and not a byte beyond it.
TEST(PlatformFile, ReadSmallFileTakesNothingAboveTheCap) {
    TempDir dir;
    const std::string path = dir / "small";
    struct Case {
        std::size_t nSize;
        std::int64_t nStart;
        std::optional<std::size_t> nRead;  // nullopt: above the cap
    };
    constexpr std::int64_t kCap = 10000;
    for (const Case c :
         {Case{0, 0, 0}, Case{9999, 0, 9999}, Case{10000, 0, 10000}, Case{10001, 0, std::nullopt},
          Case{10000, 1, 9999}, Case{300000, 0, std::nullopt}}) {
        SCOPED_TRACE(c.nSize);
        std::string text(c.nSize, 'x');
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char>('a' + i % 26);
        }
        WriteFileBytes(path, text);
        File in;
        ASSERT_TRUE(in.Open(path, File::modeRead | File::shareDenyNone));
        in.Seek(c.nStart);
        const std::optional<std::string> got = ReadSmallFile(in, kCap);
        ASSERT_EQ(got.has_value(), c.nRead.has_value());
        if (got) {
            EXPECT_TRUE(*got == text.substr(static_cast<std::size_t>(c.nStart)));
        }
    }
}

// Anything under the name counts, a link that points nowhere too.
TEST(PlatformFile, SomethingAtSeesLinksAsWell) {
    TempDir dir;
    WriteFileBytes(dir / "file", "x");
    ASSERT_EQ(::symlink((dir / "absent").c_str(), (dir / "dangling").c_str()), 0);
    struct Case {
        std::string path;
        bool bSomething;
    };
    for (const Case& c :
         {Case{dir / "file", true}, Case{dir / "dangling", true}, Case{dir.Path(), true},
          Case{dir / "absent", false}, Case{dir / "file/below", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SomethingAt(c.path), c.bSomething);
    }
}

// Every byte arrives through a pipe; a descriptor that is not open fails and says why.
TEST(PlatformStandardFiles, WriteAllToWritesEverythingOrFails) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text(5000, 'w');
    EXPECT_TRUE(WriteAllTo(fds[1], text));
    ::close(fds[1]);
    std::string got;
    char block[1024];
    for (ssize_t n = 0; (n = ::read(fds[0], block, sizeof block)) > 0;) {
        got.append(block, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    EXPECT_EQ(got, text);
    errno = 0;
    EXPECT_FALSE(WriteAllTo(fds[1], "x"));
    EXPECT_EQ(errno, EBADF);
}

TEST(PlatformStatus, DescribesFilesAndFolders) {
    TempDir dir;
    const std::string path = dir / "f";
    WriteFileBytes(path, "12345");
    FileStatus status;
    ASSERT_TRUE(GetStatus(path, status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(status.m_attribute, kAttrArchive);
    EXPECT_GT(status.m_mtime, 0);
    EXPECT_GT(status.m_ctime, 0);
    ASSERT_TRUE(GetStatus(dir.Path(), status));
    EXPECT_EQ(status.m_attribute & kAttrDirectory, kAttrDirectory);
    EXPECT_FALSE(GetStatus(dir / "absent", status));
    ::chmod(path.c_str(), 0444);
    ASSERT_TRUE(GetStatus(path, status));
    EXPECT_EQ(status.m_attribute, kAttrArchive | kAttrReadOnly);
}

TEST(PlatformStatus, RestoreSetsTimesAndThenReadOnly) {
    TempDir dir;
    const std::string path = dir / "f";
    WriteFileBytes(path, "x");
    FileStatus wanted;
    wanted.m_mtime = 862664529;  // 1997-05-03
    wanted.m_atime = 862664600;
    wanted.m_attribute = kAttrArchive | kAttrReadOnly;
    SetStatus(path, wanted);
    FileStatus got;
    ASSERT_TRUE(GetStatus(path, got));
    EXPECT_EQ(got.m_mtime, wanted.m_mtime);
    EXPECT_EQ(got.m_atime, wanted.m_atime);
    EXPECT_EQ(got.m_attribute, wanted.m_attribute);

    // From read-only back to writable: the attribute goes first, then the times.
    wanted.m_attribute = kAttrArchive;
    wanted.m_mtime = 900000000;
    wanted.m_atime = 0;  // left as it is
    SetStatus(path, wanted);
    ASSERT_TRUE(GetStatus(path, got));
    EXPECT_EQ(got.m_attribute, kAttrArchive);
    EXPECT_EQ(got.m_mtime, 900000000);
    EXPECT_EQ(got.m_atime, 862664600);

    FileStatus noTimes;  // last write 0: no time is set at all
    noTimes.m_attribute = kAttrArchive;
    noTimes.m_atime = 5;
    SetStatus(path, noTimes);
    ASSERT_TRUE(GetStatus(path, got));
    EXPECT_EQ(got.m_mtime, 900000000);
    EXPECT_EQ(got.m_atime, 862664600);

    EXPECT_THROW(SetStatus(dir / "absent", wanted), FileError);
}

TEST(PlatformCp932, ConvertsBothWaysAndRefusesWhatItCannotHold) {
    EXPECT_EQ(Utf8ToCp932("ソフト"), std::string("\x83\x5c\x83\x74\x83\x67"));
    EXPECT_EQ(Cp932ToUtf8("\x83\x5c\x83\x74\x83\x67"), std::string("ソフト"));
    EXPECT_EQ(Utf8ToCp932("ｴﾗｰ"), std::string("\xb4\xd7\xb0"));  // half-width katakana
    EXPECT_EQ(Utf8ToCp932("　"), std::string("\x81\x40"));       // ideographic space
    EXPECT_EQ(Utf8ToCp932(""), std::string());
    EXPECT_EQ(Utf8ToCp932("a\\b"), std::string("a\\b"));
    EXPECT_FALSE(Utf8ToCp932("😀").has_value());
    EXPECT_FALSE(Utf8ToCp932("\xff").has_value());  // not UTF-8
    EXPECT_FALSE(Cp932ToUtf8("\x81").has_value());  // cut inside a character
    EXPECT_FALSE(Cp932ToUtf8("\x81\x20").has_value());
    EXPECT_TRUE(CanEncodeCp932("日本語名.txt"));
    // Mapped one way only: these would come back as a backslash, a tilde or another character.
    for (const char* pszOneWay : {"price¥100.txt", "a‾b", "1〜3.txt", "a−b", "a‖b"}) {
        EXPECT_FALSE(Utf8ToCp932(pszOneWay).has_value()) << pszOneWay;
    }
    EXPECT_EQ(Utf8ToCp932("1～3.txt"), std::string("1\x81\x60"
                                                   "3.txt"));  // full-width tilde
    const std::string longText(100000, 'a');
    EXPECT_EQ(Utf8ToCp932(longText), longText);
}

TEST(PlatformCurrentDir, SetsAndGets) {
    TempDir dir;
    const auto old = GetCurrentDir();
    ASSERT_TRUE(old.has_value());
    ASSERT_TRUE(SetCurrentDir(dir.Path()));
    EXPECT_EQ(GetCurrentDir(), dir.Path());
    EXPECT_FALSE(SetCurrentDir(dir / "absent"));
    EXPECT_FALSE(SetCurrentDir(""));
    EXPECT_TRUE(SetCurrentDir(*old));
}

}  // namespace
}  // namespace vrn
