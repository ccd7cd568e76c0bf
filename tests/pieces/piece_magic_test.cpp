/*
 * Checks that StartsWithPieceMagic judges a path by the first bytes of a regular file, whatever
 * the name says, and answers false for everything else. SetUp lays out one folder of samples, and
 * the parameter table picks one path from it per test along with the expected answer.
 */
#include "pieces/piece_magic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "support/temp_dir.h"

namespace vrn {
namespace {

// The start of a first piece: the magic, the continuation flag and the piece number.
const std::string kPieceStart = std::string("<VrN>") + std::string("\x01\0\0\0\x01\0\0\0", 8);

struct MagicCase {
    const char* m_szName;
    const char* m_szFile;  // under the test's folder
    bool m_bPiece;
    // googletest finds this overload through the type's namespace and shows the case's name in
    // failure messages instead of the struct's raw bytes.
    friend void PrintTo(const MagicCase& c, std::ostream* os) { *os << c.m_szName; }
};

class PieceMagicTest : public ::testing::TestWithParam<MagicCase> {
  protected:
    // A fresh fixture is made for each parameter, so the whole set of files is built anew for
    // every case although a case looks at one path.
    void SetUp() override {
        test::WriteFileBytes(m_dir / "setup001.VRN", kPieceStart + test::PatternBytes(100));
        test::WriteFileBytes(m_dir / "setup.001", kPieceStart + test::PatternBytes(100));
        test::WriteFileBytes(m_dir / "setup001.dat", kPieceStart);
        test::WriteFileBytes(m_dir / "plain001.VRN", test::PatternBytes(100));
        // Four bytes, one short of the magic, so the comparison must not run past what was read.
        test::WriteFileBytes(m_dir / "short.VRN", "<VrN");
        test::WriteFileBytes(m_dir / "empty.dat", "");
        test::WriteFileBytes(m_dir / "Merge.bat", "@echo off\r\nrem Morvella\r\n");
        test::MakeDir(m_dir / "folder");
        // Nothing opens this fifo for writing, so a plain blocking open for reading would wait for
        // a writer that does not come.
        ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    }
    test::TempDir m_dir;
};

TEST_P(PieceMagicTest, KnowsAPieceByItsFirstBytesAndNeverWaits) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StartsWithPieceMagic(m_dir / GetParam().m_szFile), GetParam().m_bPiece);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(Files, PieceMagicTest,
                         ::testing::Values(MagicCase{"PieceOfScheme0", "setup001.VRN", true},
                                           MagicCase{"PieceOfScheme2", "setup.001", true},
                                           MagicCase{"PieceWithAnyName", "setup001.dat", true},
                                           MagicCase{"PlainPiece", "plain001.VRN", false},
                                           MagicCase{"ShorterThanTheMagic", "short.VRN", false},
                                           MagicCase{"EmptyFile", "empty.dat", false},
                                           MagicCase{"BatchFile", "Merge.bat", false},
                                           MagicCase{"Missing", "none.VRN", false},
                                           MagicCase{"Folder", "folder", false},
                                           MagicCase{"FifoIsNotWaitedFor", "fifo", false}),
                         [](const ::testing::TestParamInfo<MagicCase>& testInfo) {
                             // This text becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return testInfo.param.m_szName;
                         });

TEST(PieceMagic, EmptyPathIsNoPiece) {
    EXPECT_FALSE(StartsWithPieceMagic(""));
}

}  // namespace
}  // namespace vrn
