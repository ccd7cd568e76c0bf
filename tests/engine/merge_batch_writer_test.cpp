/*
 * Checks the batch script that joins split pieces, first as text in memory and then as a file
 * written through the engine host. The text tests hand a header, piece names and a batch name to
 * MakeMergeBatchText and compare CP932 lines by index. The writer tests drive WriteMergeBatch
 * through a scripted host: its save choice and box answers are set before the write, its recorded
 * boxes and requests are read afterwards. SetupExeHeader, kSetupPieces and kSetupBatch belong
 * together and match byte for byte only in the JST-9 zone. Zone and current directory belong to
 * the whole process, so the fixture sets the first and restores the second around its tests.
 */
#include "merge/merge_batch_text.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "merge/merge_batch_reader.h"
#include "pieces/piece_header.h"
#include "platform/cp932.h"
#include "platform/current_dir.h"
#include "platform/file.h"
#include "support/engine_texts.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::kStop;
using test::TempDir;

// Local time in the batch file: every test runs in one fixed zone (no daylight saving time).
void UseTimeZone(const char* pszZone) {
    ::setenv("TZ", pszZone, 1);
    ::tzset();
}

// The fields feed the rem lines of kSetupBatch, so a changed value needs a changed line there: the
// size 2 * 1457664 + 1000 is written as 2916328, the attribute 0x20 in decimal as 32. The 4 in
// m_nPiece must not reach the script; the count comes from the list of pieces, so the same header
// gives "rem 3" with three names and "rem 1" with one.
PieceHeader SetupExeHeader() {
    PieceHeader header;
    header.m_nPiece = 4;  // as the split leaves it
    header.m_nScheme = 0;
    header.m_strName = "setup.exe";
    header.m_size = 2 * 1457664 + 1000;
    // The times are UTC seconds and the script holds local time without leading zeros: 862635729
    // becomes "1997/5/3 14:2:9" under JST-9. In another zone the three time lines would differ and
    // the comparison with kSetupBatch would fail.
    header.m_ctime = 862444800;  // 1997/5/1 9:00:00 in Japan
    header.m_mtime = 862635729;  // 1997/5/3 14:02:09
    header.m_atime = 885308399;  // 1998/1/20 23:59:59
    header.m_attribute = 0x20;
    return header;
}

// The order of the list is the order of the copy blocks and of the joining command. Labels count
// from 0 (loop0 to loop2), while the progress text counts from 1, so the last piece has the label
// l_end2 and the text (3/3).
const std::vector<std::string> kSetupPieces = {"setup001.VRN", "setup002.VRN", "setup003.VRN"};

