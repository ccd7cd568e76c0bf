// vrn-cli in the user's language: English under en_*, the Japanese source texts byte for byte
// under C and ja_*, and under every locale the same pieces, lists, batch files and statuses.

#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cli_files.h"
#include "cli_process.h"
#include "support/temp_dir.h"

namespace vrn::test {
namespace {

// What a run shows and leaves: both outputs with the run's folder written as DIR, the status
// and every file made.
struct Outcome {
    int m_nExit = -1;
    std::string m_strOut;
    std::string m_strErr;
    std::map<std::string, std::string> m_files;
};

struct Scenario {
    const char* m_pszName;
    std::function<void(const TempDir&)> m_prepare;
    std::vector<std::string> m_args;
    std::string m_strInput;
    // A text the English run shows.
    std::string m_strEnglish;
};

std::string Replaced(std::string text, const std::string& strFrom, const std::string& strTo) {
    for (auto n = text.find(strFrom); n != std::string::npos; n = text.find(strFrom, n)) {
        text.replace(n, strFrom.size(), strTo);
        n += strTo.size();
    }
    return text;
}

CliOptions InFolder(const TempDir& dir, std::vector<std::string> environment = {}) {
    CliOptions options;
    options.m_strWorkDir = dir.Path();
    options.m_environment = std::move(environment);
    return options;
}

CliOptions WithEnvironment(std::vector<std::string> environment) {
    CliOptions options;
    options.m_environment = std::move(environment);
    return options;
}

void MakeSplit(const TempDir& dir) {
    MakeSource(dir / "src.bin", 3000);
    MakeDir(dir / "out");
    ASSERT_EQ(RunCli({"split", "--bytes", "1K", "--checksum", "src.bin", "out"}, {}, InFolder(dir))
                  .m_nExit,
              0);
}

void MakeSourceAndFolder(const TempDir& dir) {
    MakeSource(dir / "src.bin", 3000);
    MakeDir(dir / "out");
}

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios{
        {"Help", {}, {"--help"}, {}, "Usage:\n  vrn-cli split"},
        {"UsageError", {}, {"split"}, {}, "vrn-cli: Give FILE and FOLDER.\n"},
        {"UnknownOption", {}, {"--frob", "split", "a", "b"}, {}, "Unknown option: --frob"},
        // A decimal point in the size, read the same under a decimal comma.
        {"Split",
         MakeSourceAndFolder,
         {"split", "--bytes", "1.5K", "--checksum", "src.bin", "out"},
         {},
         "Information: The file has been split.\n"},
        {"SplitPlainWithBatchFile",
         MakeSourceAndFolder,
         {"split", "--bytes", "1000", "--no-header", "--naming", "1", "--batch", "src.bin", "out"},
         {},
         "Information: The file has been split.\n"},
        {"SplitOfAMissingFile",
         [](const TempDir& dir) { MakeDir(dir / "out"); },
         {"split", "nothere.bin", "out"},
         {},
         "Error: Reading the file information failed."},
        {"SplitIntoAMissingFolder",
         MakeSourceAndFolder,
         {"split", "src.bin", "nowhere"},
         {},
         "Error: The destination folder\nnowhere\nwas not found.\nCheck the destination.\n"
         "nowhere: No such file or directory\n"
         "r = Retry / c = Cancel (Enter: Retry) > Cancel (end of input)\n"
         "Confirm: Do you want to stop?\n"},
        {"SplitOverAPiece",
         MakeSplit,
         {"split", "--bytes", "1K", "src.bin", "out"},
         "n\n",
         "Confirm: A file of the same name\nout/src001.VRN\nalready exists. Do you want to "
         "overwrite it?\ny = Yes / n = No (Enter: No) > "},
        {"Merge",
         MakeSplit,
         {"merge", "out/src001.VRN", "."},
         "y\n",
         "Information: The file has been merged.\n"},
        {"MergeOfAMissingPiece",
         {},
         {"merge", "nothere.VRN", "."},
         {},
         "Error: Reading the header failed. Check the following:"},
        {"Verify", MakeSplit, {"verify", "out/src.bin.sha256"}, {}, "src001.VRN: OK\n"},
        {"VerifyOfADamagedSet",
         [](const TempDir& dir) {
             MakeSplit(dir);
             WriteFileBytes(dir / "out/src002.VRN", "x");
         },
         {"verify", "out/src.bin.sha256"},
         {},
         "src002.VRN: damaged\n"},
        {"VerifyOfAMissingList",
         {},
         {"verify", "out/src.sha256"},
         {},
         "vrn-cli: The checksum file out/src.sha256 was not found."},
    };
    return scenarios;
}

// The locale's variables as a user sets them: only LANG, the catalogue of this build.
std::vector<std::string> LocaleEnvironment(const std::string& strLang) {
    return {"LC_ALL",
            "LC_MESSAGES",
            "LC_CTYPE",
            "LC_NUMERIC",
            "LANGUAGE",
            "LANG=" + strLang,
            "VRN_LOCALEDIR=" VRN_BUILD_LOCALEDIR};
}

// Today's program: the C locale and no catalogue at all.
const std::vector<std::string> kWithoutCatalogue{"LANG", "LANGUAGE", "LC_MESSAGES", "LC_ALL=C",
                                                 "VRN_LOCALEDIR=/nonexistent"};

// A file as the comparison sees it: whole, but a piece with a header or a checksum list by size
// alone and a batch file without its creation time line, since those hold the source's change
// and access times, which differ from run to run.
std::string Comparable(std::string strBytes) {
    if (strBytes.starts_with("@echo off\r\n")) {
        std::size_t nLine = 0;
        for (int i = 0; i < 6 && nLine != std::string::npos; ++i) {
            nLine = strBytes.find("\r\n", nLine);
            nLine = nLine == std::string::npos ? nLine : nLine + 2;
        }
        if (nLine != std::string::npos) {
            strBytes.erase(nLine, strBytes.find("\r\n", nLine) - nLine);
        }
        return strBytes;
    }
    if (strBytes.starts_with("<VrN>") || strBytes.find(".VRN\n") != std::string::npos) {
        return "size " + std::to_string(strBytes.size());
    }
    return strBytes;
}

Outcome RunScenario(const Scenario& scenario, const std::vector<std::string>& environment) {
    TempDir dir;
    if (scenario.m_prepare) {
        scenario.m_prepare(dir);
    }
    const CliResult result =
        RunCli(scenario.m_args, scenario.m_strInput, InFolder(dir, environment));
    Outcome outcome{result.m_nExit,
                    Replaced(result.m_strOut, dir.Path(), "DIR"),
                    Replaced(result.m_strErr, dir.Path(), "DIR"),
                    {}};
    if (Exists(dir / "out")) {
        for (const auto& [name, bytes] : FolderContents(dir / "out")) {
            outcome.m_files[name] = Comparable(bytes);
        }
    }
    if (Exists(dir / "src.bin")) {
        outcome.m_files["src.bin"] = ReadFileBytes(dir / "src.bin");
    }
    return outcome;
}

bool LocaleExists(const std::string& strName) {
    if (strName == "C") {
        return true;
    }
    locale_t locale = ::newlocale(LC_ALL_MASK, strName.c_str(), nullptr);
    if (locale == nullptr) {
        return false;
    }
    ::freelocale(locale);
    return true;
}

bool IsAscii(const std::string& strText) {
    return std::all_of(strText.begin(), strText.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

using LocaleCase = std::tuple<std::string, std::size_t>;

class CliLanguage : public testing::TestWithParam<LocaleCase> {
  protected:
    void SetUp() override {
        if (!LocaleExists(Lang())) {
            GTEST_SKIP() << "the locale " << Lang()
                         << " is not installed (tools/deps.sh test makes it as root)";
        }
    }
    const std::string& Lang() const { return std::get<0>(GetParam()); }
    const Scenario& TheScenario() const { return Scenarios()[std::get<1>(GetParam())]; }
};

class CliWithoutCatalogue : public CliLanguage {};

// The system's own reasons (after an error about a file) follow the locale, as they should: in
// today's text they are put in the words of the locale, the rest stays byte for byte.
std::string WithReasonsOf(std::string text, const std::string& strLang) {
    const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t there = ::newlocale(LC_ALL_MASK, strLang.c_str(), nullptr);
    if (c != nullptr && there != nullptr) {
        for (const int nErrno : {ENOENT, ENOTDIR, EISDIR, EACCES}) {
            const std::string strC = ::strerror_l(nErrno, c);
            const std::string strThere = ::strerror_l(nErrno, there);
            for (std::size_t nAt = text.find(strC); nAt != std::string::npos;
                 nAt = text.find(strC, nAt + strThere.size())) {
                text.replace(nAt, strC.size(), strThere);
            }
        }
    }
    if (there != nullptr) {
        ::freelocale(there);
    }
    if (c != nullptr) {
        ::freelocale(c);
    }
    return text;
}
class CliEnglish : public CliLanguage {};

// No catalogue for the language: every byte shown and written is today's.
TEST_P(CliWithoutCatalogue, ShowsTheJapaneseAndWritesTheSameFiles) {
    const Outcome today = RunScenario(TheScenario(), kWithoutCatalogue);
    const Outcome outcome = RunScenario(TheScenario(), LocaleEnvironment(Lang()));
    EXPECT_EQ(outcome.m_nExit, today.m_nExit);
    EXPECT_EQ(outcome.m_strOut, today.m_strOut);
    EXPECT_EQ(outcome.m_strErr, WithReasonsOf(today.m_strErr, Lang()));
    EXPECT_EQ(outcome.m_files, today.m_files);
}

// English: every text is translated (nothing outside ASCII is left), the status and the files
// are today's.
TEST_P(CliEnglish, ShowsEnglishAndWritesTheSameFiles) {
    const Outcome today = RunScenario(TheScenario(), kWithoutCatalogue);
    const Outcome outcome = RunScenario(TheScenario(), LocaleEnvironment(Lang()));
    EXPECT_EQ(outcome.m_nExit, today.m_nExit);
    EXPECT_EQ(outcome.m_files, today.m_files);
    const std::string shown = outcome.m_strOut + outcome.m_strErr;
    EXPECT_TRUE(IsAscii(shown)) << shown;
    EXPECT_NE(shown.find(TheScenario().m_strEnglish), std::string::npos) << shown;
}

std::vector<std::size_t> ScenarioIndexes() {
    std::vector<std::size_t> indexes(Scenarios().size());
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        indexes[i] = i;
    }
    return indexes;
}

std::string CaseName(const testing::TestParamInfo<LocaleCase>& param) {
    std::string name = std::get<0>(param.param);
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name + "_" + Scenarios()[std::get<1>(param.param)].m_pszName;
}

INSTANTIATE_TEST_SUITE_P(Locales, CliEnglish,
                         testing::Combine(testing::Values("en_US.UTF-8", "en_GB.UTF-8"),
                                          testing::ValuesIn(ScenarioIndexes())),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(Locales, CliWithoutCatalogue,
                         testing::Combine(testing::Values("C", "C.UTF-8", "ja_JP.UTF-8",
                                                          "tr_TR.UTF-8", "de_DE.UTF-8"),
                                          testing::ValuesIn(ScenarioIndexes())),
                         CaseName);

// LANGUAGE chooses English under any locale but C; a language without a catalogue falls back to
// the Japanese source texts.
TEST(CliLanguageChoice, LanguageVariableAndFallBack) {
    if (!LocaleExists("de_DE.UTF-8")) {
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    }
    std::vector<std::string> env = LocaleEnvironment("de_DE.UTF-8");
    env[4] = "LANGUAGE=fr:en";
    EXPECT_TRUE(RunCli({"--help"}, {}, WithEnvironment(env)).m_strOut.starts_with("Usage:\n"));
    env[4] = "LANGUAGE=fr";
    EXPECT_TRUE(RunCli({"--help"}, {}, WithEnvironment(env)).m_strOut.starts_with("使用方法:\n"));
    env = LocaleEnvironment("C");
    env[4] = "LANGUAGE=en";
    EXPECT_TRUE(RunCli({"--help"}, {}, WithEnvironment(env)).m_strOut.starts_with("使用方法:\n"));
}

}  // namespace
}  // namespace vrn::test
