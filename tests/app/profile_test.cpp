/*
 * Checks the settings file on real files in a temporary folder: the options read from it and
 * written to it, and the section and key store beneath them. Many tests put raw bytes on disk, go
 * through one Profile and compare the bytes afterwards, so key order and line ends count as much
 * as the values. A Profile loads its file at the first read, not when it is made, and then answers
 * from memory. A test that changes the file behind it therefore needs a new Profile, or a write,
 * which takes in the outside change.
 */
#include "platform/profile.h"
#include "platform/leading_number.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_options.h"
#include "support/folder_events.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TEST(ProfileOptions, NoProfileGivesTheDefaultsAndTheEndWritesThem) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    const AppOptions options = ReadAppOptions(profile);
    EXPECT_EQ(options.m_nNaming, 0);
    EXPECT_EQ(options.m_bHeader, 1);
    EXPECT_EQ(options.m_bMakeBatch, 1);
    // The three basic keys are written even at their default values, while the custom size and the
    // recovery keys stay out of the file until they are set. A new option that is written
    // unconditionally would break this exact comparison.
    WriteAppOptions(profile, options);
    EXPECT_EQ(ReadFileBytes(profile.Path()), "[Option]\nFile=0\nHeader=1\nMakeBatch=1\n");
}

TEST(ProfileOptions, StoredValuesComeBackUnchecked) {
    TempDir dir;
    // The Profile is made before the file has its bytes; this works because nothing is read until
    // ReadAppOptions asks for the first value.
    const Profile profile(dir / "VRN.INI");
    WriteFileBytes(profile.Path(), "[Option]\nFile=7\nHeader=0\nMakeBatch=12abc\n");
    const AppOptions options = ReadAppOptions(profile);
    EXPECT_EQ(options.m_nNaming, 7);  // out of range, taken as it stands
    EXPECT_EQ(options.m_bHeader, 0);
    // The flag keeps the leading number 12 and is not reduced to 0 or 1, so code that uses it has
    // to test for nonzero, not for 1.
    EXPECT_EQ(options.m_bMakeBatch, 12);

    AppOptions changed;
    changed.m_nNaming = -1;
    changed.m_bHeader = 0;
    changed.m_bMakeBatch = 0;
    // The same Profile is read back after the write, so its copy in memory has to follow what went
    // to disk. The -1 shows that the sign survives the way through text.
    WriteAppOptions(profile, changed);
    const AppOptions back = ReadAppOptions(profile);
    EXPECT_EQ(back.m_nNaming, -1);
    EXPECT_EQ(back.m_bHeader, 0);
    EXPECT_EQ(back.m_bMakeBatch, 0);
}

// The size of the size list's "ｻｲｽﾞ指定" lives in [Option] as decimal bytes; a profile without
// it reads as none and stays without it, a text that is no size reads as none.
TEST(ProfileOptions, CustomSizeIsStoredInTheOptionSection) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    AppOptions options = ReadAppOptions(profile);
    // Zero stands for "no custom size", both for a missing key and for a text that cannot be used.
    EXPECT_EQ(options.m_nCustomSize, 0);
    options.m_nCustomSize = std::int64_t{25} << 20;
    WriteAppOptions(profile, options);
    EXPECT_EQ(ReadFileBytes(profile.Path()),
              "[Option]\nFile=0\nHeader=1\nMakeBatch=1\nCustomSize=26214400\n");
    EXPECT_EQ(ReadAppOptions(profile).m_nCustomSize, std::int64_t{25} << 20);
    // Going back to none is checked by value alone: the test leaves open whether the key is
    // removed or holds a zero.
    options.m_nCustomSize = 0;
    WriteAppOptions(profile, options);
    EXPECT_EQ(ReadAppOptions(profile).m_nCustomSize, 0);
    // The text goes through size parsing, not through the leading number: "1.5G" gives 1536 << 20
    // = 1610612736 where a leading number would give 1. The twenty nines are too large and read as
    // 0 instead of being cut to the largest size.
    for (const char* pszStored : {"abc", "-5", "1.5G", "99999999999999999999"}) {
        WriteFileBytes(profile.Path(), std::string("[Option]\nCustomSize=") + pszStored + "\n");
        // A profile reads its file once; the next start is a new one.
        EXPECT_EQ(ReadAppOptions(Profile(profile.Path())).m_nCustomSize,
                  std::string(pszStored) == "1.5G" ? std::int64_t{1536} << 20 : 0)
            << pszStored;
    }
}

