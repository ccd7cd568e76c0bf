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

namespace vrn::cli {

namespace {

constexpr const char* kUsage =
    "使用方法:\n"
    "  vrn-cli split [--size N] [--bytes SIZE] [--naming N] [--no-header]"
    " [--batch | --batch-file NAME] FILE FOLDER\n"
    "  vrn-cli merge FILE FOLDER\n"
    "  vrn-cli verify FILE\n"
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
    "merge: 第１ファイルか結合用ﾊﾞｯﾁﾌｧｲﾙ FILE から元のファイルを FOLDER に作ります。\n"
    "  ﾁｪｯｸｻﾑﾌｧｲﾙがあれば、分割されたﾌｧｲﾙと結合したﾌｧｲﾙを照合します。\n"
    "verify: 第１ファイル、結合用ﾊﾞｯﾁﾌｧｲﾙかﾁｪｯｸｻﾑﾌｧｲﾙ FILE の隣にあるﾌｧｲﾙを照合します。\n"
    "\n"
    "  -q, --quiet        情報のﾒｯｾｰｼﾞと進行状況を表示しない (質問とｴﾗｰは表示します)\n"
    "  -y, --yes          ﾌｧｲﾙを上書きする質問にすべて はい と答える\n"
    "  -n, --no-clobber   ﾌｧｲﾙを上書きしない (上書きする質問に いいえ と答える)\n"
    "\n"
    "質問には y (はい), n (いいえ), o (OK), c (キャンセル), r (再試行) で答えます。\n"
    "空行は最初の選択肢です。ただしﾌｧｲﾙを上書きする質問では いいえ です。\n"
    "入力が終わると、処理を止める答えを選びます。\n"
    "Ctrl+C は処理中ならキャンセルの要求になります。\n"
    "終了コード: 0 完了, 1 中止または失敗 (verify: 壊れているか見つからないﾌｧｲﾙがある),"
    " 2 引数の誤り\n";

// What the user asked to see on standard output; a write that fails (a full medium, a reader
// gone) is an error, reported on standard error, as the usual tools do.
ExitNow PrintAnswer(std::string_view text) {
    if (WriteAllTo(STDOUT_FILENO, text)) {
        return ExitNow{kExitDone};
    }
    const std::string why = std::strerror(errno);
    WriteAllTo(STDERR_FILENO, "vrn-cli: 標準出力への書き込みに失敗しました。(" + why + ")\n");
    return ExitNow{kExitStopped};
}

// One line that names the problem and one that points to the help, as coreutils do.
ExitNow UsageError(std::string_view message) {
    std::string text = "vrn-cli: ";
    text += message;
    text += "\n詳しくは vrn-cli --help を参照してください。\n";
    WriteAllTo(STDERR_FILENO, text);
    return ExitNow{kExitUsage};
}

// A number of the range, written as plain decimal digits.
std::optional<int> NumberInRange(const std::string& strText, int nLow, int nHigh) {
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
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kValueOptions{{
    {"--size", "--size には 0 から 5 の数を指定してください。"},
    {"--naming", "--naming には 0 から 3 の数を指定してください。"},
    {"--batch-file", "--batch-file にﾌｧｲﾙ名を指定してください。"},
    {"--bytes", "--bytes には 25M, 1.5G, 700000 のようなｻｲｽﾞを指定してください。"},
}};

std::string MissingValueText(int argc, const char* const* argv) {
    if (argc > 1) {
        const std::string_view last = argv[argc - 1];
        for (const auto& [name, text] : kValueOptions) {
            if (last == name) {
                return std::string(text);
            }
        }
    }
    return "引数が正しくありません。";
}

}  // namespace

const char* UsageText() {
    return kUsage;
}

std::variant<JobRequest, ExitNow> ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app{"Morvella", "vrn-cli"};
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string("vrn-cli ") + VRN_VERSION_TEXT);
    // Unknown words and options are collected and named below in Japanese, not by CLI11.
    app.allow_extras();

    JobRequest job;
    bool bNoHeader = false;
    bool bBatch = false;
    bool bChecksum = false;
    bool bYes = false;
    bool bNoClobber = false;
    std::string strSize;
    std::string strNaming;
    std::string strBatchFile;
    std::string strBytes;
    // Before or after the subcommand, as the subcommands fall through to these.
    app.add_flag("-q,--quiet", job.m_bQuiet);
    app.add_flag("-y,--yes", bYes);
    app.add_flag("-n,--no-clobber", bNoClobber);

    CLI::App* split = app.add_subcommand("split");
    split->set_help_flag("-h,--help");
    split->allow_extras()->fallthrough();
    CLI::Option* sizeOption = split->add_option("--size", strSize);
    CLI::Option* namingOption = split->add_option("--naming", strNaming);
    CLI::Option* bytesOption = split->add_option("--bytes", strBytes);
    split->add_flag("--no-header", bNoHeader);
    split->add_flag("--batch", bBatch);
    split->add_flag("--checksum", bChecksum);
    CLI::Option* batchFile = split->add_option("--batch-file", strBatchFile);
    for (CLI::Option* option : {sizeOption, namingOption, batchFile, bytesOption}) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    CLI::Option* splitFile = split->add_option("FILE", job.m_strFile);
    CLI::Option* splitFolder = split->add_option("FOLDER", job.m_strFolder);

