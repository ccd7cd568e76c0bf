/*
 * Checks the piece header both ways: the bytes WriteTo puts out, and what ReadFrom, ReadFromFile
 * and ReadFromBytes accept. The reference is DataTxtBytes, a header assembled by hand to match the
 * fields of DataTxtHeader, so writer and reader are measured against fixed bytes and not just
 * against each other. CraftedHeader builds headers with chosen names, lengths and sizes for the
 * refusal tests. The last file tests tie the reader to CheckHeaderName, since both must agree on
 * which names are allowed.
 */
#include "pieces/piece_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/file.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::TempDir;

// The values are given as int because std::byte takes no integer without a cast; each should lie
// in 0 to 255, as higher bits are cut off.
std::vector<std::byte> Bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) {
        out.push_back(static_cast<std::byte>(v));
    }
    return out;
}

void Append(std::vector<std::byte>& out, const std::vector<std::byte>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

void AppendText(std::vector<std::byte>& out, std::string_view text) {
    for (char c : text) {
        out.push_back(static_cast<std::byte>(c));
    }
}

PieceHeader DataTxtHeader() {
    PieceHeader header;
    header.m_bContinued = 1;
    header.m_nPiece = 1;
    header.m_nScheme = 2;
    header.m_strName = "data.txt";
    // The four bytes of this time and of the next differ from one another, so a wrong byte order
    // shows: 0x01020304 must be stored as 04 03 02 01. The negative access time checks that the
    // sign survives.
    header.m_ctime = 0x01020304;
    header.m_mtime = 0x11223344;
    header.m_atime = -2;
    header.m_attribute = 0x21;
    header.m_size = 3000000;  // 0x002DC6C0
    return header;
}

// The bytes of data.txt's first piece header, put together by hand.
std::vector<std::byte> DataTxtBytes() {
    // Numbers are stored with the low byte first. The lengths add up to 5 for the magic, 16 for
    // four numbers, 8 for the name, 12 for three times, 1 for the attribute and 4 for the size: 46
    // in all, or 38 plus the name.
    std::vector<std::byte> out;
    AppendText(out, "<VrN>");
    Append(out, Bytes({1, 0, 0, 0}));              // continued
    Append(out, Bytes({1, 0, 0, 0}));              // piece 1
    Append(out, Bytes({2, 0, 0, 0}));              // scheme
    Append(out, Bytes({8, 0, 0, 0}));              // N
    AppendText(out, "data.txt");                   // name
    Append(out, Bytes({0x04, 0x03, 0x02, 0x01}));  // creation
    Append(out, Bytes({0x44, 0x33, 0x22, 0x11}));  // last write
    Append(out, Bytes({0xFE, 0xFF, 0xFF, 0xFF}));  // last access (-2)
    Append(out, Bytes({0x21}));                    // attribute
    Append(out, Bytes({0xC0, 0xC6, 0x2D, 0x00}));  // size
    return out;
}

// Uses EXPECT and not ASSERT because googletest's fatal checks work only in functions that return
// void. After a failed write the caller therefore still gets whatever bytes the file holds.
std::vector<std::byte> WriteToBytes(const PieceHeader& header, const TempDir& dir) {
    const std::string path = dir / "piece";
    File file;
    EXPECT_TRUE(file.Open(path, File::modeCreate | File::modeWrite | File::shareExclusive));
    EXPECT_TRUE(header.WriteTo(file));
    file.Close();
    const std::string text = test::ReadFileBytes(path);
    std::vector<std::byte> out(text.size());
    std::memcpy(out.data(), text.data(), text.size());
    return out;
}

TEST(PieceHeaderWrite, FirstPieceOfDataTxtIs46BytesAsByHand) {
    TempDir dir;
    const PieceHeader header = DataTxtHeader();
    EXPECT_EQ(header.HeaderSize(true), 46);
    EXPECT_EQ(WriteToBytes(header, dir), DataTxtBytes());
}

TEST(PieceHeaderWrite, LaterPiecesCarryMagicFlagAndNumberOnly) {
    TempDir dir;
    PieceHeader header = DataTxtHeader();
    header.m_nPiece = 3;
    header.m_bContinued = 0;
    // 5 bytes of magic, 4 of flag and 4 of number make 13. The name, times and size are still set
    // in the header object but count for nothing once the piece number is above 1.
    EXPECT_EQ(header.HeaderSize(true), 13);
    std::vector<std::byte> expected;
    AppendText(expected, "<VrN>");
    Append(expected, Bytes({0, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(WriteToBytes(header, dir), expected);
}

TEST(PieceHeaderWrite, NameLengthCountsShiftJisBytes) {
    TempDir dir;
    PieceHeader header = DataTxtHeader();
    header.m_strName = "日本語名.txt";  // four double-byte characters, a dot and txt
    // Four characters of two bytes and the four bytes of .txt make 12. In UTF-8 the same name
    // takes 16 bytes, so a length counted before the conversion would be caught here.
    EXPECT_EQ(header.HeaderSize(true), 38 + 12);
    const std::vector<std::byte> bytes = WriteToBytes(header, dir);
    ASSERT_EQ(bytes.size(), 50u);
    // The length follows the magic, flag, number and scheme, 5 + 4 + 4 + 4 = 17 bytes in; the name
    // starts right after it at 21 and runs up to 33.
    EXPECT_EQ(std::vector<std::byte>(bytes.begin() + 17, bytes.begin() + 21), Bytes({12, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::byte>(bytes.begin() + 21, bytes.begin() + 33),
              Bytes({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0x96, 0xBC, '.', 't', 'x', 't'}));
}

TEST(PieceHeaderWrite, HeaderFlagOffMeansNoHeaderForAnyPiece) {
    PieceHeader header = DataTxtHeader();
    for (int nPiece : {1, 2, 99}) {
        header.m_nPiece = nPiece;
        EXPECT_EQ(header.HeaderSize(false), 0) << nPiece;
    }
}

TEST(PieceHeaderWrite, NameThatShiftJisCannotHoldIsRefusedAndNothingWritten) {
    TempDir dir;
    // The yen sign would go out as a backslash, a folder separator in the name.
    for (const char* pszName : {"café😀.txt", "price¥100.txt"}) {
        SCOPED_TRACE(pszName);
        PieceHeader header = DataTxtHeader();
        header.m_strName = pszName;
        const std::string path = dir / "piece";
        File file;
        ASSERT_TRUE(file.Open(path, File::modeCreate | File::modeWrite | File::shareExclusive));
        EXPECT_FALSE(header.WriteTo(file));
        file.Close();
        // The open has already created the file, so an empty file shows that the name was refused
        // before the magic went out, leaving no half-written header.
        EXPECT_EQ(test::ReadFileBytes(path), "");
    }
}

TEST(PieceHeaderWrite, WriteErrorAnswersFalse) {
    TempDir dir;
    const std::string path = dir / "piece";
    // Opening with modeRead does not create a file, so an empty one has to be there first.
    test::WriteFileBytes(path, "");
    File file;
    ASSERT_TRUE(file.Open(path, File::modeRead));  // writing to it fails
    EXPECT_FALSE(DataTxtHeader().WriteTo(file));
}

// Reading: every test reads bytes from a real file.
// The fields that only piece 1 carries: a merge keeps them while it reads later pieces.
void ExpectSameDescription(const PieceHeader& actual, const PieceHeader& expected) {
    EXPECT_EQ(actual.m_nScheme, expected.m_nScheme);
    EXPECT_EQ(actual.m_strName, expected.m_strName);
    EXPECT_EQ(actual.m_ctime, expected.m_ctime);
    EXPECT_EQ(actual.m_mtime, expected.m_mtime);
    EXPECT_EQ(actual.m_atime, expected.m_atime);
    EXPECT_EQ(actual.m_attribute, expected.m_attribute);
    EXPECT_EQ(actual.m_size, expected.m_size);
}

// Reading: every test reads bytes from a real file.
class PieceHeaderRead : public ::testing::Test {
  protected:
    // The same path is used again on each call, so the bytes of an earlier call are replaced.
    // Tests that need several headers keep them in memory and write one at a time.
    std::string WritePiece(const std::vector<std::byte>& bytes) {
        const std::string path = m_dir / "piece";
        test::WriteFileBytes(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return path;
    }
    bool Read(const std::vector<std::byte>& bytes, int nExpected, PieceHeader& header) {
        return header.ReadFromFile(WritePiece(bytes), nExpected);
    }
    TempDir m_dir;
};

TEST_F(PieceHeaderRead, FirstPieceRoundTripsAndStopsAtTheData) {
    std::vector<std::byte> bytes = DataTxtBytes();
    AppendText(bytes, "DATA");
    File file;
    ASSERT_TRUE(file.Open(WritePiece(bytes), File::modeRead | File::shareDenyWrite));
    PieceHeader header;
    ASSERT_TRUE(header.ReadFrom(file, 1));
    // The position after a read is where the data starts, so a caller can copy on from there
    // without working out the header's size.
    EXPECT_EQ(file.GetPosition(), 46);
    EXPECT_EQ(header.m_bContinued, 1);
    EXPECT_EQ(header.m_nPiece, 1);
    ExpectSameDescription(header, DataTxtHeader());
}

TEST_F(PieceHeaderRead, ShiftJisNameComesBackAsUtf8) {
    // The check for folder separators must look at decoded characters: one made on the raw bytes
    // would take the second half of this character for a separator and refuse a valid name.
    PieceHeader written = DataTxtHeader();
    written.m_strName = "ソフト.txt";  // 0x83 0x5C: the second byte is a backslash
    const std::vector<std::byte> bytes = WriteToBytes(written, m_dir);
    PieceHeader header;
    ASSERT_TRUE(Read(bytes, 1, header));
    EXPECT_EQ(header.m_strName, "ソフト.txt");
}

TEST_F(PieceHeaderRead, WrongMagicOrLetterCaseIsNoHeader) {
    for (std::string_view magic : {"<vrn>", "<VRN>", "<VrN ", "VrN><", "\0VrN>"}) {
        std::vector<std::byte> bytes = DataTxtBytes();
        // Five bytes are copied whatever the view's length. The view of the literal that begins
        // with NUL is empty, as its length is counted up to the first NUL, but data() still points
        // at the literal's bytes.
        std::memcpy(bytes.data(), magic.data(), 5);
        PieceHeader header;
        EXPECT_FALSE(Read(bytes, 1, header)) << magic;
    }
}

TEST_F(PieceHeaderRead, SecondPieceWhenFirstIsExpectedAndTheReverse) {
    PieceHeader second = DataTxtHeader();
    second.m_nPiece = 2;
    second.m_bContinued = 0;
    const std::vector<std::byte> bytes = WriteToBytes(second, m_dir);

    PieceHeader header;
    EXPECT_FALSE(Read(bytes, 1, header));
    // A failed read can thus leave fields changed, so after a false answer the header object must
    // not be taken for what it was before.
    EXPECT_EQ(header.m_nPiece, 2);  // read before the mismatch was found

    PieceHeader merging = DataTxtHeader();  // holds piece 1's description
    merging.m_bContinued = 1;
    // Piece 2 stores 13 bytes and no description, so the flag and number change while the name,
    // times, attribute and size stay as piece 1 gave them.
    ASSERT_TRUE(Read(bytes, 2, merging));
    EXPECT_EQ(merging.m_nPiece, 2);
    EXPECT_EQ(merging.m_bContinued, 0);
    ExpectSameDescription(merging, DataTxtHeader());
}

TEST_F(PieceHeaderRead, FileEndingInsideTheHeaderIsNoHeader) {
    const std::vector<std::byte> full = DataTxtBytes();
    // Tries each cut from 0 to 45 bytes, so the end falls once inside or just before every field.
    // The full 46 bytes are left out because they are a valid header.
    for (std::size_t n = 0; n < full.size(); ++n) {
        PieceHeader header;
        EXPECT_FALSE(Read(std::vector<std::byte>(full.begin(), full.begin() + n), 1, header)) << n;
    }
    PieceHeader second;
    second.m_nPiece = 2;
    const std::vector<std::byte> later = WriteToBytes(second, m_dir);
    PieceHeader header;
    // A later piece's header has 13 bytes; with 12 the last byte of its number is missing.
    EXPECT_FALSE(Read(std::vector<std::byte>(later.begin(), later.end() - 1), 2, header));
}

TEST_F(PieceHeaderRead, MissingFileIsNoHeader) {
    PieceHeader header;
    EXPECT_FALSE(header.ReadFromFile(m_dir / "absent", 1));
}

// A first-piece header with the given name bytes and stored length.
std::vector<std::byte> CraftedHeader(std::string_view name, std::int32_t nLength,
                                     std::int32_t nSize = 10) {
    // The stored length is taken from nLength and not from the name, so a test can make the two
    // disagree. The fixed numbers are flag 0, piece 1 and scheme 0; after the name come three
    // times of 0 and the attribute.
    std::vector<std::byte> out;
    AppendText(out, "<VrN>");
    Append(out, Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    // Made unsigned so that the shifts bring in zeros and the top byte fits: -1 becomes FF FF FF
    // FF.
    const auto u = static_cast<std::uint32_t>(nLength);
    Append(out, Bytes({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                       static_cast<int>((u >> 16) & 0xFF), static_cast<int>(u >> 24)}));
    AppendText(out, name);
    Append(out, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20}));
    const auto s = static_cast<std::uint32_t>(nSize);
    Append(out, Bytes({static_cast<int>(s & 0xFF), static_cast<int>((s >> 8) & 0xFF),
                       static_cast<int>((s >> 16) & 0xFF), static_cast<int>(s >> 24)}));
    return out;
}

TEST_F(PieceHeaderRead, CraftedNamesAndLengthsAreRefused) {
    struct Case {
        std::string name;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"", "empty"},
        {".", "dot"},
        {"..", "dot dot"},
        {"../etc/passwd", "folder climb"},
        {"/etc/passwd", "absolute"},
        {"a\\b.txt", "backslash"},
        {"C:evil.txt", "drive prefix"},
        {std::string("a\0b.txt", 7), "NUL"},
        {"\x81\x20.txt", "not Shift_JIS"},
    };
    for (const Case& c : cases) {
        PieceHeader header;
        // The stored length is the name's true length, so the name itself is the one thing to
        // refuse.
        EXPECT_FALSE(
            Read(CraftedHeader(c.name, static_cast<std::int32_t>(c.name.size())), 1, header))
            << c.why;
        // A refused name must not be left in the header, where a caller could go on to build a
        // path from it.
        EXPECT_EQ(header.m_strName, "") << c.why;
    }
    // The 300 name bytes are more than 260, so that length is refused for being over the limit and
    // not because the file ends. 259 is the longest that passes, as the next read shows.
    for (std::int32_t nLength : {-1, -100000, 260, 0x7FFFFFFF}) {
        PieceHeader header;
        EXPECT_FALSE(Read(CraftedHeader(std::string(300, 'a'), nLength), 1, header)) << nLength;
    }
    PieceHeader longest;
    EXPECT_TRUE(Read(CraftedHeader(std::string(259, 'a'), 259), 1, longest));
    PieceHeader negative;
    // The name and its length are valid here; the size of -1 is what makes the header damaged.
    EXPECT_FALSE(Read(CraftedHeader("a.bin", 5, -1), 1, negative));
}

// The split writes a name only when CheckHeaderName passes it, so the reader must accept exactly
// those names: what the one passes, the other reads back, and what it refuses is damage.
TEST_F(PieceHeaderRead, ReaderAcceptsExactlyTheNamesTheRulePasses) {
    struct Case {
        std::string name;  // UTF-8
        HeaderNameFault fault;
    };
    // A letter followed by a colon is refused as a drive prefix, while a digit before the colon or
    // a colon in first place passes. TooLong begins at 260 bytes, the same limit the reader keeps.
    const std::vector<Case> cases = {
        {"data.txt", HeaderNameFault::None},
        {"日本語 ファイル.txt", HeaderNameFault::None},
        {"ﾊﾝｶｸ.bin", HeaderNameFault::None},
        {"1:x.bin", HeaderNameFault::None},
        {":x.bin", HeaderNameFault::None},
        {std::string(259, 'a'), HeaderNameFault::None},
        {std::string(260, 'a'), HeaderNameFault::TooLong},
        {"a\\b.txt", HeaderNameFault::NotPlain},
        {"\\", HeaderNameFault::NotPlain},
        {"C:evil.txt", HeaderNameFault::NotPlain},
        {"z:", HeaderNameFault::NotPlain},
        {"..", HeaderNameFault::NotPlain},
        {"\xF0\x9F\x98\x80.bin", HeaderNameFault::NotShiftJis},
        {"a\xC2\xA5"
         "b.txt",
         HeaderNameFault::NotShiftJis},  // the yen sign would come back as "\\"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckHeaderName(c.name), c.fault);
        const std::optional<std::string> stored = Utf8ToCp932(c.name);
        // A name with no Shift_JIS form cannot be put into a header, so for it only the rule's
        // answer is checked.
        if (!stored) {
            continue;
        }
        PieceHeader header;
        EXPECT_EQ(
            Read(CraftedHeader(*stored, static_cast<std::int32_t>(stored->size())), 1, header),
            c.fault == HeaderNameFault::None);
    }
    // Every character the reader can decode passes the rule's Shift_JIS test.
    for (int nLead = 0x20; nLead <= 0xFC; ++nLead) {
        // Lead bytes 0x81 to 0x9F and from 0xE0 up take a second byte, tried from 0x40 to 0xFC.
        // Other values stand alone, and the inner loop then runs once with a trail of 0 that is
        // not used.
        const bool bDouble = (nLead >= 0x81 && nLead <= 0x9F) || nLead >= 0xE0;
        for (int nTrail = bDouble ? 0x40 : 0; nTrail <= (bDouble ? 0xFC : 0); ++nTrail) {
            std::string raw(1, static_cast<char>(nLead));
            if (bDouble) {
                raw += static_cast<char>(nTrail);
            }
            const std::optional<std::string> name = Cp932ToUtf8(raw);
            if (name) {
                // Only NotShiftJis is ruled out, as a character may decode well and still be
                // refused for another reason: the backslash, 0x5C, is NotPlain.
                EXPECT_NE(CheckHeaderName(*name), HeaderNameFault::NotShiftJis)
                    << nLead << " " << nTrail;
            }
        }
    }
}

TEST(PieceHeaderBytes, MemoryReaderAgreesWithTheFileReader) {
    const std::vector<std::byte> bytes = DataTxtBytes();
    PieceHeader header;
    std::size_t nUsed = 0;
    ASSERT_TRUE(header.ReadFromBytes(bytes, 1, &nUsed));
    EXPECT_EQ(nUsed, 46u);
    EXPECT_EQ(header.m_strName, "data.txt");
    // One byte less than the 46 must fail in memory just as a cut file does.
    EXPECT_FALSE(header.ReadFromBytes(std::span(bytes).first(45), 1));
}

}  // namespace
}  // namespace vrn