// The recovery files' choice and redundancy live in [Option] once set; a profile without them
// stays byte for byte, and a redundancy out of 1-100 reads as the default.
TEST(ProfileOptions, RecoveryIsStoredOnlyOnceSet) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    AppOptions options = ReadAppOptions(profile);
    EXPECT_EQ(options.m_bRecovery, 0);
    EXPECT_EQ(options.m_nRecoveryPercent, 10);
    WriteAppOptions(profile, options);
    EXPECT_EQ(ReadFileBytes(profile.Path()), "[Option]\nFile=0\nHeader=1\nMakeBatch=1\n");
    // Only the choice differs from its default now, so Recovery=1 is added and RecoveryPercent,
    // still 10, stays out.
    options.m_bRecovery = 1;
    WriteAppOptions(profile, options);
    EXPECT_EQ(ReadFileBytes(profile.Path()),
              "[Option]\nFile=0\nHeader=1\nMakeBatch=1\nRecovery=1\n");
    // Switching it off again leaves Recovery=0 in the file, unlike the first write, where the key
    // was not there and 0 added nothing. The percentage is stored although the choice is off, so
    // it is kept for the next time.
    options.m_bRecovery = 0;
    options.m_nRecoveryPercent = 25;
    WriteAppOptions(profile, options);
    EXPECT_EQ(ReadFileBytes(profile.Path()),
              "[Option]\nFile=0\nHeader=1\nMakeBatch=1\nRecovery=0\nRecoveryPercent=25\n");
    // A new Profile has to take the values from disk; the old one could answer from memory.
    const AppOptions back = ReadAppOptions(Profile(profile.Path()));
    EXPECT_EQ(back.m_bRecovery, 0);
    EXPECT_EQ(back.m_nRecoveryPercent, 25);
    // Both ends of the range count as valid. A value outside falls back to 10 and is not moved to
    // the nearest end: 101 gives 10, not 100.
    const struct {
        const char* pszStored;
        int nRead;
    } kPercents[] = {{"1", 1}, {"100", 100}, {"0", 10}, {"101", 10}, {"-3", 10}, {"abc", 10}};
    for (const auto& [pszStored, nRead] : kPercents) {
        WriteFileBytes(profile.Path(),
                       std::string("[Option]\nRecoveryPercent=") + pszStored + "\n");
        EXPECT_EQ(ReadAppOptions(Profile(profile.Path())).m_nRecoveryPercent, nRead) << pszStored;
    }
}

// The stored batch flag writes a batch file only for plain pieces under numbered names; the
// flag itself is never changed by the rule.
TEST(ProfileOptions, BatchFlagCountsOnlyForPlainPiecesUnderNumberedNames) {
    // Of the twelve pairs only three fit: header 0 with naming 0, 1 or 2. Header 2 is there
    // because any nonzero header value has to count as "with header", not just 1.
    for (const int bHeader : {0, 1, 2}) {
        for (int nNaming = 0; nNaming <= 3; ++nNaming) {
            SCOPED_TRACE("header " + std::to_string(bHeader) + " naming " +
                         std::to_string(nNaming));
            const bool bFits = bHeader == 0 && nNaming != 3;
            EXPECT_EQ(MergeBatchFits(bHeader, nNaming), bFits);
            AppOptions options;
            options.m_bHeader = bHeader;
            options.m_nNaming = nNaming;
            // The new AppOptions has its batch flag set by default, so the result here depends on
            // header and naming alone. Clearing the flag below has to give false even for a pair
            // that fits.
            EXPECT_EQ(MakesMergeBatch(options), bFits);
            options.m_bMakeBatch = 0;
            EXPECT_FALSE(MakesMergeBatch(options));
        }
    }
}

