/*
 * Hashes stretches of a patterned temporary file through HashPiece, HashRange, ReadHead and
 * HashWholeFile and compares the results with the same bytes kept in memory. OpenFile writes the
 * pattern, keeps a copy in the fixture and opens the file at a chosen position; Slice then cuts
 * the expected stretch from that copy. The digests are compared as hex text, so a failure prints
 * something readable. Several cases start from a digest that already holds some bytes, or from a
 * position other than zero, to show that the calls add to the one and restore the other.
 */
#include "pieces/piece_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/sha256.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::PatternBytes;
using test::TempDir;
using test::WriteFileBytes;

// Larger than the slices the digests read in, so that a case can cross a slice's end.
constexpr std::int64_t kLarge = 600 * 1024 + 17;

std::string HexOf(std::string_view bytes) {
    Sha256 digest;
    digest.Update(std::as_bytes(std::span(bytes)));
    return DigestHex(digest.Digest());
}

std::string HexOf(const Sha256& digest) {
    return DigestHex(digest.Digest());
}

class PieceDigestTest : public ::testing::Test {
  protected:
    // A file of nSize pattern bytes, open for reading at position nPosition.
    void OpenFile(std::int64_t nSize, std::int64_t nPosition = 0) {
        bytes = PatternBytes(static_cast<std::size_t>(nSize), 5);
        WriteFileBytes(dir / "piece", bytes);
        ASSERT_TRUE(file.Open(dir / "piece", File::modeRead | File::shareDenyNone));
        file.Seek(nPosition);
    }
    std::string Slice(std::int64_t nFrom, std::int64_t nCount) const {
        return bytes.substr(static_cast<std::size_t>(nFrom), static_cast<std::size_t>(nCount));
    }

    TempDir dir;
    std::string bytes;
    File file;
};

TEST(Sha256Test, KnownDigests) {
    // These fixed values anchor the hash itself. The other tests compare one Sha256 result with
    // another, so a hash that was wrong in a consistent way would still pass them.
    EXPECT_EQ(HexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The piece's digest takes its first nSize bytes, the whole file's those from nDataStart on; the
// file's position stays where it was.
TEST_F(PieceDigestTest, HashPieceSplitsTheHeaderFromTheData) {
    struct Case {
        std::int64_t m_nFile;
        std::int64_t m_nSize;
        std::int64_t m_nDataStart;
    };
    // Traced for {100, 60, 38}: the piece's digest takes bytes 0 to 59, the whole file's takes
    // bytes 38 to 59, which is 22 bytes, and the last 40 bytes of the file go to neither.
    const Case cases[] = {
        {0, 0, 0},
        {1, 1, 0},
        {100, 100, 0},
        {100, 100, 13},
        {100, 100, 100},
        {100, 60, 38},
        {kLarge, kLarge, 38},
        {kLarge, kLarge, 262144},
        {kLarge, kLarge, 262145},
        {kLarge, 262144, 0},
        {kLarge, kLarge, kLarge - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_nFile) + "/" + std::to_string(c.m_nSize) + "/" +
                     std::to_string(c.m_nDataStart));
        // The fixture's one File is reopened in each round, so the last round's file is let go
        // first. In the first round nothing is open yet.
        file.Abort();
        OpenFile(c.m_nFile, c.m_nFile / 2);
        Sha256 piece;
        Sha256 whole;
        // Bytes put in beforehand show that HashPiece adds to the whole file's digest and does not
        // start it afresh.
        whole.Update(std::as_bytes(std::span(std::string_view("before"))));
        HashPiece(file, c.m_nSize, c.m_nDataStart, piece, whole);
        EXPECT_EQ(HexOf(piece), HexOf(Slice(0, c.m_nSize)));
        EXPECT_EQ(HexOf(whole),
                  HexOf("before" + Slice(c.m_nDataStart, c.m_nSize - c.m_nDataStart)));
        EXPECT_EQ(file.GetPosition(), c.m_nFile / 2);
    }
}

// Both digests take the same range, added to what they hold.
TEST_F(PieceDigestTest, HashRangeAddsTheRangeToBoth) {
    struct Case {
        std::int64_t m_nOffset;
        std::int64_t m_nSize;
    };
    OpenFile(kLarge);
    // {262143, 2} takes one byte on either side of offset 262144. {kLarge, 0} starts at the very
    // end and asks for nothing, which is no error, while one byte from the end of a file throws in
    // FileThatEndsFirstThrows.
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{38, 1000}, Case{262143, 2},
                          Case{100, kLarge - 100}, Case{kLarge - 1, 1}, Case{kLarge, 0}}) {
        SCOPED_TRACE(std::to_string(c.m_nOffset) + "+" + std::to_string(c.m_nSize));
        Sha256 first;
        Sha256 second;
        second.Update(std::as_bytes(std::span(std::string_view("head"))));
        HashRange(file, c.m_nOffset, c.m_nSize, first, second);
        EXPECT_EQ(HexOf(first), HexOf(Slice(c.m_nOffset, c.m_nSize)));
        EXPECT_EQ(HexOf(second), HexOf("head" + Slice(c.m_nOffset, c.m_nSize)));
        EXPECT_EQ(file.GetPosition(), 0);
    }
}

TEST_F(PieceDigestTest, ReadHeadReadsTheFirstBytes) {
    OpenFile(kLarge, 77);
    for (const std::int64_t nSize : {std::int64_t{0}, std::int64_t{13}, std::int64_t{51}, kLarge}) {
        SCOPED_TRACE(nSize);
        EXPECT_EQ(ReadHead(file, nSize), Slice(0, nSize));
        EXPECT_EQ(file.GetPosition(), 77);
    }
}

// A file that ends before the bytes asked for is an error, never a digest of fewer bytes.
TEST_F(PieceDigestTest, FileThatEndsFirstThrows) {
    OpenFile(100);
    Sha256 first;
    Sha256 second;
    EXPECT_THROW(HashPiece(file, 101, 0, first, second), FileError);
    // 50 + 51 is 101, one byte more than the file has.
    EXPECT_THROW(HashRange(file, 50, 51, first, second), FileError);
    EXPECT_THROW(HashRange(file, 100, 1, first, second), FileError);
    EXPECT_THROW(ReadHead(file, 101), FileError);
}

TEST_F(PieceDigestTest, HashWholeFileByItsPath) {
    for (const std::int64_t nSize : {std::int64_t{0}, std::int64_t{3}, kLarge}) {
        SCOPED_TRACE(nSize);
        file.Abort();
        OpenFile(nSize);
        const std::optional<Sha256Digest> digest = HashWholeFile(dir / "piece");
        ASSERT_TRUE(digest);
        EXPECT_EQ(DigestHex(*digest), HexOf(bytes));
    }
    // A path that cannot be hashed, whether missing or a folder, gives an empty optional and not a
    // FileError.
    EXPECT_FALSE(HashWholeFile(dir / "missing"));
    EXPECT_FALSE(HashWholeFile(dir.Path()));
}

}  // namespace
}  // namespace vrn
