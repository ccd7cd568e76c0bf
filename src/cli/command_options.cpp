/*
 * Turns the argument vector into either a checked CommandRequest or a text and exit status to end
 * with. CLI11 sorts the words into a local CommandLine, then CheckWords settles which subcommand
 * is meant, and the Read functions convert split's values and check how they combine. The first
 * problem found is returned at once, so the order of the checks decides which message the user
 * sees. ReadCommandLine does all this without output, and ParseCommandLine adds the writing.
 * Values stay text until after parsing so that their errors can be worded here.
 */
#include "cli/command_options.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/piece_size.h"
#include "platform/standard_files.h"
#include "platform/translation.h"

namespace vrn::cli {

namespace {

// Marked for translation here and translated by Tr when shown. The ranges are written out by hand,
// here and again in kValueOptions, while the checks sit in ReadSize, ReadNaming and ReadRecovery:
// changing a limit means changing all of these.
constexpr const char* kUsage = TrNoop(
    "使用方法:\n"
    "  vrn-cli split [--size N] [--bytes SIZE] [--naming N] [--no-header]"
    " [--batch | --batch-file NAME] [--checksum] [--recovery PERCENT] FILE FOLDER\n"
    "  vrn-cli merge FILE FOLDER\n"
    "  vrn-cli verify FILE\n"
    "  vrn-cli repair FILE\n"
    "  (split と merge の前後に -q, -y, -n を置けます)\n"
    "  vrn-cli --help | --version\n"
    "\n"
    "split: FILE を分割して FOLDER に置きます。\n"
    "  --size N           分割サイズ: 0 自動 (既定), 1 1.44MB ﾌﾛｯﾋﾟｰ, 2 1.2MB ﾌﾛｯﾋﾟｰ,\n"
    "                     3 720KB ﾌﾛｯﾋﾟｰ, 4 3MB(Nifty ﾊﾞｲﾅﾘﾒｰﾙ), 5 ｻｲｽﾞ指定 (--bytes)\n"
    "  --bytes SIZE       ｻｲｽﾞ指定の分割ｻｲｽﾞ (ﾍｯﾀﾞ込み): 25M, 4095M, 1.5G, 700000 など。\n"
    "                     K, M, G は 1024 の累乗。ﾍｯﾀﾞ付きでは 4G 未満。--size 5 と同じです\n"
    "                     2GB以上のﾌｧｲﾙは --no-header を付けて分割します。\n"
    "  --naming N         分割時のﾌｧｲﾙ名: 0 ﾌｧｲﾙ名+連番.VRN (既定), 1 ﾌｧｲﾙ名+連番.拡張子,\n"
    "                     2 ﾌｧｲﾙ名.連番, 3 変更なし\n"
    "  --no-header        分割時ﾌｧｲﾙ情報ﾍｯﾀﾞを付けない\n"
    "  --batch            結合用ﾊﾞｯﾁﾌｧｲﾙ Merge.bat を FOLDER に作る\n"
    "  --batch-file NAME  結合用ﾊﾞｯﾁﾌｧｲﾙを NAME で作る (拡張子がなければ .bat)\n"
    "                     ﾊﾞｯﾁﾌｧｲﾙが結合できるのは --no-header で分割したﾌｧｲﾙだけです。\n"
    "  --checksum         ﾁｪｯｸｻﾑﾌｧｲﾙ (ﾌｧｲﾙ名.sha256) を FOLDER に作る\n"
    "  --recovery PERCENT ﾘｶﾊﾞﾘﾌｧｲﾙ (ﾌｧｲﾙ名.par2 と .volX+Y.par2, PAR 2.0) を冗長度\n"
    "                     PERCENT (1 から 100) で FOLDER に作る。--size 0 (自動) 以外で使えます\n"
    "merge: 第１ファイルか結合用ﾊﾞｯﾁﾌｧｲﾙ FILE から元のファイルを FOLDER に作ります。\n"
    "  ﾁｪｯｸｻﾑﾌｧｲﾙがあれば、分割されたﾌｧｲﾙと結合したﾌｧｲﾙを照合します。\n"
    "verify: 第１ファイル、結合用ﾊﾞｯﾁﾌｧｲﾙかﾁｪｯｸｻﾑﾌｧｲﾙ FILE の隣にあるﾌｧｲﾙを照合します。\n"
    "repair: FILE (第１ファイル、結合用ﾊﾞｯﾁﾌｧｲﾙ、ﾁｪｯｸｻﾑﾌｧｲﾙか .par2) の隣にある\n"
    "  ﾘｶﾊﾞﾘﾌｧｲﾙで、見つからないか壊れている分割されたﾌｧｲﾙを元どおりに作り直します。\n"
    "\n"
    "  -q, --quiet        情報のﾒｯｾｰｼﾞと進行状況を表示しない (質問とｴﾗｰは表示します)\n"
    "  -y, --yes          ﾌｧｲﾙを上書きする質問にすべて はい と答える\n"
    "  -n, --no-clobber   ﾌｧｲﾙを上書きしない (上書きする質問に いいえ と答える)\n"
    "\n"
    "質問には y (はい), n (いいえ), o (OK), c (キャンセル), r (再試行) で答えます。\n"
    "空行は最初の選択肢です。ただしﾌｧｲﾙを上書きする質問では いいえ です。\n"
    "入力が終わると、処理を止める答えを選びます。\n"
    "Ctrl+C は処理中ならキャンセルの要求になります。\n"
    "終了コード: 0 完了, 1 中止または失敗 (verify: 壊れているか見つからないﾌｧｲﾙがある,"
    " repair: 修復できない), 2 引数の誤り, 130 Ctrl+C で中止\n");

// What the user asked to see on standard output.
CommandAnswer Print(std::string text) {
    return CommandAnswer{std::move(text), kExitDone, true};
}

// One line that names the problem and one that points to the help, as coreutils do.
CommandAnswer UsageError(std::string_view message) {
    // The message must come without a newline, because the pointer to --help begins with one. An
    // unknown --foo gives "vrn-cli: 不明なｵﾌﾟｼｮﾝです: --foo" and then the help line.
    std::string text = "vrn-cli: ";
    text += message;
    text += Tr("\n詳しくは vrn-cli --help を参照してください。\n");
    return CommandAnswer{std::move(text), kExitUsage, false};
}

// A number of the range, written as plain decimal digits.
std::optional<int> NumberInRange(const std::string& strText, int nLow, int nHigh) {
    // The length limit comes before std::stoi so that it cannot throw for an overflowing number:
    // "1000" is refused here, and the largest value that gets through is 999. Signs, blanks and
    // decimal points fail the digit test. Leading zeros are accepted within three characters, so
    // "005" is 5.
    if (strText.empty() || strText.size() > 3 ||
        strText.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int nValue = std::stoi(strText);
    if (nValue < nLow || nValue > nHigh) {
        return std::nullopt;
    }
    return nValue;
}

// The options that take a value, for the message when the value is missing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kValueOptions{{
    {"--size", TrNoop("--size には 0 から 5 の数を指定してください。")},
    {"--naming", TrNoop("--naming には 0 から 3 の数を指定してください。")},
    {"--batch-file", TrNoop("--batch-file にﾌｧｲﾙ名を指定してください。")},
    {"--bytes", TrNoop("--bytes には 25M, 1.5G, 700000 のようなｻｲｽﾞを指定してください。")},
    {"--recovery", TrNoop("--recovery には 1 から 100 の数 (冗長度 %) を指定してください。")},
}};

// Only the last word is looked at, where an option without its value is left when the arguments
// run out: "split A B --size" gets the --size text. A last word that is not in the table gets the
// general message.
std::string MissingValueText(int argc, const char* const* argv) {
    if (argc > 1) {
        const std::string_view last = argv[argc - 1];
        for (const auto& [name, text] : kValueOptions) {
            if (last == name) {
                return Tr(text.data());  // a literal: ends in NUL
            }
        }
    }
    return Tr("引数が正しくありません。");
}

// What split's options hold after parsing, as written.
struct SplitValues {
    // Bound as strings so that CLI11 converts nothing. A value like "--size abc" then reaches
    // ReadSize and gets the message with the valid range, not the general one from RunParser.
    std::string strSize;
    std::string strNaming;
    std::string strBytes;
    std::string strBatchFile;
    std::string strRecovery;
    bool bNoHeader = false;
    bool bBatch = false;
    bool bChecksum = false;
    // Set by AddSplitOptions and owned by the CLI::App. Their count() tells an absent option from
    // one given an empty value, which the strings above cannot.
    CLI::Option* size = nullptr;
    CLI::Option* naming = nullptr;
    CLI::Option* bytes = nullptr;
    CLI::Option* batchFile = nullptr;
    CLI::Option* recovery = nullptr;
};

// A subcommand and its FILE and FOLDER (FOLDER null for verify).
struct Subcommand {
    CLI::App* app = nullptr;
    CLI::Option* file = nullptr;
    CLI::Option* folder = nullptr;
};

// The parser and everything it writes into; the options point into it, so it stays in place.
struct CommandLine {
    CommandLine() = default;
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    CLI::App app{"Morvella", "vrn-cli"};
    CommandRequest request;
    bool bYes = false;
    bool bNoClobber = false;
    SplitValues split;
    Subcommand splitCommand;
    Subcommand mergeCommand;
    Subcommand verifyCommand;
    Subcommand repairCommand;
};

// Before or after the subcommand, as the subcommands fall through to these.
void AddCommonOptions(CommandLine& line) {
    line.app.set_help_flag("-h,--help");
    line.app.set_version_flag("--version", std::string("vrn-cli ") + VRN_VERSION_TEXT);
    // Unknown words and options are collected and named below in Japanese, not by CLI11.
    line.app.allow_extras();
    line.app.add_flag("-q,--quiet", line.request.m_bQuiet);
    line.app.add_flag("-y,--yes", line.bYes);
    line.app.add_flag("-n,--no-clobber", line.bNoClobber);
}

Subcommand AddSubcommand(CommandLine& line, const std::string& strName, bool bFolder) {
    Subcommand command;
    command.app = line.app.add_subcommand(strName);
    command.app->set_help_flag("-h,--help");
    command.app->allow_extras()->fallthrough();
    // The subcommands share the same FILE and FOLDER fields of the request. That works because
    // CheckWords refuses more than one subcommand before either field is used.
    command.file = command.app->add_option("FILE", line.request.m_strFile);
    if (bFolder) {
        command.folder = command.app->add_option("FOLDER", line.request.m_strFolder);
    }
    return command;
}

void AddSplitOptions(CLI::App& split, SplitValues& values) {
    values.size = split.add_option("--size", values.strSize);
    values.naming = split.add_option("--naming", values.strNaming);
    values.bytes = split.add_option("--bytes", values.strBytes);
    split.add_flag("--no-header", values.bNoHeader);
    split.add_flag("--batch", values.bBatch);
    split.add_flag("--checksum", values.bChecksum);
    values.batchFile = split.add_option("--batch-file", values.strBatchFile);
    values.recovery = split.add_option("--recovery", values.strRecovery);
    for (CLI::Option* option :
         {values.size, values.naming, values.batchFile, values.bytes, values.recovery}) {
        // Repeating an option is allowed and the last value wins: "--size 1 --size 3" means 3.
        // Without this policy CLI11 would reject the repetition. As count() can then exceed 1, the
        // checks below test for > 0.
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
}

// Fills the pointers that Extras, CheckWords and the Read functions follow without a null check,
// so it has to run before them. AddSplitOptions needs the split subcommand to exist already.
void DefineCommandLine(CommandLine& line) {
    AddCommonOptions(line);
    line.splitCommand = AddSubcommand(line, "split", true);
    AddSplitOptions(*line.splitCommand.app, line.split);
    line.mergeCommand = AddSubcommand(line, "merge", true);
    line.verifyCommand = AddSubcommand(line, "verify", false);
    line.repairCommand = AddSubcommand(line, "repair", false);
}

// CLI11's own answers and errors, in our words.
std::optional<CommandAnswer> RunParser(CommandLine& line, int argc, const char* const* argv) {
    // CLI11 reports help and version by exceptions too, and those types derive from ParseError
    // like ArgumentMismatch. The ParseError handler must therefore stay last, or --help would end
    // as a usage error.
    try {
        line.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return Print(Tr(kUsage));
    } catch (const CLI::CallForAllHelp&) {
        return Print(Tr(kUsage));
    } catch (const CLI::CallForVersion& e) {
        // The exception's message is the version text given to set_version_flag.
        return Print(std::string(e.what()) + "\n");
    } catch (const CLI::ArgumentMismatch&) {
        return UsageError(MissingValueText(argc, argv));
    } catch (const CLI::ParseError&) {
        return UsageError(Tr("引数が正しくありません。"));
    }
    return std::nullopt;
}

// The words no option or subcommand took, at every level.
std::vector<std::string> Extras(const CommandLine& line) {
    std::vector<std::string> extras;
    // remaining() covers one level at a time, and with fallthrough a leftover word may be held by
    // the subcommand or by the main parser. Words of the main parser come first in the result,
    // which matters because CheckWords names extras.front().
    const std::array<const CLI::App*, 5> levels{&line.app, line.splitCommand.app,
                                                line.mergeCommand.app, line.verifyCommand.app,
                                                line.repairCommand.app};
    for (const CLI::App* level : levels) {
        for (const std::string& strExtra : level->remaining()) {
            if (strExtra != "--") {  // CLI11 keeps the end of the options among the extras
                extras.push_back(strExtra);
            }
        }
    }
    return extras;
}

// One subcommand, and nothing left over.
std::optional<CommandAnswer> CheckWords(const CommandLine& line,
                                        const std::vector<std::string>& extras) {
    // Options are looked for first because a mistyped one shifts the words after it. "split --sise
    // 2 A B" takes 2 and A as FILE and FOLDER and leaves over both --sise and B; naming --sise
    // points to the cause. A lone "-" counts as an ordinary word.
    for (const std::string& strExtra : extras) {
        if (strExtra.size() > 1 && strExtra.front() == '-') {
            return UsageError(Tr("不明なｵﾌﾟｼｮﾝです: ") + strExtra);
        }
    }
    const bool bSplit = line.splitCommand.app->parsed();
    const bool bMerge = line.mergeCommand.app->parsed();
    const bool bRepair = line.repairCommand.app->parsed();
    const int nCommands = (bSplit ? 1 : 0) + (bMerge ? 1 : 0) +
                          (line.verifyCommand.app->parsed() ? 1 : 0) + (bRepair ? 1 : 0);
    if (nCommands == 0) {
        // Without a subcommand the first leftover word is taken for a mistyped one: "splt A B"
        // names splt.
        if (!extras.empty()) {
            return UsageError(Tr("不明なｻﾌﾞｺﾏﾝﾄﾞです: ") + extras.front());
        }
        return UsageError(Tr("split、merge か verify を指定してください。"));
    }
    if (bSplit && bMerge) {
        return UsageError(Tr("split と merge は同時に指定できません。"));
    }
    if (bRepair && nCommands > 1) {
        return UsageError(Tr("repair は split、merge や verify と同時に指定できません。"));
    }
    // Split with merge and pairs with repair have returned by now, so verify is one of the
    // subcommands here.
    if (nCommands > 1) {
        return UsageError(Tr("verify は split や merge と同時に指定できません。"));
    }
    // Exactly one subcommand remains, so the word is surplus: "merge A B C" names C.
    if (!extras.empty()) {
        return UsageError(Tr("余分な引数です: ") + extras.front());
    }
    return std::nullopt;
}

std::optional<CommandAnswer> CheckFileAndFolder(const Subcommand& command) {
    // Positionals are filled in order, so a missing FILE means that FOLDER is missing as well and
    // the message names both.
    if (command.file->count() == 0) {
        return UsageError(Tr("FILE と FOLDER を指定してください。"));
    }
    // folder is null for verify and repair, so this function may be called for split and merge
    // alone.
    if (command.folder->count() == 0) {
        return UsageError(Tr("FOLDER を指定してください。"));
    }
    return std::nullopt;
}

// --size and --bytes into the size index and the custom size.
std::optional<CommandAnswer> ReadSize(const SplitValues& values, CommandRequest& request) {
    // Three outcomes are valid: neither option leaves index 0, --size 0 to 4 sets the index, and
    // --bytes sets index 5 together with the custom size. "--bytes 25M" alone thus gives index 5,
    // and adding --size 5 changes nothing.
    if (values.size->count() > 0) {
        const std::optional<int> nSize = NumberInRange(values.strSize, 0, kCustomSizeIndex);
        if (!nSize) {
            // The Read functions pick their message from kValueOptions by position, so its entries
            // cannot be reordered without changing these indices.
            return UsageError(kValueOptions[0].second);
        }
        request.m_nSize = *nSize;
    }
    if (values.bytes->count() > 0) {
        const std::optional<std::int64_t> nBytes = ParsePieceSize(values.strBytes);
        if (!nBytes) {
            return UsageError(kValueOptions[3].second);
        }
        // The count is tested as well because without --size the index is still 0, which would
        // look like a conflict with --bytes.
        if (values.size->count() > 0 && request.m_nSize != kCustomSizeIndex) {
            return UsageError(Tr("--bytes は --size 5 (ｻｲｽﾞ指定) のｻｲｽﾞです。--size ") +
                              values.strSize + Tr(" とは同時に指定できません。"));
        }
        request.m_nSize = kCustomSizeIndex;
        request.m_options.m_nCustomSize = *nBytes;
    } else if (request.m_nSize == kCustomSizeIndex) {
        // Index 5 stands for no size of its own, so without --bytes there is nothing to split by.
        return UsageError(Tr("--size 5 (ｻｲｽﾞ指定) には --bytes でｻｲｽﾞを指定してください。"));
    }
    return std::nullopt;
}

std::optional<CommandAnswer> ReadNaming(const SplitValues& values, CommandRequest& request) {
    if (values.naming->count() > 0) {
        const std::optional<int> nNaming = NumberInRange(values.strNaming, 0, 3);
        if (!nNaming) {
            return UsageError(kValueOptions[1].second);
        }
        request.m_options.m_nNaming = *nNaming;
    }
    return std::nullopt;
}

// --no-header, --batch, --batch-file and --checksum, once the naming is known.
std::optional<CommandAnswer> ReadOutputs(const SplitValues& values, CommandRequest& request) {
    // An empty name is refused because an empty m_strBatchName means "Merge.bat" further on, and
    // the user's "--batch-file ''" would silently turn into that.
    const bool bBatchFile = values.batchFile->count() > 0;
    if (bBatchFile && values.strBatchFile.empty()) {
        return UsageError(kValueOptions[2].second);
    }
    request.m_options.m_bHeader = values.bNoHeader ? 0 : 1;
    const bool bMakeBatch = values.bBatch || bBatchFile;
    // Asked for where it cannot be written, the batch file would be lost without a word.
    if (bMakeBatch && !MergeBatchFits(request.m_options.m_bHeader, request.m_options.m_nNaming)) {
        // ReadJob has already refused the two options together, so this names the one that was
        // typed.
        const std::string strOption = values.bBatch ? "--batch" : "--batch-file";
        // The header is blamed first: with a header and --naming 3 together, the user is told
        // about --no-header, and about the naming only once that is given.
        return UsageError(request.m_options.m_bHeader != 0
                              ? strOption + Tr(" は --no-header を付けた分割でのみ指定できます。")
                              : strOption +
                                    Tr(" は --naming 3 (変更なし) とは同時に指定できません。"));
    }
    request.m_options.m_bMakeBatch = bMakeBatch ? 1 : 0;
    request.m_options.m_bChecksum = values.bChecksum ? 1 : 0;
    request.m_strBatchName = values.strBatchFile;
    return std::nullopt;
}

// --recovery: the recovery files and their redundancy.
std::optional<CommandAnswer> ReadRecovery(const SplitValues& values, CommandRequest& request) {
    if (values.recovery->count() == 0) {
        return std::nullopt;
    }
    // Runs only when the option is present; otherwise the recovery fields keep what AppOptions
    // starts with.
    const std::optional<int> nPercent =
        NumberInRange(values.strRecovery, kMinRecoveryPercent, kMaxRecoveryPercent);
    if (!nPercent) {
        return UsageError(kValueOptions[4].second);
    }
    request.m_options.m_bRecovery = 1;
    request.m_options.m_nRecoveryPercent = *nPercent;
    return std::nullopt;
}

// A split or merge: its FILE and FOLDER, then the options in the order their errors are told.
std::variant<CommandRequest, CommandAnswer> ReadJob(CommandLine& line) {
    // ReadCommandLine has dealt with verify and repair, and CheckWords has made sure of one
    // subcommand, so whatever is not split is merge.
    const bool bSplit = line.splitCommand.app->parsed();
    if (auto problem = CheckFileAndFolder(bSplit ? line.splitCommand : line.mergeCommand)) {
        return *problem;
    }
    if (line.bYes && line.bNoClobber) {
        return UsageError(Tr("--yes と --no-clobber は同時に指定できません。"));
    }
    // Has to precede ReadOutputs, which relies on at most one of the two being given.
    if (line.split.bBatch && line.split.batchFile->count() > 0) {
        return UsageError(Tr("--batch と --batch-file は同時に指定できません。"));
    }
    CommandRequest& request = line.request;
    // ReadNaming must come before ReadOutputs, which passes m_nNaming to MergeBatchFits. The
    // readers run for merge too: no split option can have been given there, so the counts are 0,
    // the flags false, and none of them finds a problem.
    for (auto read : {ReadSize, ReadNaming, ReadOutputs, ReadRecovery}) {
        if (auto problem = read(line.split, request)) {
            return *problem;
        }
    }
    request.m_nOperation = bSplit ? 0 : 1;
    request.m_overwrite = line.bYes         ? OverwriteAnswer::Yes
                          : line.bNoClobber ? OverwriteAnswer::No
                                            : OverwriteAnswer::Ask;
    return request;
}

// What the user asked to see on standard output; a write that fails (a full medium, a reader
// gone) is an error, reported on standard error, as the usual tools do.
ExitNow WriteAnswer(const CommandAnswer& answer) {
    if (!answer.m_bStandardOutput) {
        // The result is ignored because there is no further place to report a failure.
        WriteAllTo(STDERR_FILENO, answer.m_strText);
        return ExitNow{answer.m_nStatus};
    }
    if (WriteAllTo(STDOUT_FILENO, answer.m_strText)) {
        return ExitNow{answer.m_nStatus};
    }
    // errno is read and its text copied before Tr and the next write can change either.
    const std::string why = std::strerror(errno);
    WriteAllTo(STDERR_FILENO, Tr("vrn-cli: 標準出力への書き込みに失敗しました。(") + why + ")\n");
    return ExitNow{kExitStopped};
}

}  // namespace

const char* UsageText() {
    return Tr(kUsage);
}

std::variant<CommandRequest, CommandAnswer> ReadCommandLine(int argc, const char* const* argv) {
    // The options hold pointers into this local object, so it must outlive parsing and the checks;
    // callers get a copy of the request.
    CommandLine line;
    DefineCommandLine(line);
    // Help and version return before CheckWords, so an unknown word beside --help does not become
    // an error.
    if (auto answer = RunParser(line, argc, argv)) {
        return *answer;
    }
    if (auto problem = CheckWords(line, Extras(line))) {
        return *problem;
    }
    // verify takes no options of its own, so the split readers are skipped and the size and
    // options keep their defaults.
    if (line.verifyCommand.app->parsed()) {
        if (line.verifyCommand.file->count() == 0) {
            return UsageError(Tr("FILE を指定してください。"));
        }
        line.request.m_nOperation = kOperationVerify;
        return line.request;
    }
    if (line.repairCommand.app->parsed()) {
        if (line.repairCommand.file->count() == 0) {
            return UsageError("FILE を指定してください。");
        }
        line.request.m_nOperation = kOperationRepair;
        return line.request;
    }
    return ReadJob(line);
}

std::variant<CommandRequest, ExitNow> ParseCommandLine(int argc, const char* const* argv) {
    auto read = ReadCommandLine(argc, argv);
    if (const auto* answer = std::get_if<CommandAnswer>(&read)) {
        return WriteAnswer(*answer);
    }
    // With the answer case returned above, the variant holds the request and std::get cannot
    // throw.
    return std::get<CommandRequest>(std::move(read));
}

}  // namespace vrn::cli
