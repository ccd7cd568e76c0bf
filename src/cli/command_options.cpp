#include "cli/command_options.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vrn::cli {

namespace {

constexpr const char* kUsage =
    "使用方法:\n"
    "  vrn-cli split [--size N] [--naming N] [--no-header] [--batch | --batch-file NAME]"
    " FILE FOLDER\n"
    "  vrn-cli merge FILE FOLDER\n"
    "  vrn-cli --help | --version\n"
    "\n"
    "split: FILE を分割して FOLDER に置きます。\n"
    "  --size N           分割サイズ: 0 自動 (既定), 1 1.44MB ﾌﾛｯﾋﾟｰ, 2 1.2MB ﾌﾛｯﾋﾟｰ,\n"
    "                     3 720KB ﾌﾛｯﾋﾟｰ, 4 3MB(Nifty ﾊﾞｲﾅﾘﾒｰﾙ)\n"
    "  --naming N         分割時のﾌｧｲﾙ名: 0 ﾌｧｲﾙ名+連番.VRN (既定), 1 ﾌｧｲﾙ名+連番.拡張子,\n"
    "                     2 ﾌｧｲﾙ名.連番, 3 変更なし\n"
    "  --no-header        分割時ﾌｧｲﾙ情報ﾍｯﾀﾞを付けない\n"
    "  --batch            結合用ﾊﾞｯﾁﾌｧｲﾙ Merge.bat を FOLDER に作る\n"
    "  --batch-file NAME  結合用ﾊﾞｯﾁﾌｧｲﾙを NAME で作る (拡張子がなければ .bat)\n"
    "                     ﾊﾞｯﾁﾌｧｲﾙが結合できるのは --no-header で分割したﾌｧｲﾙだけです。\n"
    "merge: 第１ファイルか結合用ﾊﾞｯﾁﾌｧｲﾙ FILE から元のファイルを FOLDER に作ります。\n"
    "\n"
    "質問には y (はい), n (いいえ), o (OK), c (キャンセル), r (再試行) で答えます。\n"
    "空行は最初の選択肢です。入力が終わると、処理を止める答えを選びます。\n"
    "Ctrl+C は処理中ならキャンセルの要求になります。\n"
    "終了コード: 0 完了, 1 中止または失敗, 2 引数の誤り\n";

// FALSE when a write failed; errno tells why.
bool WriteText(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// What the user asked to see on standard output; a write that fails (a full medium, a reader
// gone) is an error, reported on standard error, as the usual tools do.
ExitNow PrintAnswer(std::string_view text) {
    if (WriteText(STDOUT_FILENO, text)) {
        return ExitNow{kExitDone};
    }
    const std::string why = std::strerror(errno);
    WriteText(STDERR_FILENO, "vrn-cli: 標準出力への書き込みに失敗しました。(" + why + ")\n");
    return ExitNow{kExitStopped};
}

ExitNow UsageError(std::string_view message) {
    std::string text = "vrn-cli: ";
    text += message;
    text += "\n\n";
    text += kUsage;
    WriteText(STDERR_FILENO, text);
    return ExitNow{kExitUsage};
}

}  // namespace

const char* UsageText() {
    return kUsage;
}

std::variant<JobRequest, ExitNow> ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app{"Morvella", "vrn-cli"};
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string("vrn-cli ") + VRN_VERSION_TEXT);
    app.require_subcommand(1);

    JobRequest job;
    bool bNoHeader = false;
    bool bBatch = false;
    std::string strBatchFile;

    CLI::App* split = app.add_subcommand("split");
    split->set_help_flag("-h,--help");
    split->add_option("--size", job.m_nSize)->check(CLI::Range(0, 4));
    split->add_option("--naming", job.m_options.m_nNaming)->check(CLI::Range(0, 3));
    split->add_flag("--no-header", bNoHeader);
    CLI::Option* batchFlag = split->add_flag("--batch", bBatch);
    CLI::Option* batchFile = split->add_option("--batch-file", strBatchFile);
    batchFlag->excludes(batchFile);
    split->add_option("FILE", job.m_strFile)->required();
    split->add_option("FOLDER", job.m_strFolder)->required();

    CLI::App* merge = app.add_subcommand("merge");
    merge->set_help_flag("-h,--help");
    merge->add_option("FILE", job.m_strFile)->required();
    merge->add_option("FOLDER", job.m_strFolder)->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return PrintAnswer(kUsage);
    } catch (const CLI::CallForAllHelp&) {
        return PrintAnswer(kUsage);
    } catch (const CLI::CallForVersion& e) {
        return PrintAnswer(std::string(e.what()) + "\n");
    } catch (const CLI::ParseError& e) {
        return UsageError(std::string("引数が正しくありません。(") + e.what() + ")");
    }

    job.m_nOperation = merge->parsed() ? 1 : 0;
    job.m_options.m_bHeader = bNoHeader ? 0 : 1;
    const bool bMakeBatch = bBatch || batchFile->count() > 0;
    job.m_options.m_bMakeBatch = bMakeBatch ? 1 : 0;
    job.m_strBatchName = strBatchFile;
    if (batchFile->count() > 0 && strBatchFile.empty()) {
        return UsageError("--batch-file にﾌｧｲﾙ名を指定してください。");
    }
    return job;
}

}  // namespace vrn::cli