TEST(ProfileStore, ReadingFollowsTheProfileRules) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    // The text mixes LF with CRLF, indents a key and puts blanks around "=", as a hand-edited file
    // may. None of this may reach the names or values.
    WriteFileBytes(profile.Path(),
                   "; a comment\n[option]\r\n  file = 3 \r\nHeader=abc\nEmpty=\n"
                   "[File History]\nHist0=/home/u/a b.txt\nHist1= /x=y \n");
    EXPECT_EQ(profile.GetInt("Option", "File", 0), 3);    // names match in any letter case
    // The default is for a key that is missing. A key that is there without a number gives 0, so
    // "abc" turns the header off although the default passed is 1; the empty value below gives 0
    // and not 5 for the same reason.
    EXPECT_EQ(profile.GetInt("Option", "Header", 1), 0);  // no leading digits
    EXPECT_EQ(profile.GetInt("Option", "Empty", 5), 0);
    EXPECT_EQ(profile.GetInt("Option", "MakeBatch", 1), 1);  // missing key
    EXPECT_EQ(profile.GetInt("Nothing", "File", 9), 9);      // missing section
    EXPECT_EQ(profile.GetString("File History", "Hist0", ""), "/home/u/a b.txt");
    // The line is split at its first "=", so a path may hold more of them; the blanks around the
    // value are dropped.
    EXPECT_EQ(profile.GetString("File History", "Hist1", ""), "/x=y");
    EXPECT_EQ(profile.GetString("File History", "Hist2", "none"), "none");
}

TEST(ProfileStore, ByteOrderMarkOfAnEditorIsNoPartOfTheFirstSection) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    WriteFileBytes(profile.Path(), "\xEF\xBB\xBF[Option]\nFile=2\nHeader=0\n");
    EXPECT_EQ(profile.GetInt("Option", "File", 0), 2);
    EXPECT_EQ(profile.GetInt("Option", "Header", 1), 0);
    // The mark is skipped when section names are matched but kept in the stored text. If the first
    // section were not recognised, this write would add a second [Option] at the end.
    ASSERT_TRUE(profile.WriteInt("Option", "File", 3));
    EXPECT_EQ(ReadFileBytes(profile.Path()), "\xEF\xBB\xBF[Option]\nFile=3\nHeader=0\n");
}

TEST(ProfileStore, WritingKeepsEverythingElse) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    // Other is a key the program does not know and the blank line carries no value; both have to
    // survive a write.
    const std::string before =
        "[Option]\nFile=1\nHeader=1\nMakeBatch=1\n\n[File History]\nHist0=/a\n"
        "[Directory History]\nHist0=/b\nOther=keep\n";
    WriteFileBytes(profile.Path(), before);
    ASSERT_TRUE(profile.WriteInt("Option", "Header", 0));
    ASSERT_TRUE(profile.WriteString("File History", "Hist1", "/c d"));
    ASSERT_TRUE(profile.WriteString("New Section", "Key", "値"));
    // A changed value stays on its line, a new key goes after the last key of its section, and a
    // new section goes to the end of the file. Hist1 therefore lands before [Directory History],
    // not at the end, where it would belong to the wrong section.
    EXPECT_EQ(ReadFileBytes(profile.Path()),
              "[Option]\nFile=1\nHeader=0\nMakeBatch=1\n\n[File History]\nHist0=/a\nHist1=/c d\n"
              "[Directory History]\nHist0=/b\nOther=keep\n[New Section]\nKey=値\n");
    EXPECT_EQ(profile.GetString("New Section", "key", ""), "値");
}