// The batch file of the three pieces of setup.exe, Shift_JIS byte for byte.
constexpr std::string_view kSetupBatch =
    "@echo off\r\n"
    "rem Morvella\r\n"
    "rem 3\r\n"
    "rem 0\r\n"
    "rem setup.exe\r\n"
    "rem 2916328\r\n"
    "rem 1997/5/1 9:0:0\r\n"
    "rem 1997/5/3 14:2:9\r\n"
    "rem 1998/1/20 23:59:59\r\n"
    "rem 32\r\n"
    "\r\n"
    "if \"%1\"==\"\" goto usage\r\n"
    "\r\n"
    "if exist \"setup001.VRN\" goto l_end0\r\n"
    ":loop0\r\n"
    // \t echo %1 から setup001.VRN をコピーします。
    "\techo %1 \x82\xA9\x82\xE7 setup001.VRN \x82\xF0\x83R\x83s\x81[\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\r\n"
    // \t echo 準備ができたら何かキーを押してください。
    "\techo "
    "\x8F\x80\x94\xF5\x82\xAA\x82\xC5\x82\xAB\x82\xBD\x82\xE7\x89\xBD\x82\xA9\x83L\x81["
    "\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\r\n"
    "\tpause > nul\r\n"
    "\tif not exist \"%1setup001.VRN\" goto loop0\r\n"
    // \t echo コピー中！(1/3)
    "\techo \x83R\x83s\x81[\x92\x86\x81I(1/3)\r\n"
    "\tcopy \"%1setup001.VRN\" . /-Y\r\n"
    ":l_end0\r\n"
    "\r\n"
    "if exist \"setup002.VRN\" goto l_end1\r\n"
    ":loop1\r\n"
    // \t echo %1 から setup002.VRN をコピーします。
    "\techo %1 \x82\xA9\x82\xE7 setup002.VRN \x82\xF0\x83R\x83s\x81[\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\r\n"
    // \t echo 準備ができたら何かキーを押してください。
    "\techo "
    "\x8F\x80\x94\xF5\x82\xAA\x82\xC5\x82\xAB\x82\xBD\x82\xE7\x89\xBD\x82\xA9\x83L\x81["
    "\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\r\n"
    "\tpause > nul\r\n"
    "\tif not exist \"%1setup002.VRN\" goto loop1\r\n"
    // \t echo コピー中！(2/3)
    "\techo \x83R\x83s\x81[\x92\x86\x81I(2/3)\r\n"
    "\tcopy \"%1setup002.VRN\" . /-Y\r\n"
    ":l_end1\r\n"
    "\r\n"
    "if exist \"setup003.VRN\" goto l_end2\r\n"
    ":loop2\r\n"
    // \t echo %1 から setup003.VRN をコピーします。
    "\techo %1 \x82\xA9\x82\xE7 setup003.VRN \x82\xF0\x83R\x83s\x81[\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\r\n"
    // \t echo 準備ができたら何かキーを押してください。
    "\techo "
    "\x8F\x80\x94\xF5\x82\xAA\x82\xC5\x82\xAB\x82\xBD\x82\xE7\x89\xBD\x82\xA9\x83L\x81["
    "\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\r\n"
    "\tpause > nul\r\n"
    "\tif not exist \"%1setup003.VRN\" goto loop2\r\n"
    // \t echo コピー中！(3/3)
    "\techo \x83R\x83s\x81[\x92\x86\x81I(3/3)\r\n"
    "\tcopy \"%1setup003.VRN\" . /-Y\r\n"
    ":l_end2\r\n"
    "\r\n"
    // echo 結合中！
    "echo \x8C\x8B\x8D\x87\x92\x86\x81I\r\n"
    "copy /B \"setup001.VRN\" + \"setup002.VRN\" + \"setup003.VRN\" \"setup.exe\" /-Y\r\n"
    "goto end\r\n"
    "\r\n"
    ":usage\r\n"
    // \t echo 使用方法 : Merge.bat ＜分割したﾌｧｲﾙのあるﾌｫﾙﾀﾞ\＞
    "\techo \x8Eg\x97p\x95\xFB\x96@ : Merge.bat "
    "\x81\x83\x95\xAA\x8A\x84\x82\xB5\x82\xBD\xCC\xA7\xB2\xD9\x82\xCC\x82\xA0\x82\xE9\xCC\xAB\xD9"
    "\xC0\xDE\\\x81\x84\r\n"
    // \t echo 　例）Merge.bat a:\ (the folder of the pieces)
    "\techo \x81@\x97\xE1\x81jMerge.bat a:\\\r\n"
    "\r\n"
    // \t echo 　　　Merge.bat "a:\abc def\"
    "\techo \x81@\x81@\x81@Merge.bat \"a:\\abc def\\\"\r\n"
    "\r\n"
    // \t echo 　※フォルダ名の後ろに、円記号(\)を必ず入力してください。
    "\techo \x81@\x81\xA6\x83t\x83H\x83\x8B\x83_\x96\xBC\x82\xCC\x8C\xE3\x82\xEB\x82\xC9\x81"
    "A\x89~\x8BL\x8D\x86(\\)"
    "\x82\xF0\x95K\x82\xB8\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\r\n"
    // \t echo 　　空白文字を含むフォルダ名は、ダブルクォーテーション(")で、括ってください。
    "\techo "
    "\x81@\x81@\x8B\xF3\x94\x92\x95\xB6\x8E\x9A\x82\xF0\x8A\xDC\x82\xDE\x83t\x83H\x83\x8B\x83_"
    "\x96\xBC\x82\xCD\x81"
    "A\x83_\x83u\x83\x8B\x83N\x83H\x81[\x83"
    "e\x81[\x83V\x83\x87\x83\x93(\")\x82\xC5\x81"
    "A\x8A\x87\x82\xC1\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\r\n"
    ":end\r\n";

// The lines of a batch file without their CR LF; a line end missing at the end is reported.
std::vector<std::string> SplitLines(const std::string& bytes) {
    // Empty lines are kept, since the tests address lines by index: "a", an empty line and "b",
    // each ended by CR LF, give three entries. The final CR LF adds no empty entry after it, and
    // empty input gives an empty list.
    std::vector<std::string> lines;
    std::size_t nStart = 0;
    while (nStart < bytes.size()) {
        const std::size_t nEnd = bytes.find("\r\n", nStart);
        if (nEnd == std::string::npos) {
            // ADD_FAILURE marks the test as failed but does not leave the function, so the
            // unfinished line is still returned and the checks of the caller can show what it
            // holds.
            ADD_FAILURE() << "last line without CR LF";
            lines.push_back(bytes.substr(nStart));
            break;
        }
        lines.push_back(bytes.substr(nStart, nEnd - nStart));
        nStart = nEnd + 2;
    }
    return lines;
}

// Expected lines are written as UTF-8 literals in this source and converted here, because the
// script holds CP932 bytes. Texts passed in must therefore have a CP932 form; names without one
// are tested only for being refused.
std::string Cp932(std::string_view utf8) {
    return Utf8ToCp932(utf8).value();
}

