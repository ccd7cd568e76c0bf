#include "merge/merge_batch_reader.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/address_space.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::TempDir;

class MergeBatchRead : public ::testing::Test {
  protected:
    // The times in a batch file are local, so the expected seconds hold in one zone only. "JST-9"
    // is POSIX notation for nine hours ahead of UTC, and tzset makes the C library take up the
    // change.
    void SetUp() override {
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
    }
};

// Lines 3 to 10 of a batch file, CR LF after each.
std::string Description(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// The lines are, in order, the count, the scheme, the name, the size, the times of creation,
// modification and access, and the attribute. Count and name are parameters because most tests
// vary just these; both must be passed with their "rem " in front.
std::string SetupExe(std::string strCount = "rem 3", std::string strName = "rem setup.exe") {
    return Description({strCount, "rem 0", strName, "rem 2916328", "rem 1997/5/1 9:0:0",
                        "rem 1997/5/3 14:2:9", "rem 1998/1/20 23:59:59", "rem 32"});
}

TEST_F(MergeBatchRead, DescriptionOfSetupExe) {
    const MergeBatch batch = ReadMergeBatchText(SetupExe());
    ASSERT_EQ(batch.m_nPieces, 3);
    // The description itself stands for piece 1, and Piece() gives the same header with another
    // number.
    EXPECT_EQ(batch.m_description.m_nPiece, 1);
    for (std::int32_t i = 0; i < batch.m_nPieces; ++i) {
        const PieceHeader piece = batch.Piece(i + 1);
        EXPECT_EQ(piece.m_nPiece, static_cast<int>(i + 1));
        EXPECT_EQ(piece.m_nScheme, 0);
        EXPECT_EQ(piece.m_strName, "setup.exe");
        EXPECT_EQ(piece.m_size, 2916328);
        // 9:00 on 1997/5/1 in the zone set by SetUp is midnight UTC, day 9982 since 1970: 9982 *
        // 86400 = 862444800.
        EXPECT_EQ(piece.m_ctime, 862444800);
        EXPECT_EQ(piece.m_mtime, 862635729);
        EXPECT_EQ(piece.m_atime, 885308399);
        EXPECT_EQ(piece.m_attribute, 32);
    }
    // With scheme 0 the extension of setup.exe is replaced and the number is filled up to three
    // digits.
    EXPECT_EQ(batch.PiecePath("/media/a", 3), "/media/a/setup003.VRN");
}

TEST_F(MergeBatchRead, NumbersAreReadAsAtoiDoes) {
    struct Case {
        const char* pszLine;
        int nCount;
    };
    // The first four bytes are skipped whatever they are, so "xxxx4" gives 4. After them blanks
    // and a sign are accepted, and reading stops at the first byte that is no digit: "12abc" gives
    // 12.
    for (const Case& c : {Case{"rem 12abc", 12}, Case{"rem   +7", 7}, Case{"rem \t5 pieces", 5},
                          Case{"xxxx4", 4}, Case{"rem 0002", 2}, Case{"rem 3\r", 3}}) {
        SCOPED_TRACE(c.pszLine);
        EXPECT_EQ(ReadMergeBatchText(SetupExe(c.pszLine)).m_nPieces, c.nCount);
    }
    // The size is read in 64 bits (a file split without headers may be 2 GiB or more) and
    // saturates beyond them; the attribute keeps its low eight bits.
    const MergeBatch batch = ReadMergeBatchText(
        Description({"rem 1", "rem 3", "rem x", "rem 99999999999", "", "", "", "rem 289"}));
    ASSERT_EQ(batch.m_nPieces, 1);
    const PieceHeader& description = batch.m_description;
    EXPECT_EQ(description.m_size, 99999999999);
    // 5368709120 is 5 * 2^30, a value that 32 bits cannot hold; the x behind it ends the number
    // without spoiling it.
    EXPECT_EQ(ReadMergeBatchText(
                  Description({"rem 2", "rem 0", "rem x", "rem 5368709120x", "", "", "", "rem 32"}))
                  .m_description.m_size,
              std::int64_t{5} << 30);
    EXPECT_EQ(ReadMergeBatchText(Description({"rem 1", "rem 0", "rem x",
                                              "rem 99999999999999999999999", "", "", "", ""}))
                  .m_description.m_size,
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(description.m_nScheme, 3);
    // 289 is 256 + 33, so 33 is left in the low eight bits. In the same way -1 becomes 255 below.
    EXPECT_EQ(description.m_attribute, 33);
    EXPECT_EQ(
        ReadMergeBatchText(Description({"rem 1", "rem 0", "rem x", "rem 5", "", "", "", "rem -1"}))
            .m_description.m_attribute,
        255);
}

// Just the four bytes "rem " are taken off. A second blank belongs to the name, and so does one at
// the end.
TEST_F(MergeBatchRead, NameIsTheRestOfTheLineWithItsBlanks) {
    EXPECT_EQ(ReadMergeBatchText(SetupExe("rem 3", "rem  my file.dat ")).m_description.m_strName,
              " my file.dat ");
    EXPECT_EQ(ReadMergeBatchText(SetupExe("rem 3", "rem my file.dat")).m_description.m_strName,
              "my file.dat");
    // データ表.txt in Shift_JIS: its bytes include those of "^" and "\".
    EXPECT_EQ(ReadMergeBatchText(SetupExe("rem 3",
                                          "rem \x83"
                                          "f\x81[\x83^\x95\\.txt"))
                  .m_description.m_strName,
              "データ表.txt");
}

TEST_F(MergeBatchRead, DamagedDescriptionsAreRefused) {
    struct Case {
        std::string strText;
        const char* pszWhy;
    };
    // Each case breaks one rule and keeps the others. The count 2916329 is one more than the size
    // in SetupExe, while the counts beyond 32 bits come with a size that is larger still, so that
    // the rule of more pieces than bytes is not what refuses them. The descriptions of four lines
    // are not refused for their length: missing time and attribute lines are accepted.
    const std::vector<Case> cases = {
        {"", "line 3 missing: no piece"},
        {SetupExe("rem 0"), "no piece"},
        {SetupExe("rem -2"), "negative count"},
        {SetupExe("rem"), "line of four bytes or fewer"},
        {SetupExe("rem 2916329"), "more pieces than bytes"},
        {Description({"rem 2147483648", "rem 0", "rem a", "rem 9999999999"}),
         "count beyond a piece number"},
        {Description({"rem 99999999999", "rem 0", "rem a", "rem 99999999999"}),
         "count far beyond a piece number"},
        {Description({"rem 6", "rem 0", "rem a", "rem 5"}), "more pieces than bytes"},
        {Description({"rem 1", "rem 0", "rem a", "rem -5"}), "negative size"},
        {Description({"rem 1", "rem 4", "rem a", "rem 5"}), "scheme outside 0-3"},
        {Description({"rem 1", "rem -1", "rem a", "rem 5"}), "negative scheme"},
        {SetupExe("rem 3", "rem "), "empty name"},
        {SetupExe("rem 3", "rem ."), "dot"},
        {SetupExe("rem 3", "rem .."), "dot dot"},
        {SetupExe("rem 3", "rem ../setup.exe"), "slash"},
        {SetupExe("rem 3", "rem /etc/passwd"), "absolute path"},
        {SetupExe("rem 3", "rem ..\\setup.exe"), "backslash"},
        {SetupExe("rem 3", "rem C:setup.exe"), "drive prefix"},
        {SetupExe("rem 3", std::string("rem a\0b", 7)), "NUL"},
        {SetupExe("rem 3", "rem \x81\x20.txt"), "not Shift_JIS"},
        {SetupExe("rem 3", "rem \x82"), "cut double-byte character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        // ReadMergeBatchText reports damage by throwing, so a caller never gets a half-filled
        // description.
        EXPECT_THROW(ReadMergeBatchText(c.strText), MergeBatchError);
    }
}

TEST_F(MergeBatchRead, TimeLines) {
    struct Case {
        const char* pszLine;
        std::int32_t nTime;
    };
    // Blanks may be missing after "rem" or stand before the numbers, but "rem" must be in small
    // letters and the separators must match. Hour 38 of May 2 is 14 o'clock on May 3. 8:59:59 on
    // 1970/1/1 is one second before the epoch, hence -1. 12:14:7 on 2038/1/19 is the last second
    // that 32 bits can hold, and one second later gives 0.
    for (const Case& c : {
             Case{"rem 1997/5/3 14:2:9", 862635729},
             Case{"rem1997/5/3 14:2:9", 862635729},
             Case{"rem 1997/ 5/ 3  14: 2: 9 and more", 862635729},
             Case{"rem 1997/5/2 38:2:9", 862635729},  // normalised as mktime does
             Case{"rem 1970/1/1 8:59:59", -1},        // a real instant, not a failure
             Case{"rem 2038/1/19 12:14:7", 2147483647},
             Case{"rem 1901/12/14 5:45:52", -2147483647 - 1},
             // Not in the form, or outside 32-bit time: no time at all.
             Case{"rem 2038/1/19 12:14:8", 0},
             Case{"rem 1901/12/14 5:45:51", 0},
             Case{"rem 99999/1/1 0:0:0", 0},
             Case{"rem 99999999999999/1/1 0:0:0", 0},
             Case{"rem 1997/5/3", 0},
             Case{"rem 1997-5-3 14:2:9", 0},
             Case{"REM 1997/5/3 14:2:9", 0},
             Case{"", 0},
         }) {
        SCOPED_TRACE(c.pszLine);
        // The same line is used for all three times, so one case checks that each of them follows
        // the same rules. A bad time gives 0 and does not refuse the description.
        const MergeBatch batch = ReadMergeBatchText(
            Description({"rem 1", "rem 0", "rem a", "rem 5", c.pszLine, c.pszLine, c.pszLine}));
        ASSERT_EQ(batch.m_nPieces, 1);
        EXPECT_EQ(batch.m_description.m_ctime, c.nTime);
        EXPECT_EQ(batch.m_description.m_mtime, c.nTime);
        EXPECT_EQ(batch.m_description.m_atime, c.nTime);
    }
}

// The line reader over a real file and over bytes in memory.
class TextLines : public ::testing::TestWithParam<bool> {
  protected:
    // Reads the bytes through a file when the parameter is true and straight from memory
    // otherwise, so that every expectation has to hold for both sources.
    std::vector<std::string> ReadAll(const std::string& bytes) {
        std::vector<std::string> lines;
        std::string line;
        auto collect = [&](TextLineReader& reader) {
            while (reader.ReadString(line)) {
                lines.push_back(line);
            }
            // At the end the reader empties the string, so no old line is left in it, and asking
            // again still gives false.
            EXPECT_EQ(line, "");
            EXPECT_FALSE(reader.ReadString(line));
        };
        if (GetParam()) {
            const std::string path = m_dir / "lines.bat";
            test::WriteFileBytes(path, bytes);
            File file;
            // EXPECT and not ASSERT, because a fatal check can only be used in a function that
            // returns void.
            EXPECT_TRUE(file.Open(path, File::modeRead | File::shareDenyWrite));
            TextLineReader reader(file);
            collect(reader);
        } else {
            TextLineReader reader(bytes);
            collect(reader);
        }
        return lines;
    }
    TempDir m_dir;
};

TEST_P(TextLines, LineEndsAndTheLastLine) {
    using Lines = std::vector<std::string>;
    // No bytes give no line at all, while a lone line end gives one empty line.
    EXPECT_EQ(ReadAll(""), Lines{});
    EXPECT_EQ(ReadAll("\r\n"), Lines{""});
    EXPECT_EQ(ReadAll("a\r\nb\nc"), (Lines{"a", "b", "c"}));
    // Only the one CR directly before the LF belongs to the line end. The CR in the middle and the
    // first of the two before the LF stay in the text.
    EXPECT_EQ(ReadAll("a\rb\r\r\n\n"), (Lines{"a\rb\r", ""}));
    // A last line without LF is still delivered, and its CR is kept because no LF follows it.
    EXPECT_EQ(ReadAll("end\r"), Lines{"end\r"});
}

TEST_P(TextLines, OverlongLineKeepsItsStartAndSkipsTheRest) {
    const std::string exact(kMaxTextLine, 'e');
    const std::string longer = std::string(kMaxTextLine, 'a') + "tail";
    // The CR LF comes long after the cut, beyond several times kMaxTextLine. The reader has to
    // skip up to it, or the rest would show up as further lines in front of "next".
    const std::string huge = std::string(5, 'b') + std::string(3 * kMaxTextLine, 'c') + "\r";
    const std::vector<std::string> lines =
        ReadAll(exact + "\r\n" + longer + "\r\n" + huge + "\nnext\r\n" + longer);
    ASSERT_EQ(lines.size(), 5u);
    // A line of exactly kMaxTextLine bytes is complete; cutting starts with the next byte.
    EXPECT_EQ(lines[0], exact);
    EXPECT_EQ(lines[1], longer.substr(0, kMaxTextLine));
    EXPECT_EQ(lines[2], huge.substr(0, kMaxTextLine));
    EXPECT_EQ(lines[3], "next");
    // The last line is too long and has no line end, so skipping the rest must also stop at the
    // end of the input.
    EXPECT_EQ(lines[4], longer.substr(0, kMaxTextLine));
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, TextLines, ::testing::Bool());

TEST_F(MergeBatchRead, ReadsLinesThreeToTenAndNothingMore) {
    TempDir dir;
    const std::string path = dir / "Merge.bat";
    test::WriteFileBytes(
        path, "@echo off\r\nrem Morvella\r\n" + SetupExe() + "\r\nif \"%1\"==\"\" goto usage\r\n");
    File file;
    ASSERT_TRUE(file.Open(path, File::modeRead | File::shareDenyWrite));
    TextLineReader reader(file);
    std::string line;
    // ReadMergeBatch starts at the reader's position, so the caller has to take the first two
    // lines off before calling it.
    ASSERT_TRUE(reader.ReadString(line));
    ASSERT_TRUE(reader.ReadString(line));
    EXPECT_EQ(ReadMergeBatch(reader).m_nPieces, 3);
    ASSERT_TRUE(reader.ReadString(line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(reader.ReadString(line));
    EXPECT_EQ(line, "if \"%1\"==\"\" goto usage");
}

// Half-width katakana: one CP932 byte each, three in UTF-8.
std::string HalfWidthKana(std::size_t nCount) {
    return std::string(nCount, '\xB1');
}

// The name obeys the limit of a header's name, counted in the file's own bytes; a longer line
// is damage, whatever its length.
TEST_F(MergeBatchRead, NameLongerThanAHeaderTakesIsRefused) {
    struct Case {
        std::string strName;  // CP932
        std::size_t nUtf8;    // the name read back, 0 when refused
    };
    // The limit counts CP932 bytes, not UTF-8. A name of nLimit half-width katakana is therefore
    // accepted although it has 3 * nLimit bytes once converted, and one more byte in the file is
    // refused.
    const std::size_t nLimit = static_cast<std::size_t>(kMaxStoredNameLength);
    for (const Case& c : std::vector<Case>{
             {std::string(nLimit, 'n'), nLimit},
             {HalfWidthKana(nLimit), 3 * nLimit},
             {std::string(nLimit + 1, 'n'), 0},
             {HalfWidthKana(nLimit + 1), 0},
             {HalfWidthKana(kMaxTextLine), 0},
             {std::string(10 * 1024 * 1024, 'n'), 0},
         }) {
        // Traces the length, as the names themselves run up to 10 MiB.
        SCOPED_TRACE(c.strName.size());
        const std::string text = SetupExe("rem 3", "rem " + c.strName);
        if (c.nUtf8 == 0) {
            EXPECT_THROW(ReadMergeBatchText(text), MergeBatchError);
            continue;
        }
        const MergeBatch batch = ReadMergeBatchText(text);
        ASSERT_EQ(batch.m_nPieces, 3);
        EXPECT_EQ(batch.Piece(3).m_strName.size(), c.nUtf8);
    }
}

// Reads a batch file's text in a child process that may map at most nMoreKiB more: 0 when it
// is refused as damaged, 1 when it is read as nPieces pieces and its last piece named, 3 when
// memory ran out.
[[maybe_unused]] int ReadInSmallAddressSpace(const std::string& text, std::int32_t nPieces,
                                             std::size_t nMoreKiB) {
    // The limit applies to a child process, so running out of memory there cannot disturb the test
    // program; the result comes back as the exit status.
    return test::ExitStatusWithin(
        nMoreKiB, [] {},
        [&] {
            try {
                const MergeBatch batch = ReadMergeBatchText(text);
                // 4 stands for a text that was read but gave the wrong count or no path for the
                // last piece, so it cannot be mistaken for success or refusal.
                return batch.m_nPieces == nPieces && !batch.PiecePath("/media/a", nPieces).empty()
                           ? 1
                           : 4;
            } catch (const MergeBatchError&) {
                return 0;
            } catch (const std::bad_alloc&) {
                return 3;
            }
        });
}

// The most pieces with a name line of 64 KB half-width katakana: the name is refused before
// anything is made for the pieces, in far less memory than one copy of the name per piece.
TEST_F(MergeBatchRead, OverlongNameIsRefusedBeforeThePiecesAreMade) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address space limit cannot be used under AddressSanitizer";
#else
    // The count passes, being below the size of 2916328, so it is the name that must be refused.
    // 100000 copies of 64 KB would take over 6 GB, against the 64 MiB allowed here.
    const std::string text = SetupExe("rem 100000", "rem " + HalfWidthKana(kMaxTextLine));
    EXPECT_EQ(ReadInSmallAddressSpace(text, 100000, 64 * 1024),
              0);  // 3: out of memory, 1: accepted
#endif
}

// Every count a split can write is read, up to the range of a piece number, and what is held
// does not grow with it: the longest name a header takes with the largest counts.
TEST_F(MergeBatchRead, EveryCountUpToAPieceNumberIsReadInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address space limit cannot be used under AddressSanitizer";
#else
    const std::string strName = "rem " + HalfWidthKana(kMaxStoredNameLength);
    // The size 99999999999 is larger than each of these counts, so none is refused for having more
    // pieces than bytes. At the largest count even one byte per piece would need 2 GiB, while the
    // child gets 1 MiB.
    for (const std::int32_t nCount :
         {std::int32_t{100000}, std::int32_t{100001}, std::int32_t{20000000},
          std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(nCount);
        const std::string text =
            Description({"rem " + std::to_string(nCount), "rem 0", strName, "rem 99999999999"});
        EXPECT_EQ(ReadInSmallAddressSpace(text, nCount, 1024), 1);  // 3: out of memory, 0: refused
    }
    // Count and size are equal here, one byte per piece, which is the most pieces a size allows.
    const MergeBatch batch =
        ReadMergeBatchText(Description({"rem 2147483647", "rem 2", "rem a.bin", "rem 2147483647"}));
    // Scheme 2 puts the number in place of the extension, and numbers of more than three digits
    // are written out in full.
    EXPECT_EQ(batch.PiecePath("", 100001), "a.100001");
    EXPECT_EQ(batch.PiecePath("", batch.m_nPieces), "a.2147483647");
#endif
}

}  // namespace
}  // namespace vrn