TEST(ProfileStore, SeveralKeysGoInOneWrite) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    WriteFileBytes(profile.Path(),
                   "[Directory History]\nHist0=/old\nHist5=/kept\n[Option]\nFile=2\n");
    // Hist0 exists and is changed in place, Hist1 is new and goes after Hist5: the order follows
    // the file, not the numbers in the key names.
    const std::pair<std::string, std::string> values[] = {{"Hist0", "/a"}, {"Hist1", "/b"}};
    ASSERT_TRUE(profile.WriteStrings("Directory History", values));
    EXPECT_EQ(ReadFileBytes(profile.Path()),
              "[Directory History]\nHist0=/a\nHist5=/kept\nHist1=/b\n[Option]\nFile=2\n");
    // A line break in a value would start a new line in the file and could pass for a key or a
    // section. The second value is refused for it, and the valid first one must not be stored
    // either, in memory or on disk.
    const std::pair<std::string, std::string> broken[] = {{"Hist0", "/c"}, {"Hist1", "x\ny"}};
    EXPECT_FALSE(profile.WriteStrings("Directory History", broken));  // all or nothing
    EXPECT_EQ(profile.GetString("Directory History", "Hist0", ""), "/a");
}

TEST(ProfileStore, FailuresAreSilentAndLoseNothing) {
    TempDir dir;
    // A folder where the file should be: nothing can be read, and nothing must replace it.
    const Profile blocked(dir / "VRN.INI");
    test::MakeDir(blocked.Path());
    // An unreadable profile reads like a missing one: the caller's default comes back and no error
    // is raised.
    EXPECT_EQ(blocked.GetInt("Option", "Header", 1), 1);
    EXPECT_FALSE(blocked.WriteInt("Option", "Header", 0));

    WriteFileBytes(dir / "plain-file", "");  // a folder cannot be made under a file
    const Profile nowhere(dir / "plain-file/config/VRN.INI");
    EXPECT_FALSE(nowhere.WriteInt("Option", "File", 1));

    // The folder is writable here, so it is the value alone that makes the write fail, and it has
    // to be refused before a file is created.
    const Profile profile(dir / "ok.ini");
    EXPECT_FALSE(profile.WriteString("File History", "Hist0", "two\nlines"));
    EXPECT_FALSE(test::Exists(profile.Path()));
}

TEST(ProfileStore, ProfileBehindALinkIsWrittenWhereItLies) {
    TempDir dir;
    test::MakeDir(dir / "dotfiles");
    const std::string target = dir / "dotfiles/VRN.INI";
    WriteFileBytes(target, "[Option]\nFile=1\n");
    const std::string link = dir / "VRN.INI";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const Profile profile(link);
    EXPECT_TRUE(profile.WriteInt("Option", "File", 2));
    // Writes replace the file instead of changing it in place. Replacing the name that was given
    // would put a plain file where the link was and leave the target with its old text, so the
    // link has to be followed first.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(target), "[Option]\nFile=2\n");
}

TEST(ProfileStore, WriteKeepsTheAccessRightsOfTheFile) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    ASSERT_TRUE(profile.WriteInt("Option", "File", 1));
    // A replacing file would take its rights from the process's defaults, and a history of private
    // paths could become readable to others. The rights of the old file have to be carried over.
    ASSERT_EQ(::chmod(profile.Path().c_str(), 0600), 0);
    EXPECT_TRUE(profile.WriteString("File History", "Hist0", "/home/me/private.dat"));
    struct stat st {};
    ASSERT_EQ(::stat(profile.Path().c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission bits with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ProfileStore, FifoUnderTheNameIsUnreadableNotAHang) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    // A plain open of a FIFO for reading waits until someone opens it for writing. Nobody does
    // here, so a mistake shows up as a test that never ends, not as a failed check.
    ASSERT_EQ(::mkfifo(profile.Path().c_str(), 0600), 0);
    EXPECT_EQ(profile.GetInt("Option", "Header", 1), 1);
    EXPECT_FALSE(profile.WriteInt("Option", "Header", 0));
}

