/*
 * Tables of inputs and expected answers test three things a merge relies on: the piece number a
 * file name bears, whether two paths lead to one file, and whether a destination is a file the
 * merge would read. The first test works on names alone and touches no disk. The other two use a
 * fixture that lays out pieces, a checksum list and a batch file in "out", with "dest" left empty
 * for links and targets. A small helper builds the header that the name and destination tests ask
 * about.
 */
#include "merge/merge_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "pieces/naming_scheme.h"
#include "pieces/piece_header.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::MakeDir;
using test::TempDir;
using test::WriteFileBytes;

PieceHeader Description(const std::string& strName, NamingScheme scheme) {
    PieceHeader description;
    description.m_strName = strName;
    description.m_nScheme = static_cast<int>(scheme);
    // The header says piece 1 throughout, yet rows expect 12 or 1000, so the answer must come from
    // the name asked about.
    description.m_nPiece = 1;
    return description;
}

TEST(PieceBearingNameTest, NumberOfThePieceByItsName) {
    struct Case {
        const char* m_pszSource;
        NamingScheme m_scheme;
        const char* m_pszName;
        int m_nPiece;
    };
    // Zero means the name bears no piece number. Numbers are padded to three digits and grow
    // beyond that without padding: 12 is "012" and 1000 is "1000", so "01" and "0012" are both
    // refused. Ten digits are refused too, although 1234567890 fits a 32-bit int.
    const Case cases[] = {
        {"setup.exe", NamingScheme::NumberedVrn, "setup001.VRN", 1},
        {"setup.exe", NamingScheme::NumberedVrn, "setup012.VRN", 12},
        {"setup.exe", NamingScheme::NumberedVrn, "setup1000.VRN", 1000},
        {"setup.exe", NamingScheme::NumberedVrn, "setup0012.VRN", 0},
        {"setup.exe", NamingScheme::NumberedVrn, "setup000.VRN", 0},
        {"setup.exe", NamingScheme::NumberedVrn, "setup01.VRN", 0},
        {"setup.exe", NamingScheme::NumberedVrn, "setup00a.VRN", 0},
        {"setup.exe", NamingScheme::NumberedVrn, "setup1234567890.VRN", 0},
        {"setup.exe", NamingScheme::NumberedVrn, "setup001.exe", 0},
        {"setup.exe", NamingScheme::NumberedVrn, "setup.exe", 0},
        {"setup.exe", NamingScheme::NumberedVrn, "setup.exe.sha256", 0},
        {"setup.exe", NamingScheme::NumberedSameExt, "setup002.exe", 2},
        {"setup.exe", NamingScheme::NumberedSameExt, "setup002.VRN", 0},
        {"data.002", NamingScheme::NumberExt, "data.002", 2},
        {"data.002", NamingScheme::NumberExt, "data.1000", 1000},
        {"data.002", NamingScheme::NumberExt, "data002", 0},
        {"setup.exe", NamingScheme::Unchanged, "setup.exe", 1},
        {"setup.exe", NamingScheme::Unchanged, "setup001.VRN", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        EXPECT_EQ(PieceBearingName(Description(c.m_pszSource, c.m_scheme), c.m_pszName),
                  c.m_nPiece);
    }
    // Under NumberedVrn this name would give 1; a scheme number outside the known ones must give 0
    // instead.
    PieceHeader unknown = Description("setup.exe", NamingScheme::NumberedVrn);
    unknown.m_nScheme = 7;
    EXPECT_EQ(PieceBearingName(unknown, "setup001.VRN"), 0);
}

class MergeChecksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir / "out");
        MakeDir(dir / "dest");
        for (const char* pszName : {"setup001.VRN", "setup002.VRN", "setup003.VRN",
                                    "setup.exe.sha256", "Merge.bat", "other.bin"}) {
            // Each file holds its own name, so no two have the same bytes.
            WriteFileBytes(dir / ("out/" + std::string(pszName)), pszName);
        }
    }

    TempDir dir;
};