// The one test of the text that compares the whole script in one piece; the others look at
// selected lines. It relies on the zone set just before for the time lines.
TEST(MergeBatchText, ThreePiecesOfSetupExeAsByHand) {
    UseTimeZone("JST-9");
    EXPECT_EQ(MakeMergeBatchText(SetupExeHeader(), kSetupPieces, "Merge.bat"), kSetupBatch);
}

TEST(MergeBatchText, OnePieceHasOneBlockAndNoPlus) {
    UseTimeZone("JST-9");
    PieceHeader header = SetupExeHeader();
    header.m_strName = "data.bin";
    header.m_size = 1000;
    const std::string text =
        MakeMergeBatchText(header, std::vector<std::string>{"data001.VRN"}, "Merge.bat").value();
    const std::vector<std::string> lines = SplitLines(text);
    // The script is 13 lines of head, 10 lines for each piece and 13 lines of tail, here 36. The
    // first copy block starts at index 13, and with a single piece the tail starts at index 23,
    // which puts the joining command at 24. A line added to head or block shifts the indices in
    // the tests below.
    ASSERT_EQ(lines.size(), 13u + 10u + 13u);
    EXPECT_EQ(lines[2], "rem 1");
    EXPECT_EQ(lines[4], "rem data.bin");
    EXPECT_EQ(lines[13], "if exist \"data001.VRN\" goto l_end0");
    EXPECT_EQ(lines[19], "\t" + Cp932("echo コピー中！(1/1)"));
    EXPECT_EQ(lines[24], "copy /B \"data001.VRN\" \"data.bin\" /-Y");
    EXPECT_EQ(text.find(":loop1"), std::string::npos);
}

// Names in the command lines: "%" doubled everywhere, "^ & | < >" escaped where the name stands
// outside double quotes; the rem line keeps the name as it is.
struct EscapeCase {
    // Also serves as the suffix of the test name, so it must be unique among the cases and hold
    // only letters, digits or underscores.
    const char* pszLabel;
    const char* pszName;
    const char* pszPiece;
    const char* pszQuoted;  // the piece inside double quotes
    const char* pszEcho;    // the piece on the echo line
    const char* pszJoinedName;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a
// parameter. Without it a failure would show the raw contents of the structure, which are just
// pointers.
void PrintTo(const EscapeCase& c, std::ostream* pOut) {
    *pOut << c.pszLabel;
}

class MergeBatchEscaping : public ::testing::TestWithParam<EscapeCase> {};

// Follows one piece name to the places where it stands in a command, each with its own rule. For
// "50%&off001.VRN" the if and copy lines need "50%%&off001.VRN" inside their quotes, while the
// bare echo line needs "50%%^&off001.VRN". A caret inside the quotes would become part of the file
// name, and a bare "&" outside them would start a second command.
TEST_P(MergeBatchEscaping, CommandLinesAreEscapedAndRemKeepsTheName) {
    const EscapeCase& c = GetParam();
    PieceHeader header = SetupExeHeader();
    header.m_strName = c.pszName;
    const std::vector<std::string> lines = SplitLines(
        MakeMergeBatchText(header, std::vector<std::string>{c.pszPiece}, "Merge.bat").value());
    ASSERT_EQ(lines.size(), 36u);
    const std::string quoted = c.pszQuoted;
    EXPECT_EQ(lines[4], Cp932(std::string("rem ") + c.pszName));
    EXPECT_EQ(lines[13], Cp932("if exist \"" + quoted + "\" goto l_end0"));
    EXPECT_EQ(lines[15], Cp932(std::string("\techo %1 から ") + c.pszEcho + " をコピーします。"));
    EXPECT_EQ(lines[18], Cp932("\tif not exist \"%1" + quoted + "\" goto loop0"));
    EXPECT_EQ(lines[20], Cp932("\tcopy \"%1" + quoted + "\" . /-Y"));
    EXPECT_EQ(lines[24], Cp932("copy /B \"" + quoted + "\" \"" + c.pszJoinedName + "\" /-Y"));
}

// Quotes on the echo line appear where a trail byte would upset the carets: it is "|" itself, as
// in ポ and the full-width minus, or it is "^" right before a character that gets a caret, as in タ
// followed by "&". タ followed by "%" stays unquoted, since a percent sign is doubled and takes no
// caret. The same holds for データ表, where タ is followed by a double-byte character.
INSTANTIATE_TEST_SUITE_P(
    Names, MergeBatchEscaping,
    ::testing::Values(EscapeCase{"Blanks", "my file.dat", "my file001.VRN", "my file001.VRN",
                                 "my file001.VRN", "my file.dat"},
                      EscapeCase{"PercentAmpersand", "50%&off.txt", "50%&off001.VRN",
                                 "50%%&off001.VRN", "50%%^&off001.VRN", "50%%&off.txt"},
                      EscapeCase{"CaretPipeRedirection", "a^b|c<d>e.txt", "a^b|c<d>e001.VRN",
                                 "a^b|c<d>e001.VRN", "a^^b^|c^<d^>e001.VRN", "a^b|c<d>e.txt"},
                      EscapeCase{"Variable", "%PATH%.txt", "%PATH%.001", "%%PATH%%.001",
                                 "%%PATH%%.001", "%%PATH%%.txt"},
                      // タ and 表 end in the bytes of "^" and "\": the escaping works on
                      // characters, not on bytes, so the double-byte characters stay whole.
                      EscapeCase{"ShiftJisTrailBytes", "データ表.txt", "データ表001.VRN",
                                 "データ表001.VRN", "データ表001.VRN", "データ表.txt"},
                      // Read byte by byte (a single-byte code page), ポ ends in "|" and タ in a
                      // "^" that would take the escape of the next character: such a name
                      // stands in double quotes on the echo line.
                      EscapeCase{"PipeTrailByte", "ポmkdir X.bin", "ポmkdir X001.VRN",
                                 "ポmkdir X001.VRN", "\"ポmkdir X001.VRN\"", "ポmkdir X.bin"},
                      EscapeCase{"CaretTrailByteBeforeAmpersand", "タ&mkdir Y.bin",
                                 "タ&mkdir Y001.VRN", "タ&mkdir Y001.VRN", "\"タ&mkdir Y001.VRN\"",
                                 "タ&mkdir Y.bin"},
                      EscapeCase{"CaretTrailByteBeforeCaret", "タ^&x.bin", "タ^&x001.VRN",
                                 "タ^&x001.VRN", "\"タ^&x001.VRN\"", "タ^&x.bin"},
                      EscapeCase{"FullWidthMinusAndPercent", "5%－|x.bin", "5%－|x001.VRN",
                                 "5%%－|x001.VRN", "\"5%%－|x001.VRN\"", "5%%－|x.bin"},
                      EscapeCase{"CaretTrailByteBeforePercent", "タ%x.bin", "タ%x001.VRN",
                                 "タ%%x001.VRN", "タ%%x001.VRN", "タ%%x.bin"}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszLabel); });