    CLI::App* merge = app.add_subcommand("merge");
    merge->set_help_flag("-h,--help");
    merge->allow_extras()->fallthrough();
    CLI::Option* mergeFile = merge->add_option("FILE", job.m_strFile);
    CLI::Option* mergeFolder = merge->add_option("FOLDER", job.m_strFolder);

    CLI::App* verify = app.add_subcommand("verify");
    verify->set_help_flag("-h,--help");
    verify->allow_extras()->fallthrough();
    CLI::Option* verifyFile = verify->add_option("FILE", job.m_strFile);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return PrintAnswer(kUsage);
    } catch (const CLI::CallForAllHelp&) {
        return PrintAnswer(kUsage);
    } catch (const CLI::CallForVersion& e) {
        return PrintAnswer(std::string(e.what()) + "\n");
    } catch (const CLI::ArgumentMismatch&) {
        return UsageError(MissingValueText(argc, argv));
    } catch (const CLI::ParseError&) {
        return UsageError("引数が正しくありません。");
    }

    std::vector<std::string> extras;
    for (const CLI::App* level : {&app, split, merge, verify}) {
        for (const std::string& strExtra : level->remaining()) {
            if (strExtra != "--") {  // CLI11 keeps the end of the options among the extras
                extras.push_back(strExtra);
            }
        }
    }
    for (const std::string& strExtra : extras) {
        if (strExtra.size() > 1 && strExtra.front() == '-') {
            return UsageError("不明なｵﾌﾟｼｮﾝです: " + strExtra);
        }
    }
    const int nCommands =
        (split->parsed() ? 1 : 0) + (merge->parsed() ? 1 : 0) + (verify->parsed() ? 1 : 0);
    if (nCommands == 0) {
        if (!extras.empty()) {
            return UsageError("不明なｻﾌﾞｺﾏﾝﾄﾞです: " + extras.front());
        }
        return UsageError("split、merge か verify を指定してください。");
    }
    if (split->parsed() && merge->parsed()) {
        return UsageError("split と merge は同時に指定できません。");
    }
    if (nCommands > 1) {
        return UsageError("verify は split や merge と同時に指定できません。");
    }
    if (!extras.empty()) {
        return UsageError("余分な引数です: " + extras.front());
    }
    if (verify->parsed()) {
        if (verifyFile->count() == 0) {
            return UsageError("FILE を指定してください。");
        }
        job.m_nOperation = kOperationVerify;
        return job;
    }
    const bool bSplit = split->parsed();
    if ((bSplit ? splitFile : mergeFile)->count() == 0) {
        return UsageError("FILE と FOLDER を指定してください。");
    }
    if ((bSplit ? splitFolder : mergeFolder)->count() == 0) {
        return UsageError("FOLDER を指定してください。");
    }
    if (bYes && bNoClobber) {
        return UsageError("--yes と --no-clobber は同時に指定できません。");
    }
    if (bBatch && batchFile->count() > 0) {
        return UsageError("--batch と --batch-file は同時に指定できません。");
    }
    if (sizeOption->count() > 0) {
        const std::optional<int> nSize = NumberInRange(strSize, 0, kCustomSizeIndex);
        if (!nSize) {
            return UsageError(std::string(kValueOptions[0].second));
        }
        job.m_nSize = *nSize;
    }
    if (bytesOption->count() > 0) {
        const std::optional<std::int64_t> nBytes = ParsePieceSize(strBytes);
        if (!nBytes) {
            return UsageError(std::string(kValueOptions[3].second));
        }
        if (sizeOption->count() > 0 && job.m_nSize != kCustomSizeIndex) {
            return UsageError("--bytes は --size 5 (ｻｲｽﾞ指定) のｻｲｽﾞです。--size " + strSize +
                              " とは同時に指定できません。");
        }
        job.m_nSize = kCustomSizeIndex;
        job.m_options.m_nCustomSize = *nBytes;
    } else if (job.m_nSize == kCustomSizeIndex) {
        return UsageError("--size 5 (ｻｲｽﾞ指定) には --bytes でｻｲｽﾞを指定してください。");
    }
    if (namingOption->count() > 0) {
        const std::optional<int> nNaming = NumberInRange(strNaming, 0, 3);
        if (!nNaming) {
            return UsageError(std::string(kValueOptions[1].second));
        }
        job.m_options.m_nNaming = *nNaming;
    }
    if (batchFile->count() > 0 && strBatchFile.empty()) {
        return UsageError(std::string(kValueOptions[2].second));
    }

    job.m_nOperation = bSplit ? 0 : 1;
    job.m_options.m_bHeader = bNoHeader ? 0 : 1;
    const bool bMakeBatch = bBatch || batchFile->count() > 0;
    // Asked for where it cannot be written, the batch file would be lost without a word.
    if (bMakeBatch && !MergeBatchFits(job.m_options.m_bHeader, job.m_options.m_nNaming)) {
        const std::string strOption = bBatch ? "--batch" : "--batch-file";
        return UsageError(job.m_options.m_bHeader != 0
                              ? strOption + " は --no-header を付けた分割でのみ指定できます。"
                              : strOption + " は --naming 3 (変更なし) とは同時に指定できません。");
    }
    job.m_options.m_bMakeBatch = bMakeBatch ? 1 : 0;
    job.m_options.m_bChecksum = bChecksum ? 1 : 0;
    job.m_strBatchName = strBatchFile;
    job.m_overwrite = bYes         ? OverwriteAnswer::Yes
                      : bNoClobber ? OverwriteAnswer::No
                                   : OverwriteAnswer::Ask;
    return job;
}

}  // namespace vrn::cli