TEST(ProfileStore, CreatesTheConfigFolderOfANewAccount) {
    TempDir dir;
    // Three folder levels are missing, so making just the last one would not be enough.
    const Profile profile(dir / "new/home/config/VRN.INI");
    EXPECT_TRUE(profile.WriteInt("Option", "File", 2));
    EXPECT_EQ(profile.GetInt("Option", "File", 0), 2);
}

// A profile as a long-used program leaves it: the options and two full histories.
std::string FullProfileText() {
    std::string text = "[Option]\nFile=2\nHeader=0\nMakeBatch=1\n";
    for (const char* pszSection : {"File History", "Directory History"}) {
        text += "[" + std::string(pszSection) + "]\n";
        for (int i = 0; i < 20; ++i) {
            text += "Hist" + std::to_string(i) + "=/home/u/entry" + std::to_string(i) + "\n";
        }
    }
    return text;
}

TEST(ProfileStore, ReadOnceAndReplacedOnlyWhenATextChanges) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    WriteFileBytes(profile.Path(), FullProfileText());
    // The watch starts after the file is in place, so the test's own write is not counted among
    // the opens.
    test::FolderEvents events(dir.Path());
    if (!events.Watching()) {
        GTEST_SKIP() << "no inotify watch on the temporary folder";
    }
    // What a start reads: the options and both histories.
    const AppOptions options = ReadAppOptions(profile);
    EXPECT_EQ(options.m_nNaming, 2);
    for (const char* pszSection : {"File History", "Directory History"}) {
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(profile.GetString(pszSection, "Hist" + std::to_string(i), ""),
                      "/home/u/entry" + std::to_string(i));
        }
    }
    // All 43 values come from a single open: three options and twice twenty history entries, with
    // the lookups of absent option keys included.
    EXPECT_EQ(events.Opens("VRN.INI"), 1);

    WriteAppOptions(profile, options);  // the values it holds: the file stays as it is
    EXPECT_EQ(events.Replacements("VRN.INI"), 0);
    AppOptions changed = options;
    changed.m_bHeader = 1;
    // The header is the one text that differs, and the whole set of options still costs one
    // replacement, not one for each key.
    WriteAppOptions(profile, changed);
    EXPECT_EQ(events.Replacements("VRN.INI"), 1);
    // Together with the next test this sets both limits for a write: it has to notice that someone
    // else changed the file, but must not open an unchanged one again.
    EXPECT_EQ(events.Opens("VRN.INI"), 1);  // written from memory, not read again
    EXPECT_EQ(ReadAppOptions(profile).m_bHeader, 1);
}

// Another instance of the program, or the user's editor, writes the file during a run: what it
// wrote stays, and this run's values are set into it.
TEST(ProfileStore, WriteKeepsWhatSomeoneElseWroteMeanwhile) {
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    WriteFileBytes(profile.Path(), "[Option]\nFile=1\n");
    // This read matters: it fills the Profile's memory with the old text. Without it the write
    // below would load the file for the first time and the stale copy would go untested.
    EXPECT_EQ(profile.GetInt("Option", "File", 0), 1);
    WriteFileBytes(profile.Path(), "[Option]\nFile=1\n[File History]\nHist0=/other/run\n");
    ASSERT_TRUE(profile.WriteInt("Option", "File", 3));
    EXPECT_EQ(ReadFileBytes(profile.Path()),
              "[Option]\nFile=3\n[File History]\nHist0=/other/run\n");
    // The memory has to hold the merged text as well, or a later write could drop the other run's
    // entry.
    EXPECT_EQ(profile.GetString("File History", "Hist0", ""), "/other/run");
}

// A profile is read up to 1 MiB; a larger one is no profile of ours: defaults, and it is never
// replaced. A sparse file of 100 MiB stands for a runaway one; it must not even be read.
struct ProfileSizeCase {
    const char* pszName;
    std::int64_t nSize;
    // Also tells whether a write that keeps the length of the file succeeds.
    bool bReadable;
};

class ProfileSizeTest : public ::testing::TestWithParam<ProfileSizeCase> {};

