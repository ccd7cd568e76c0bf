/*
 * Turns an argument list into start values for the main dialog. ParseCommandLine walks the
 * arguments in order, IsSwitchArgument sorts each into switch or path, and ParseParam stores the
 * result in the info object, so a later operation or size switch replaces an earlier one while the
 * first paths keep their slots. FindTerminalRequest scans the list separately for two exact words
 * and fills no info object.
 */
#include "app/command_line.h"

#include <climits>

#include "app/piece_size.h"
#include "platform/ascii_case.h"
#include "platform/file.h"
#include "platform/leading_number.h"
#include "platform/translation.h"

namespace vrn {

namespace {

bool StartsWithLetter(std::string_view text, char lower) {
    return !text.empty() && AsciiLower(text.front()) == lower;
}

}  // namespace

void CSplitterCommandLineInfo::ParseParam(std::string_view param, bool bFlag, bool /*bLast*/) {
    if (!bFlag) {
        // An empty argument leaves the slot empty, so the next path fills it. A folder is stored
        // only once a file is, and further paths are dropped.
        if (m_strFile.empty()) {
            m_strFile = param;
        } else if (m_strFolder.empty()) {
            m_strFolder = param;
        }
        return;
    }
    // Only the first letter counts, in either case, so "/split" acts as "/S".
    if (StartsWithLetter(param, 's')) {
        m_nOperation = 0;
        m_bOperationGiven = true;
        return;
    }
    if (StartsWithLetter(param, 'm')) {
        m_nOperation = 1;
        m_bOperationGiven = true;
        return;
    }
    if (StartsWithLetter(param, 'h') || param == "?") {
        m_bHelp = true;
        return;
    }
    const int nSize = LeadingNumber(param);
    // A number outside the size list keeps the earlier choice: after "/3", "/9" changes nothing.
    if (nSize >= 0 && nSize <= kCustomSizeIndex) {
        m_nSize = nSize;
    }
}

bool PathExistsOnDisk(const std::string& strPath) {
    return SomethingAt(strPath);
}

bool IsSwitchArgument(const std::string& strArg, const PathExists& exists) {
    if (strArg.empty()) {
        return false;
    }
    if (strArg.front() == '-') {
        return true;
    }
    if (strArg.front() != '/') {
        return false;
    }
    // The search starts past the leading slash: "/tmp/a" is a path without asking the disk, while
    // "/S" goes on to the existence test.
    if (strArg.find('/', 1) != std::string::npos) {
        return false;
    }
    // With an empty test function nothing counts as existing, so the argument is a switch.
    return !(exists && exists(strArg));
}

void ParseCommandLine(std::span<const std::string> args, CSplitterCommandLineInfo& info,
                      const PathExists& exists) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        const bool bLast = i + 1 == args.size();
        if (IsSwitchArgument(strArg, exists)) {
            info.ParseParam(std::string_view(strArg).substr(1), true, bLast);
        } else {
            info.ParseParam(strArg, false, bLast);
        }
    }
}

TerminalRequest FindTerminalRequest(std::span<const std::string> args) {
    for (const std::string& strArg : args) {
        if (strArg == "--help") {
            return TerminalRequest::Help;
        }
        if (strArg == "--version") {
            return TerminalRequest::Version;
        }
    }
    return TerminalRequest::None;
}

bool AsksForCommandHelp(std::span<const std::string> args, const PathExists& exists) {
    // Parsed into a scratch object, so the caller's start values stay untouched.
    CSplitterCommandLineInfo info;
    ParseCommandLine(args, info, exists);
    return info.m_bHelp;
}

std::string UsageText() {
    return Tr(
        "使用方法: vrn [/S] [/M] [/H] [/?] [/n(0～4)] [File] [Folder]\n"
        "\n"
        "  /S        分割\n"
        "  /M        結合\n"
        "  /H, /?    ｺﾏﾝﾄﾞ説明のﾀﾞｲｱﾛｸﾞを表示\n"
        "  /0        分割ｻｲｽﾞ 自動\n"
        "  /1        分割ｻｲｽﾞ 1.44MB ﾌﾛｯﾋﾟｰ\n"
        "  /2        分割ｻｲｽﾞ 1.2MB ﾌﾛｯﾋﾟｰ\n"
        "  /3        分割ｻｲｽﾞ 720KB ﾌﾛｯﾋﾟｰ\n"
        "  /4        分割ｻｲｽﾞ 3MB(Nifty ﾊﾞｲﾅﾘﾒｰﾙ)\n"
        "  /5        分割ｻｲｽﾞ ｻｲｽﾞ指定 (設定の指定ｻｲｽﾞ)\n"
        "  File      分割するﾌｧｲﾙ、結合する第1ﾌｧｲﾙまたは結合用ﾊﾞｯﾁﾌｧｲﾙ\n"
        "  Folder    分割先または結合先のﾌｫﾙﾀﾞ\n"
        "  --help    この説明を表示して終了\n"
        "  --version ﾊﾞｰｼﾞｮﾝ情報を表示して終了\n"
        "\n"
        "※ 記号(/)は、ﾏｲﾅｽ記号(-)でもかまいません。\"/\" で始まっても、2つ目の \"/\" を含む\n"
        "   引数や存在するﾌｧｲﾙ名はﾊﾟｽとして扱います。\n"
        "※ ｺﾏﾝﾄﾞﾗｲﾝは値を設定するだけです。処理は[開始]ﾎﾞﾀﾝで始まります。\n");
}

std::string VersionText() {
    return std::string("Morvella Version 1.41 (") + VRN_VERSION_TEXT + ")\n";
}

}  // namespace vrn
