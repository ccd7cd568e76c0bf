/*
 * Pins down how arguments become the dialog's start values, mainly through a table of argument
 * lists and expected fields. Separate tests cover what the table cannot hold: the choice between
 * switch and path with a substituted existence check, a file created for the test, and the
 * requests answered in the terminal.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vrn {
namespace {

struct CommandLineCase {
    const char* m_pszName;
    std::vector<std::string> m_args;  // as argv after the program name
    // 0 splits and 1 merges.
    int m_nOperation;
    // Index of the size entry, 0 to 5: 0 is automatic and 5 the custom size.
    int m_nSize;
    std::string m_strFile;
    std::string m_strFolder;
    bool m_bHelp;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ParsesIntoTheStartValues) {
    const CommandLineCase& c = GetParam();
    // A new object for each row, so fields that no argument touches are checked against their
    // defaults.
    CSplitterCommandLineInfo info;
    ParseCommandLine(c.m_args, info);
    EXPECT_EQ(info.m_nOperation, c.m_nOperation);
    EXPECT_EQ(info.m_nSize, c.m_nSize);
    EXPECT_EQ(info.m_strFile, c.m_strFile);
    EXPECT_EQ(info.m_strFolder, c.m_strFolder);
    EXPECT_EQ(info.m_bHelp, c.m_bHelp);
}

// Later switches win, so many rows set a value first to tell "unchanged" from "reset to 0". After
// "/2", "/6" is out of range and leaves 2; after "/4", "/x" is no number and gives 0. 4294967296
// is 2 to the power of 32, which would wrap to 0 in 32 bits, so the expected 3 proves that it is
// refused. The "/tmp" row needs that folder on the test machine, and the "/morvella-no-such-entry"
// row needs its name to be absent.
const CommandLineCase kCases[] = {
    {"NoArguments", {}, 0, 0, "", "", false},
    {"MergeWithFileAndFolder",
     {"/M", "/media/floppy/setup001.VRN", "/home/u/out"},
     1,
     0,
     "/media/floppy/setup001.VRN",
     "/home/u/out",
     false},
    // The shell has already removed the quotes around a path with a blank.
    {"DashSwitchesAndQuotedPath",
     {"-m", "-3", "/home/u/My Files/big.dat", "/media/usb/"},
     1,
     3,
     "/home/u/My Files/big.dat",
     "/media/usb/",
     false},
    {"SplitThenMergeEndsInMerge", {"/S", "/M"}, 1, 0, "", "", false},
    {"MergeThenSplitEndsInSplit", {"/M", "/S"}, 0, 0, "", "", false},
    {"OnlyTheFirstLetterCounts", {"/Merge", "-size"}, 0, 0, "", "", false},
    {"LowerCaseMerge", {"-merge"}, 1, 0, "", "", false},
    {"SizeOutOfRangeChangesNothing", {"/2", "/6"}, 0, 2, "", "", false},
    {"CustomSizeEntry", {"/2", "/5"}, 0, 5, "", "", false},
    {"NegativeSizeChangesNothing", {"/3", "/-1"}, 0, 3, "", "", false},
    {"HugeSizeDoesNotWrap", {"/3", "/4294967296"}, 0, 3, "", "", false},
    {"NotANumberSelectsAutomatic", {"/4", "/x"}, 0, 0, "", "", false},
    {"SizeReadsLeadingDigits", {"-2abc"}, 0, 2, "", "", false},
    {"SizeWithSign", {"-+4"}, 0, 4, "", "", false},
    {"QuestionMark", {"/?"}, 0, 0, "", "", true},
    {"LowerCaseHelp", {"/h", "a.dat"}, 0, 0, "a.dat", "", true},
    {"HelpWord", {"-Help"}, 0, 0, "", "", true},
    {"QuestionMarkWithMoreIsASize", {"/?x"}, 0, 0, "", "", false},
    {"ThirdArgumentIgnored", {"a.dat", "out", "third"}, 0, 0, "a.dat", "out", false},
    {"SwitchesBetweenArguments", {"a.dat", "-m", "out", "-1"}, 1, 1, "a.dat", "out", false},
    {"AbsolutePathIsNotASwitch", {"/home/u/file"}, 0, 0, "/home/u/file", "", false},
    {"RootAloneIsAPath", {"/M", "x.VRN", "/"}, 1, 0, "x.VRN", "/", false},
    {"ExistingTopLevelFolderIsAPath", {"/tmp"}, 0, 0, "/tmp", "", false},
    {"MissingTopLevelNameIsASwitch", {"/morvella-no-such-entry", "f"}, 1, 0, "f", "", false},
    {"DashAloneIsASwitch", {"/3", "-"}, 0, 0, "", "", false},
    {"DashPathStaysASwitch", {"-/home/u/file"}, 0, 0, "", "", false},
    {"RelativePaths",
     {"../pieces/a.001", "./out dir"},
     0,
     0,
     "../pieces/a.001",
     "./out dir",
     false},
    {"EmptyArgumentLeavesTheFieldFree", {"", "a.dat"}, 0, 0, "a.dat", "", false},
};

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) {
                             return std::string(testInfo.param.m_pszName);
                         });

TEST(CommandLine, ExistingEntryInTheRootIsAPath) {
    // Whatever sits directly under "/" (a file the user means) is taken as a path.
    for (const char* pszName : {"/etc", "/usr"}) {
        // A system without this folder skips the name instead of failing.
        if (!PathExistsOnDisk(pszName)) {
            continue;
        }
        EXPECT_FALSE(IsSwitchArgument(pszName, PathExistsOnDisk)) << pszName;
    }
    // The same "/s" gives both answers, which shows that for a single name under the root the
    // existence check decides.
    EXPECT_TRUE(IsSwitchArgument("/s", [](const std::string&) { return false; }));
    EXPECT_FALSE(IsSwitchArgument("/s", [](const std::string&) { return true; }));
}

TEST(CommandLine, ExistingFileInATempFolderIsAPath) {
    test::TempDir dir;
    // The file's own name is a switch letter, yet the full path must land in the file field and
    // leave the operation at 0.
    const std::string strFile = dir / "m";
    test::WriteFileBytes(strFile, "x");
    CSplitterCommandLineInfo info;
    const std::vector<std::string> args{strFile};
    ParseCommandLine(args, info);
    EXPECT_EQ(info.m_strFile, strFile);
    EXPECT_EQ(info.m_nOperation, 0);
}

TEST(CommandLine, TerminalRequests) {
    using V = std::vector<std::string>;
    EXPECT_EQ(FindTerminalRequest(V{}), TerminalRequest::None);
    EXPECT_EQ(FindTerminalRequest(V{"/M", "--help"}), TerminalRequest::Help);
    EXPECT_EQ(FindTerminalRequest(V{"--version"}), TerminalRequest::Version);
    // With one dash these are not terminal requests; the table expects ParseCommandLine to set the
    // help flag for such switches.
    EXPECT_EQ(FindTerminalRequest(V{"-h", "-help"}), TerminalRequest::None);
    // Searches for a part of the text, so the wording around it can change without breaking the
    // test.
    EXPECT_NE(UsageText().find("[/S] [/M] [/H] [/?] [/n(0～4)] [File] [Folder]"),
              std::string::npos);
    EXPECT_NE(VersionText().find("Morvella Version 1.41"), std::string::npos);
}

}  // namespace
}  // namespace vrn
