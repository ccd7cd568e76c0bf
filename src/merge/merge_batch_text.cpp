#include "merge/merge_batch_text.h"

#include <ctime>

#include "merge/merge_batch_reader.h"
#include "platform/cp932.h"

namespace vrn {

namespace {

// "%" is expanded by the command interpreter everywhere, inside double quotes too.
std::string QuotedArg(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '%') {
            out += '%';
        }
        out += c;
    }
    return out;
}

// Outside double quotes the redirection and command separators need "^" as well.
std::string EchoArg(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '%') {
            out += '%';
        } else if (c == '^' || c == '&' || c == '|' || c == '<' || c == '>') {
            out += '^';
        }
        out += c;
    }
    return out;
}

// The interpreter reads the file in the console's code page. In a single-byte one every byte is
// a character, so the second byte of a Shift_JIS character can be "^" or "|" there (タ is 0x83
// 0x5E, ポ 0x83 0x7C). True when the escaped name, read byte by byte, still leaves every
// separator and redirection escaped.
bool SafeByteByByte(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '^') {
            ++i;  // the next byte stands for itself
        } else if (c == '&' || c == '|' || c == '<' || c == '>') {
            return false;
        }
    }
    return true;
}

// A name on an echo line: escaped with "^" where that is also safe read byte by byte, otherwise
// inside double quotes, where only "%" counts in every code page (no byte of a Shift_JIS
// character is a double quote, and a name holds none).
std::string UnquotedArg(std::string_view name) {
    std::string escaped = EchoArg(name);
    const std::optional<std::string> bytes = Utf8ToCp932(escaped);
    if (bytes && SafeByteByByte(*bytes)) {
        return escaped;
    }
    return "\"" + QuotedArg(name) + "\"";
}

class Lines {
  public:
    void Add(std::string_view line) {
        m_text.append(line);
        m_text.append("\r\n");
    }
    void AddTab(std::string_view line) {
        m_text += '\t';
        Add(line);
    }
    std::string& Text() { return m_text; }

  private:
    std::string m_text;
};

// "rem year/month/day hour:minute:second" in local time, without leading zeros.
std::string TimeLine(std::int32_t nTime) {
    const std::time_t t = nTime;
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) {
        tm = std::tm{};  // reads back as no time at all
    }
    return "rem " + std::to_string(tm.tm_year + 1900) + "/" + std::to_string(tm.tm_mon + 1) + "/" +
           std::to_string(tm.tm_mday) + " " + std::to_string(tm.tm_hour) + ":" +
           std::to_string(tm.tm_min) + ":" + std::to_string(tm.tm_sec);
}

}  // namespace

BatchNameFault CheckBatchName(std::string_view name) {
    if (!IsPlainFileName(name)) {
        return BatchNameFault::Unsafe;
    }
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"') {
            return BatchNameFault::Unsafe;
        }
    }
    return CanEncodeCp932(name) ? BatchNameFault::None : BatchNameFault::NotShiftJis;
}

std::optional<std::string> MakeMergeBatchText(const PieceHeader& header,
                                              std::span<const std::string> pieceNames,
                                              std::string_view batchName) {
    const std::string strName = header.GetSourceName();
    if (CheckBatchName(strName) != BatchNameFault::None ||
        CheckBatchName(batchName) != BatchNameFault::None) {
        return std::nullopt;
    }
    for (const std::string& strPiece : pieceNames) {
        if (CheckBatchName(strPiece) != BatchNameFault::None) {
            return std::nullopt;
        }
    }
    const std::string strCount = std::to_string(pieceNames.size());
    // localtime_r need not look at the time zone again; mktime on the reading side does.
    ::tzset();

    Lines out;
    out.Add("@echo off");
    out.Add(std::string(kMergeBatchMarker));
    out.Add("rem " + strCount);
    out.Add("rem " + std::to_string(header.m_nScheme));
    out.Add("rem " + strName);
    out.Add("rem " + std::to_string(header.m_size));
    out.Add(TimeLine(header.m_ctime));
    out.Add(TimeLine(header.m_mtime));
    out.Add(TimeLine(header.m_atime));
    out.Add("rem " + std::to_string(header.m_attribute));
    out.Add("");
    out.Add("if \"%1\"==\"\" goto usage");
    out.Add("");

    std::string strJoin = "copy /B";
    for (std::size_t i = 0; i < pieceNames.size(); ++i) {
        const std::string strLabel = std::to_string(i);
        const std::string strQuoted = QuotedArg(pieceNames[i]);
        out.Add("if exist \"" + strQuoted + "\" goto l_end" + strLabel);
        out.Add(":loop" + strLabel);
        out.AddTab("echo %1 から " + UnquotedArg(pieceNames[i]) + " をコピーします。");
        out.AddTab("echo 準備ができたら何かキーを押してください。");
        out.AddTab("pause > nul");
        out.AddTab("if not exist \"%1" + strQuoted + "\" goto loop" + strLabel);
        out.AddTab("echo コピー中！(" + std::to_string(i + 1) + "/" + strCount + ")");
        out.AddTab("copy \"%1" + strQuoted + "\" . /-Y");
        out.Add(":l_end" + strLabel);
        out.Add("");
        strJoin += " \"" + strQuoted + "\"";
        if (i + 1 < pieceNames.size()) {
            strJoin += " +";
        }
    }
    strJoin += " \"" + QuotedArg(strName) + "\" /-Y";

    const std::string strBatch = UnquotedArg(batchName);
    out.Add("echo 結合中！");
    out.Add(strJoin);
    out.Add("goto end");
    out.Add("");
    out.Add(":usage");
    out.AddTab("echo 使用方法 : " + strBatch + " ＜分割したﾌｧｲﾙのあるﾌｫﾙﾀﾞ\\＞");
    out.AddTab("echo 　例）" + strBatch + " a:\\");
    out.Add("");
    out.AddTab("echo 　　　" + strBatch + " \"a:\\abc def\\\"");
    out.Add("");
    out.AddTab("echo 　※フォルダ名の後ろに、円記号(\\)を必ず入力してください。");
    out.AddTab(
        "echo 　　空白文字を含むフォルダ名は、ダブルクォーテーション(\")で、括ってください。");
    out.Add(":end");
    return Utf8ToCp932(out.Text());
}

}  // namespace vrn