TEST_F(MergeChecksTest, SameFileByIdentityOrByResolvedPath) {
    // A relative link target is resolved from the link's own folder, so "out" here means the one
    // beside the link.
    fs::create_symlink("out", dir / "link");
    fs::create_symlink("setup001.VRN", dir / "out/piece-link");
    // No path resolution joins these two names; only the file's identity on disk shows they are
    // one.
    fs::create_hard_link(dir / "out/setup002.VRN", dir / "dest/hard");
    struct Case {
        std::string m_strFirst;
        std::string m_strSecond;
        bool m_bSame;
    };
    const Case cases[] = {
        {dir / "out/setup001.VRN", dir / "out/setup001.VRN", true},
        {dir / "out/setup001.VRN", dir / "out/../out/setup001.VRN", true},
        {dir / "out/setup001.VRN", dir / "link/setup001.VRN", true},
        {dir / "out/piece-link", dir / "out/setup001.VRN", true},
        {dir / "dest/hard", dir / "out/setup002.VRN", true},
        {dir / "out/setup001.VRN", dir / "out/setup002.VRN", false},
        // Files not there yet: the same folder and name.
        {dir / "dest/new", dir / "link/../dest/new", true},
        {dir / "dest/new", dir / "out/new", false},
        {dir / "dest/new", dir / "out/setup001.VRN", false},
        {dir / "nowhere/new", dir / "nowhere/new", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_strFirst + " | " + c.m_strSecond);
        EXPECT_EQ(SameFile(c.m_strFirst, c.m_strSecond), c.m_bSame);
    }
}

// The destination may be none of the files the merge reads, whatever link makes it one.
TEST_F(MergeChecksTest, DestinationThatTheMergeReads) {
    const PieceHeader description = Description("setup.exe", NamingScheme::NumberedVrn);
    const std::string strOut = dir / "out";
    struct Case {
        const char* m_pszName;
        std::function<void()> m_make;  // puts something at dest/setup.exe
        // With 0 a piece of any number counts as input; otherwise only those up to this count, so
        // piece 3 is no input of a set of 2.
        std::size_t m_nPieces;
        std::string m_strGiven;
        bool m_bInput;
    };
    const std::string strTarget = dir / "dest/setup.exe";
    // The name is captured by value because the returned function runs after this parameter is
    // gone.
    const auto symlinkTo = [&](const char* pszName) {
        return
            [&, pszName] { fs::create_symlink(dir / ("out/" + std::string(pszName)), strTarget); };
    };
    const auto hardLinkTo = [&](const char* pszName) {
        return [&, pszName] {
            fs::create_hard_link(dir / ("out/" + std::string(pszName)), strTarget);
        };
    };
    const Case cases[] = {
        {"Nothing", [] {}, 0, dir / "out/setup001.VRN", false},
        {"OtherFile", [&] { WriteFileBytes(strTarget, "x"); }, 0, dir / "out/setup001.VRN", false},
        {"LinkToTheGivenFile", symlinkTo("Merge.bat"), 3, dir / "out/Merge.bat", true},
        {"LinkToAPiece", symlinkTo("setup002.VRN"), 0, dir / "out/setup001.VRN", true},
        {"HardLinkToAPiece", hardLinkTo("setup003.VRN"), 3, dir / "out/Merge.bat", true},
        {"LinkToAPieceBeyondTheSet", symlinkTo("setup003.VRN"), 2, dir / "out/Merge.bat", false},
        {"LinkToTheList", symlinkTo("setup.exe.sha256"), 0, dir / "out/setup001.VRN", true},
        {"HardLinkToTheList", hardLinkTo("setup.exe.sha256"), 3, dir / "out/Merge.bat", true},
        {"LinkToAnotherFile", symlinkTo("other.bin"), 0, dir / "out/setup001.VRN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        // Removes a link itself, not the file it leads to, and accepts an absent one. Without it
        // the next row's link could not be created.
        fs::remove(strTarget);
        c.m_make();
        EXPECT_EQ(TargetIsMergeInput(strTarget, description, strOut, c.m_nPieces, c.m_strGiven),
                  c.m_bInput);
    }
    // The pieces' own folder as destination: the piece, or the list, that bears its name.
    const PieceHeader unchanged = Description("setup001.VRN", NamingScheme::Unchanged);
    // Under Unchanged the piece bears the source's own name, so the match comes from that, not
    // from the given Merge.bat.
    EXPECT_TRUE(
        TargetIsMergeInput(dir / "out/setup001.VRN", unchanged, strOut, 0, dir / "out/Merge.bat"));
    EXPECT_FALSE(TargetIsMergeInput(dir / "out/setup.exe", description, strOut, 0,
                                    dir / "out/setup001.VRN"));
}

}  // namespace
}  // namespace vrn