// The reader takes the name from the rem line, which is the same whatever the echo lines hold.
TEST_P(MergeBatchEscaping, ReaderBringsBackTheName) {
    const EscapeCase& c = GetParam();
    PieceHeader header = SetupExeHeader();
    header.m_strName = c.pszName;
    const std::string text =
        MakeMergeBatchText(header, std::vector<std::string>{c.pszPiece}, c.pszPiece).value();
    // Starts the text at the count line: the search begins at the marker line, finds the CR LF
    // that ends it, and the 2 skips those two bytes, so the view opens with "rem 1".
    // ReadMergeBatchText expects the marker to have been consumed already.
    const std::size_t nLine3 = text.find("\r\nrem ", text.find("rem Morvella")) + 2;
    const MergeBatch read = ReadMergeBatchText(std::string_view(text).substr(nLine3));
    ASSERT_EQ(read.m_nPieces, 1);
    EXPECT_EQ(read.m_description.m_strName, c.pszName);
}

TEST(MergeBatchText, JapaneseNameIsItsShiftJisBytesInTheRemLine) {
    PieceHeader header = SetupExeHeader();
    header.m_strName = "データ表.txt";
    const std::vector<std::string> lines = SplitLines(
        MakeMergeBatchText(header, std::vector<std::string>{"データ表001.VRN"}, "Merge.bat")
            .value());
    ASSERT_GT(lines.size(), 15u);
    EXPECT_EQ(lines[4],
              "rem \x83"
              "f\x81[\x83^\x95\\.txt");
    EXPECT_EQ(lines[15],
              "\techo %1 \x82\xA9\x82\xE7 \x83"
              "f\x81[\x83^\x95\\001.VRN "
              "\x82\xF0\x83R\x83s\x81[\x82\xB5\x82\xDC\x82\xB7\x81"
              "B");
}

// The usage lines print the batch name outside double quotes, so the rules of the echo lines
// apply: "a&b 100%.bat" turns into "a^&b 100%%.bat", and a name with a harmful trail byte is
// quoted instead.
TEST(MergeBatchText, BatchNameStandsInTheUsageLinesEscaped) {
    for (const auto& [pszBatch, pszEcho] :
         {std::pair{"join.bat", "join.bat"}, std::pair{"a&b 100%.bat", "a^&b 100%%.bat"},
          std::pair{"ポmkdir B.bat", "\"ポmkdir B.bat\""},
          std::pair{"タ&b 100%.bat", "\"タ&b 100%%.bat\""}}) {
        SCOPED_TRACE(pszBatch);
        const std::vector<std::string> lines =
            SplitLines(MakeMergeBatchText(SetupExeHeader(), kSetupPieces, pszBatch).value());
        ASSERT_EQ(lines.size(), 13u + 3 * 10u + 13u);
        const std::string echo = pszEcho;
        // With three pieces the tail starts at 13 + 3 * 10 = 43. The usage line is its sixth line,
        // index 48, and the two examples follow at 49 and 51 with an empty line between them.
        EXPECT_EQ(lines[48], Cp932("\techo 使用方法 : " + echo + " ＜分割したﾌｧｲﾙのあるﾌｫﾙﾀﾞ\\＞"));
        EXPECT_EQ(lines[49], Cp932("\techo 　例）" + echo + " a:\\"));
        EXPECT_EQ(lines[51], Cp932("\techo 　　　" + echo + " \"a:\\abc def\\\""));
    }
}

