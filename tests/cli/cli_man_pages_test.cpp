// The man pages of vrn-cli name the same long options and subcommands as its --help.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "cli/command_options.h"
#include "support/temp_dir.h"

namespace vrn::cli {
namespace {

// Every "--word" of a text; in a man page source a hyphen is written "\-".
std::set<std::string> LongOptions(std::string text) {
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
        options.insert(it->str());
    }
    return options;
}

// The subcommands of the synopsis lines ("vrn-cli ... split ...", ".B split").
std::set<std::string> Subcommands(const std::string& text) {
    std::set<std::string> found;
    for (const char* pszCommand : {"split", "merge", "verify", "repair"}) {
        const std::regex use(std::string("(vrn-cli [^\\n]*|\\.B )") + pszCommand + "\\b");
        if (std::regex_search(text, use)) {
            found.insert(pszCommand);
        }
    }
    return found;
}

class ManPage : public testing::TestWithParam<const char*> {};

TEST_P(ManPage, NamesTheOptionsOfTheHelpAndNoOthers) {
    const std::string strPage = test::ReadFileBytes(std::string(VRN_SOURCE_DIR) + "/" + GetParam());
    const std::set<std::string> help = LongOptions(UsageText());
    EXPECT_TRUE(help.contains("--checksum"));
    EXPECT_EQ(LongOptions(strPage), help);
    EXPECT_EQ(Subcommands(strPage), Subcommands(UsageText()));
    EXPECT_EQ(Subcommands(UsageText()).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Languages, ManPage, testing::Values("man/vrn-cli.1", "man/ja/vrn-cli.1"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.index == 0 ? "English" : "Japanese");
                         });

}  // namespace
}  // namespace vrn::cli
