/*
 * Checks how a piece's file name is made from the original name, the piece number, the naming
 * scheme and a folder, and then the path helpers that deal with the same parts: splitting, joining
 * and padding. MakePieceName is driven by a table of cases, the helpers by direct calls. A last
 * test covers the free space reported for a folder.
 */
#include <gtest/gtest.h>

#include "pieces/path_parts.h"
#include "pieces/piece_header.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

// One row of the table; an empty expected name means that the scheme is refused.
struct NamingCase {
    std::string name;
    int nPiece;
    int nScheme;
    std::string folder;
    std::string expected;
};

class PieceNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(PieceNaming, MakesTheNameOfTheTable) {
    const NamingCase& c = GetParam();
    PieceHeader header;
    header.m_strName = c.name;
    header.m_nPiece = c.nPiece;
    header.m_nScheme = c.nScheme;
    EXPECT_EQ(header.MakePieceName(c.folder), c.expected);
}

// For piece 12 of setup.exe, scheme 0 gives setup012.VRN, scheme 1 gives setup012.exe and scheme 2
// gives setup.012. Scheme 3 keeps setup.exe for piece 1 and piece 12 alike, so pieces named that
// way cannot lie in one folder together. The folder gets a slash only where it lacks one, and an
// empty folder gives a bare name.
INSTANTIATE_TEST_SUITE_P(
    AllSchemes, PieceNaming,
    ::testing::Values(NamingCase{"setup.exe", 1, 0, "/media/floppy", "/media/floppy/setup001.VRN"},
                      NamingCase{"setup.exe", 1, 1, "/media/floppy", "/media/floppy/setup001.exe"},
                      NamingCase{"setup.exe", 1, 2, "/media/floppy", "/media/floppy/setup.001"},
                      NamingCase{"setup.exe", 1, 3, "/media/floppy", "/media/floppy/setup.exe"},
                      NamingCase{"setup.exe", 12, 0, "/media/floppy/",
                                 "/media/floppy/setup012.VRN"},
                      NamingCase{"setup.exe", 12, 1, "/", "/setup012.exe"},
                      NamingCase{"setup.exe", 12, 2, "", "setup.012"},
                      NamingCase{"setup.exe", 12, 3, "out", "out/setup.exe"},
                      // A name without a dot has no extension.
                      NamingCase{"setup", 1, 0, "/d", "/d/setup001.VRN"},
                      NamingCase{"setup", 1, 1, "/d", "/d/setup001"},
                      NamingCase{"setup", 1, 2, "/d", "/d/setup.001"},
                      NamingCase{"setup", 1, 3, "/d", "/d/setup"},
                      // A leading dot with no other dot: the whole name is the extension.
                      NamingCase{".profile", 1, 0, "/d", "/d/001.VRN"},
                      NamingCase{".profile", 1, 1, "/d", "/d/001.profile"},
                      NamingCase{".profile", 1, 2, "/d", "/d/.001"},
                      NamingCase{".profile", 1, 3, "/d", "/d/.profile"},
                      // Only the last dot starts the extension.
                      NamingCase{"archive.tar.gz", 1, 0, "/d", "/d/archive.tar001.VRN"},
                      NamingCase{"archive.tar.gz", 1, 1, "/d", "/d/archive.tar001.gz"},
                      NamingCase{"archive.tar.gz", 1, 2, "/d", "/d/archive.tar.001"},
                      NamingCase{"archive.tar.gz", 1, 3, "/d", "/d/archive.tar.gz"},
                      // The number is never cut.
                      NamingCase{"setup.exe", 1000, 0, "/d", "/d/setup1000.VRN"},
                      NamingCase{"setup.exe", 1000, 2, "/d", "/d/setup.1000"},
                      // Letter case is kept; .VRN is always capitals.
                      NamingCase{"Setup.EXE", 2, 0, "/d", "/d/Setup002.VRN"},
                      NamingCase{"Setup.EXE", 2, 1, "/d", "/d/Setup002.EXE"},
                      // Double-byte names stay whole.
                      NamingCase{"ソフト.txt", 3, 1, "/ソフト", "/ソフト/ソフト003.txt"},
                      // Only damaged input holds another scheme.
                      NamingCase{"setup.exe", 1, 4, "/d", ""},
                      NamingCase{"setup.exe", 1, -1, "/d", ""}));

TEST(PathParts, ExtractsTheParts) {
    const std::string path = "/home/u/work.d/setup.tar.gz";
    EXPECT_EQ(ExtractPathPart(path, PART_DRIVE), "");
    // The parts are flags that can be combined. The folder part keeps its closing slash, so
    // folder, name and extension put one after another give the path again.
    EXPECT_EQ(ExtractPathPart(path, PART_DRIVE | PART_DIR), "/home/u/work.d/");
    EXPECT_EQ(ExtractPathPart(path, PART_FNAME), "setup.tar");
    EXPECT_EQ(ExtractPathPart(path, PART_EXT), ".gz");
    EXPECT_EQ(ExtractPathPart(path, PART_FNAME | PART_EXT), "setup.tar.gz");
    EXPECT_EQ(ExtractPathPart("setup.exe", PART_DRIVE | PART_DIR), "");
    EXPECT_EQ(ExtractPathPart("/setup", PART_DRIVE | PART_DIR), "/");
    // The dot belongs to the folder, so it starts no extension: the last slash has to be found
    // before the last dot is looked for.
    EXPECT_EQ(ExtractPathPart("/work.d/setup", PART_EXT), "");
    EXPECT_EQ(ExtractPathPart("pieces.bat.001", PART_EXT), ".001");
    EXPECT_EQ(ExtractPathPart("/folder/", PART_FNAME | PART_EXT), "");
}

TEST(PathParts, JoinPathPutsOneSlash) {
    EXPECT_EQ(JoinPath("/out", "a.bin"), "/out/a.bin");
    EXPECT_EQ(JoinPath("/out/", "a.bin"), "/out/a.bin");
    EXPECT_EQ(JoinPath("/", "a.bin"), "/a.bin");
    EXPECT_EQ(JoinPath("", "a.bin"), "a.bin");
    // This character's second byte in Shift_JIS is that of a backslash; the folder does not end in
    // a separator and must still get its slash.
    EXPECT_EQ(JoinPath("/ソ", "a.bin"), "/ソ/a.bin");
}

TEST(PathParts, PadNumber) {
    EXPECT_EQ(PadNumber(1, 3, '0'), "001");
    EXPECT_EQ(PadNumber(999, 3, '0'), "999");
    EXPECT_EQ(PadNumber(1000, 3, '0'), "1000");
    // The minus sign counts towards the width and the padding goes in front of it: -5 is two
    // characters, so one zero is added. The width is a minimum, and longer numbers come out whole.
    EXPECT_EQ(PadNumber(-5, 3, '0'), "0-5");
    EXPECT_EQ(PadNumber(-12345, 3, '0'), "-12345");
    EXPECT_EQ(PadNumber(42, 0, '0'), "42");
    EXPECT_EQ(PadNumber(7, 4, ' '), "   7");
    EXPECT_EQ(PadNumber(2147483647), "2147483647");
}

TEST(FreeBytes, ExistingFolderHasSpaceAndMissingOneFails) {
    test::TempDir dir;
    EXPECT_GT(GetFreeBytes(dir.Path()), 0);
    EXPECT_GT(GetFreeBytes(""), 0);  // the current directory
    // Failure is -1, which keeps it apart from a full disk with 0 bytes free.
    EXPECT_EQ(GetFreeBytes(dir / "absent"), -1);
}

}  // namespace
}  // namespace vrn