// Each name is tried in the three roles it can have: the joined file, a piece and the batch file
// itself. CheckBatchName and MakeMergeBatchText must agree, so a text comes back exactly when the
// fault is None. Beside quotes and control characters this refuses path parts (backslash, colon,
// ".."), the empty name, and characters that CP932 lacks, such as the yen sign U+00A5.
TEST(MergeBatchText, NamesThatCannotBeWrittenSafely) {
    struct Case {
        const char* pszName;
        BatchNameFault fault;
    };
    for (const Case& c :
         {Case{"setup.exe", BatchNameFault::None}, Case{"my file & 100%.txt", BatchNameFault::None},
          Case{"say \"hi\".txt", BatchNameFault::Unsafe},
          Case{"two\nlines.txt", BatchNameFault::Unsafe},
          Case{"tab\there.txt", BatchNameFault::Unsafe},
          Case{"del\x7F.txt", BatchNameFault::Unsafe}, Case{"a\\b.txt", BatchNameFault::Unsafe},
          Case{"c:setup.exe", BatchNameFault::Unsafe}, Case{"..", BatchNameFault::Unsafe},
          Case{"", BatchNameFault::Unsafe}, Case{"café.txt", BatchNameFault::NotShiftJis},
          Case{"😀.txt", BatchNameFault::NotShiftJis},
          Case{"price¥100.txt", BatchNameFault::NotShiftJis}}) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(CheckBatchName(c.pszName), c.fault);
        PieceHeader header = SetupExeHeader();
        header.m_strName = c.pszName;
        EXPECT_EQ(MakeMergeBatchText(header, kSetupPieces, "Merge.bat").has_value(),
                  c.fault == BatchNameFault::None);
        EXPECT_EQ(
            MakeMergeBatchText(SetupExeHeader(), std::vector<std::string>{c.pszName}, "Merge.bat")
                .has_value(),
            c.fault == BatchNameFault::None);
        EXPECT_EQ(MakeMergeBatchText(SetupExeHeader(), kSetupPieces, c.pszName).has_value(),
                  c.fault == BatchNameFault::None);
    }
}

// The writer on the engine host, with the scripted chooser; the chooser notes the current
// directory it was opened in.
class RecordingHost : public test::ScriptedHost {
  public:
    std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request) override {
        // Taken before the scripted answer is given, so it shows the directory that the writer had
        // set up for the chooser. By the time Write returns the writer has already changed back.
        m_dirAtChooser = GetCurrentDir();
        return ScriptedHost::ChooseSaveFile(request);
    }
    std::optional<std::string> m_dirAtChooser;
};