TEST_P(ProfileSizeTest, LargerThanTheLimitIsUnreadableAndKept) {
    const ProfileSizeCase& param = GetParam();
    TempDir dir;
    const Profile profile(dir / "VRN.INI");
    const std::string head = "[Option]\nFile=2\nHeader=0\n; ";
    std::string text = head;
    // The small cases are filled with a comment line to exactly nSize bytes: the head, then nSize
    // - head - 1 times "x", then the line end. The runaway case writes the head alone, which saves
    // building 100 MiB in memory.
    if (param.nSize <= 2 * Profile::kMaxSize) {
        text += std::string(static_cast<std::size_t>(param.nSize) - head.size() - 1, 'x') + "\n";
    }
    WriteFileBytes(profile.Path(), text);
    // Changes nothing in the length of the filled files and stretches the runaway one with a hole.
    // The state is taken after this call, since the call itself may change the file's time.
    ASSERT_EQ(::truncate(profile.Path().c_str(), param.nSize), 0);
    struct stat before {};
    ASSERT_EQ(::stat(profile.Path().c_str(), &before), 0);

    const AppOptions options = ReadAppOptions(profile);
    EXPECT_EQ(options.m_nNaming, param.bReadable ? 2 : 0);
    EXPECT_EQ(options.m_bHeader, param.bReadable ? 0 : 1);
    // A write that would carry the file over the limit is refused like one into a huge file.
    EXPECT_FALSE(profile.WriteString("File History", "Hist0", "/home/u/a.dat"));
    // "3" takes the place of "2", so the file keeps its length and still fits at the limit; the
    // history entry above would have added bytes.
    EXPECT_EQ(profile.WriteInt("Option", "File", 3), param.bReadable);

    struct stat after {};
    ASSERT_EQ(::stat(profile.Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_size, param.nSize);
    if (param.bReadable) {
        EXPECT_EQ(profile.GetInt("Option", "File", 0), 3);
        return;
    }
    // The same inode shows that the file was not replaced, the same time to the nanosecond that it
    // was not written in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    if (param.nSize <= 2 * Profile::kMaxSize) {
        // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of a megabyte each.
        EXPECT_TRUE(ReadFileBytes(profile.Path()) == text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProfileSizeTest,
    ::testing::Values(ProfileSizeCase{"AtTheLimit", Profile::kMaxSize, true},
                      ProfileSizeCase{"OneByteOver", Profile::kMaxSize + 1, false},
                      ProfileSizeCase{"Runaway", std::int64_t{100} << 20, false}),
    [](const ::testing::TestParamInfo<ProfileSizeCase>& testInfo) {
        // The names become part of the test names, so they may hold only letters, digits and
        // underscores and must differ from each other.
        return testInfo.param.pszName;
    });

TEST(ProfileStore, DefaultPathFollowsXdgConfigHome) {
    const char* pszOld = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because the setenv calls below may invalidate the string getenv
    // returned. Afterwards the pointer serves only to tell a variable that was unset from one that
    // was empty.
    const std::string old = pszOld ? pszOld : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(DefaultProfilePath(), "/tmp/cfg/VRN.INI");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DefaultProfilePath(), "/home/someone/.config/VRN.INI");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultProfilePath(), "/home/someone/.config/VRN.INI");
    if (pszOld) {
        ::setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    }
}

TEST(ProfileStore, LeadingNumber) {
    EXPECT_EQ(LeadingNumber("12abc"), 12);
    EXPECT_EQ(LeadingNumber("  -3"), -3);
    EXPECT_EQ(LeadingNumber("+4"), 4);
    EXPECT_EQ(LeadingNumber("abc"), 0);
    EXPECT_EQ(LeadingNumber(""), 0);
    EXPECT_EQ(LeadingNumber("99999999999999999999"), 2147483647);
    // Out-of-range numbers stop at the limits of int. The lowest is written as a subtraction
    // because 2147483648 does not fit an int, so its negation would have a wider type.
    EXPECT_EQ(LeadingNumber("-99999999999999999999"), -2147483647 - 1);
}

}  // namespace
}  // namespace vrn