class MergeBatchWriter : public ::testing::Test {
  protected:
    // Runs before each test of the fixture, which also undoes the zone that an earlier test may
    // have left behind. The destination folder has to exist before the engine is pointed at it.
    void SetUp() override {
        UseTimeZone("JST-9");
        m_originalDir = GetCurrentDir().value();
        m_startDir = m_originalDir;
        test::MakeDir(m_folder);
        m_engine.m_strFolder = m_folder;
    }
    // Checks after every test, failed writes and cancelled choosers included, that the writer gave
    // the current directory back. The move to m_originalDir then takes the process out of the
    // temporary directory before m_dir is destroyed, which matters for a test that made it
    // current.
    void TearDown() override {
        EXPECT_EQ(GetCurrentDir(), m_startDir);
        SetCurrentDir(m_originalDir);
    }
    // Sets both halves of the choice: the full path that is opened and the bare name that goes
    // into the usage lines. The choice stays in the host, so a second Write in the same test uses
    // it again.
    void Choose(const std::string& strName) {
        m_host.m_saveChoice = SaveFileChoice{m_folder + "/" + strName, strName};
    }
    void Write(const PieceHeader& header = SetupExeHeader(),
               const std::vector<std::string>& pieces = kSetupPieces) {
        m_engine.WriteMergeBatch(header, pieces);
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        // The iteration order is unspecified, so callers compare the result only with an empty
        // list or a single name.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // The box the next write will show is answered with OK.
    void ExpectBox() { m_host.Answer(IDOK); }
    void ExpectOneError(const std::string& strText) {
        // A failed ASSERT leaves only this helper, not the test that called it; it keeps the lines
        // below from indexing an empty list. Tests that write more than once clear m_boxes in
        // between, since the count covers every box so far.
        ASSERT_EQ(m_host.m_boxes.size(), 1u);
        EXPECT_EQ(m_host.m_boxes[0].m_strText, strText);
        EXPECT_EQ(m_host.m_boxes[0].m_strCaption, "ｴﾗｰ");
        EXPECT_EQ(m_host.m_boxes[0].m_nStyle, kStop);
    }

    // The order of the members matters, because they are initialized from top to bottom: m_folder
    // is built from m_dir, and m_engine takes m_host and m_options. They are destroyed in reverse,
    // so the engine goes before the host it was given.
    TempDir m_dir;
    std::string m_folder = m_dir / "out";
    std::string m_originalDir;
    std::string m_startDir;  // where the writer must leave the process
    RecordingHost m_host;
    AppOptions m_options;
    test::EngineDriver m_engine{m_host, m_options};
};

TEST_F(MergeBatchWriter, WritesTheFileInTheChosenPathAndAsksAsTheDialogDoes) {
    Choose("Merge.bat");
    Write();
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_EQ(test::ReadFileBytes(m_folder + "/Merge.bat"), kSetupBatch);
    ASSERT_EQ(m_host.m_saveRequests.size(), 1u);
    const SaveFileRequest& request = m_host.m_saveRequests[0];
    EXPECT_EQ(request.m_strFolder, m_folder);
    EXPECT_EQ(request.m_strFileName, "Merge.bat");
    EXPECT_EQ(request.m_strDefaultExt, "bat");
    const std::vector<std::pair<std::string, std::string>> filters = {
        {"ﾊﾞｯﾁﾌｧｲﾙ (*.bat)", "*.bat"}, {"すべてのﾌｧｲﾙ (*.*)", "*.*"}};
    EXPECT_EQ(request.m_filters, filters);
    // The chooser opened in the destination folder; TearDown checks it was given back.
    EXPECT_EQ(m_host.m_dirAtChooser, std::filesystem::canonical(m_folder).string());
}

TEST_F(MergeBatchWriter, ChosenNameGoesIntoTheUsageLinesAndReplacesAnOldFile) {
    // The old file is far longer than the new script. Were it overwritten without being cut, the
    // rest of the "x" bytes would follow the last line and fail the line count below.
    test::WriteFileBytes(m_folder + "/join.bat", std::string(10000, 'x'));
    Choose("join.bat");
    Write();
    EXPECT_TRUE(m_host.m_boxes.empty());
    const std::vector<std::string> lines = SplitLines(test::ReadFileBytes(m_folder + "/join.bat"));
    ASSERT_EQ(lines.size(), 56u);
    EXPECT_NE(lines[48].find("join.bat "), std::string::npos);
    EXPECT_NE(lines[49].find("join.bat "), std::string::npos);
    EXPECT_NE(lines[51].find("join.bat "), std::string::npos);
}

TEST_F(MergeBatchWriter, RelativeChoiceLandsInTheDestinationFolder) {
    // The path has no folder, so it is resolved against the current directory at the time of
    // opening. The script must therefore be opened while the destination folder is still current,
    // before the writer goes back to the start directory.
    m_host.m_saveChoice = SaveFileChoice{"Merge.bat", "Merge.bat"};
    Write();
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_EQ(test::ReadFileBytes(m_folder + "/Merge.bat"), kSetupBatch);
    EXPECT_FALSE(test::Exists(m_startDir + "/Merge.bat") && m_startDir != m_folder);
}

TEST_F(MergeBatchWriter, RelativeDestinationIsOfferedAsTheFolderItNames) {
    SetCurrentDir(m_dir.Path());
    // Read back from the process rather than copied from m_dir, since the expected folder is built
    // from the current directory as it is reported. TearDown compares with m_startDir too, so it
    // has to follow the change of directory.
    m_startDir = GetCurrentDir().value();
    m_engine.m_strFolder = "out";
    Choose("Merge.bat");
    Write();
    ASSERT_EQ(m_host.m_saveRequests.size(), 1u);
    EXPECT_EQ(m_host.m_saveRequests[0].m_strFolder, m_startDir + "/out");
    EXPECT_EQ(m_host.m_dirAtChooser, std::filesystem::canonical(m_folder).string());
}

TEST_F(MergeBatchWriter, NeverReplacesTheSplitFileOrAPiece) {
    const std::string strSource = m_dir / "setup.exe";
    test::WriteFileBytes(strSource, "source bytes");
    test::WriteFileBytes(m_folder + "/setup002.VRN", "piece two");
    // The source lies outside the destination folder, so it is known to the writer only through
    // this member; setup002.VRN is recognized as one of the pieces passed to Write. Both files
    // exist and the chooser has returned them, which must not count as leave to replace them.
    m_engine.m_strFile = strSource;
    for (const std::string& strChosen : {strSource, m_folder + "/setup002.VRN"}) {
        m_host.m_boxes.clear();
        m_host.m_saveChoice = SaveFileChoice{strChosen, "x.bat"};
        ExpectBox();
        Write();
        ExpectOneError(
            "ファイル\n" + strChosen +
            "\nは分割したファイルか分割先のファイルのため、バッチファイルで上書きできません。");
    }
    EXPECT_EQ(test::ReadFileBytes(strSource), "source bytes");
    EXPECT_EQ(test::ReadFileBytes(m_folder + "/setup002.VRN"), "piece two");
}

// The chooser asks only before it replaces a file that exists; a link under the chosen name that
// points nowhere is refused, naming it, and a link to a file is replaced, never written through.
TEST_F(MergeBatchWriter, NeverWritesThroughALink) {
    const std::string strPlanted = m_dir / "planted.bat";
    const std::string strLink = m_folder + "/Merge.bat";
    ASSERT_EQ(::symlink(strPlanted.c_str(), strLink.c_str()), 0);
    Choose("Merge.bat");
    ExpectBox();
    Write();
    ExpectOneError(test::DanglingLinkText(strLink));
    // Opening a dangling link for creation would make the file it points to. That the target is
    // still absent and the link still in place shows that the refusal came before anything was
    // created.
    EXPECT_FALSE(test::Exists(strPlanted));
    EXPECT_TRUE(std::filesystem::is_symlink(strLink));

    // A link to an existing file, its replacement allowed by the chooser: the link is replaced
    // by the batch file, and what it pointed to stays as it was.
    m_host.m_boxes.clear();
    test::WriteFileBytes(strPlanted, "old");
    // Uses the choice made above. No box is expected this time, so none is answered beforehand.
    Write();
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_EQ(test::ReadFileBytes(strPlanted), "old");
    EXPECT_FALSE(std::filesystem::is_symlink(strLink));
    EXPECT_EQ(test::ReadFileBytes(strLink), kSetupBatch);
}

TEST_F(MergeBatchWriter, CancelWritesNothingAndShowsNothing) {
    m_host.m_saveChoice = std::nullopt;
    Write();
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_EQ(m_host.m_saveRequests.size(), 1u);
    EXPECT_TRUE(FolderEntries().empty());
}

// Without pieces there is nothing to join, so the writer returns before the chooser; the choice
// set here is never asked for.
TEST_F(MergeBatchWriter, EmptyListAsksNothing) {
    Choose("Merge.bat");
    Write(SetupExeHeader(), {});
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_TRUE(m_host.m_saveRequests.empty());
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(MergeBatchWriter, FailedOpenShowsItsMessage) {
    // A folder that does not exist, and a file that another instance holds.
    m_host.m_saveChoice = SaveFileChoice{m_folder + "/missing/Merge.bat", "Merge.bat"};
    ExpectBox();
    Write();
    ExpectOneError("ファイルのオープンに失敗しました。");

    m_host.m_boxes.clear();
    const std::string held = m_folder + "/held.bat";
    test::WriteFileBytes(held, "old");
    File holder;
    // The holder denies writing to others and stays open until the end of the test, so the writer
    // cannot open the file. That the bytes are still "old" shows that the file was not cut before
    // the open failed.
    ASSERT_TRUE(holder.Open(held, File::modeRead | File::shareDenyWrite));
    Choose("held.bat");
    ExpectBox();
    Write();
    ExpectOneError("ファイルのオープンに失敗しました。");
    EXPECT_EQ(test::ReadFileBytes(held), "old");
}

// A script cut short must not pass for a batch file: the file the writer created is taken away;
// a file that was there before (its replacement allowed) is left as far as it got.
TEST_F(MergeBatchWriter, FailedWriteShowsItsMessageAndRemovesOnlyTheFileItCreated) {
    test::WriteFileBytes(m_folder + "/join.bat", std::string(10000, 'x'));
    for (const bool bExisting : {false, true}) {
        SCOPED_TRACE(bExisting ? "replaced" : "created");
        m_host.m_boxes.clear();
        const std::string strName = bExisting ? "join.bat" : "Merge.bat";
        Choose(strName);
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Beyond the limit the system sends SIGXFSZ, which by default ends the process. With the
        // signal ignored the write returns an error instead, and the writer gets to handle it.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit is lowered, so it can be raised again without privileges. It applies
        // to every file the process writes, a test report included, and is therefore put back
        // right after Write and before any check.
        small.rlim_cur = 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        ExpectBox();
        Write();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        ExpectOneError("バッチファイルの生成に失敗しました。");
        if (bExisting) {
            // Exactly the first 100 bytes of the script, and none of the 10000 "x": the old file
            // was cut when it was opened, then filled up to the limit.
            EXPECT_EQ(test::ReadFileBytes(m_folder + "/" + strName), kSetupBatch.substr(0, 100));
        } else {
            EXPECT_FALSE(test::Exists(m_folder + "/" + strName));
        }
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"join.bat"});
}

// Names the script could not carry: refused with a message before the chooser opens.
TEST_F(MergeBatchWriter, UnwritableNamesAreRefusedBeforeTheChooser) {
    struct Case {
        std::string strSource;
        std::string strPiece;
        std::string strText;
    };
    const std::string kTail = "バッチファイルを作成できません。";
    // In the first three cases source and piece are both unwritable and the message names the
    // source, so the source is checked first. In the last one only the piece is at fault and is
    // named instead. The first two get the text for characters that a script cannot hold, the
    // other two the text for a missing Shift_JIS form.
    const std::vector<Case> cases = {
        {"say \"hi\".txt", "say \"hi\"001.VRN",
         "ファイル名\nsay \"hi\".txt\nにはバッチファイルに書き込めない文字が含まれているため、" +
             kTail},
        {"a\tb.txt", "a\tb001.VRN",
         "ファイル名\na\tb.txt\nにはバッチファイルに書き込めない文字が含まれているため、" + kTail},
        {"café.txt", "café001.VRN",
         "ファイル名\ncafé.txt\nにはShift_JISで表せない文字が含まれているため、" + kTail},
        {"setup.exe", "😀001.VRN",
         "ファイル名\n😀001.VRN\nにはShift_JISで表せない文字が含まれているため、" + kTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strSource);
        m_host.m_boxes.clear();
        m_host.m_saveRequests.clear();
        Choose("Merge.bat");
        PieceHeader header = SetupExeHeader();
        header.m_strName = c.strSource;
        ExpectBox();
        Write(header, {c.strPiece});
        ExpectOneError(c.strText);
        EXPECT_TRUE(m_host.m_saveRequests.empty());
        EXPECT_TRUE(FolderEntries().empty());
    }
}

// Unlike the names above, this one is known only once the chooser has returned, so the check comes
// after the chooser and before the open. The message shows the bare name, not the path.
TEST_F(MergeBatchWriter, UnwritableBatchNameIsRefusedBeforeAnythingIsCreated) {
    Choose("my \"join\".bat");
    ExpectBox();
    Write();
    ExpectOneError(
        "バッチファイル名\nmy "
        "\"join\".bat\nにはバッチファイルに書き込めない文字が含まれているため、"
        "バッチファイルを作成できません。");
    EXPECT_TRUE(FolderEntries().empty());
}

// What the writer puts down the reader brings back, times included, also across daylight saving
// time.
TEST_F(MergeBatchWriter, ReaderBringsBackWhatTheWriterWrote) {
    for (const char* pszZone : {"JST-9", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        SCOPED_TRACE(pszZone);
        // The second zone is one hour ahead of UTC in winter and two in summer, switching on the
        // last Sundays of March and October. The script holds no offset, so writing and reading
        // must both find the right one for each date.
        UseTimeZone(pszZone);
        PieceHeader header = SetupExeHeader();
        header.m_strName = "my データ & 100%.bin";
        header.m_nScheme = 2;
        // Midnight UTC on 2000/7/1, so 2:00 in the second zone; m_mtime is midnight UTC on
        // 2001/1/1, 1:00 there. One fixed offset for both would bring one of them back an hour
        // off. The last time is negative, 1969/1/1, and must keep its sign.
        header.m_ctime = 962409600;     // summer
        header.m_mtime = 978307200;     // winter
        header.m_atime = -86400 * 365;  // before 1970
        header.m_attribute = 0x21;
        const std::vector<std::string> pieces = {"my データ & 100%.001", "my データ & 100%.002"};
        Choose("Merge.bat");
        Write(header, pieces);
        EXPECT_TRUE(m_host.m_boxes.empty());

        File file;
        ASSERT_TRUE(file.Open(m_folder + "/Merge.bat", File::modeRead | File::shareDenyWrite));
        TextLineReader reader(file);
        std::string line;
        // The caller consumes the "@echo off" line and the marker line; ReadMergeBatch goes on
        // from the count line with the same reader. The order of these reads is part of how it is
        // used.
        ASSERT_TRUE(reader.ReadString(line));
        ASSERT_TRUE(reader.ReadString(line));
        EXPECT_EQ(line, "rem Morvella");
        const MergeBatch batch = ReadMergeBatch(reader);
        ASSERT_EQ(batch.m_nPieces, 2);
        for (std::size_t i = 0; i < 2; ++i) {
            // Pieces are numbered from 1. The script stores the description once, so each piece
            // comes back with the same fields and differs only in its number and file name.
            const PieceHeader read = batch.Piece(static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(read.m_nPiece, static_cast<int>(i + 1));
            EXPECT_EQ(read.m_nScheme, 2);
            EXPECT_EQ(read.m_strName, header.m_strName);
            EXPECT_EQ(read.m_size, header.m_size);
            EXPECT_EQ(read.m_ctime, header.m_ctime);
            EXPECT_EQ(read.m_mtime, header.m_mtime);
            EXPECT_EQ(read.m_atime, header.m_atime);
            EXPECT_EQ(read.m_attribute, 0x21);
            // No rem line holds the names of the pieces. They stand in the commands, where the
            // percent sign is doubled, and have to come back with a single one.
            EXPECT_EQ(batch.PiecePath("", static_cast<std::int32_t>(i + 1)), pieces[i]);
        }
    }
}

}  // namespace
}  // namespace vrn
