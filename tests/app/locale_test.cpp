// The catalogue in the test's own process, and what must not change with the locale: the
// profile's case folding and numbers, size parsing and formatting, the CP932 conversion. The
// system's own error texts do follow it.

#include <gtest/gtest.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/piece_size.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "platform/translation.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

// Takes the locale as a user's environment gives it, with this build's catalogue; false when
// the locale is not installed.
bool TakeLocale(const char* pszLang) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LANGUAGE");
    ::setenv("LANG", pszLang, 1);
    InitTranslation(VRN_BUILD_LOCALEDIR);
    const char* pszTaken = std::setlocale(LC_MESSAGES, nullptr);
    return pszTaken != nullptr && std::string(pszTaken) == pszLang;
}

#define TAKE_LOCALE_OR_SKIP(lang)                                                  \
    if (!TakeLocale(lang)) {                                                       \
        GTEST_SKIP() << "the locale " << (lang)                                    \
                     << " is not installed (tools/deps.sh test makes it as root)"; \
    }

TEST(Translation, EnglishTextsAndValuesInTheirPlaces) {
    TAKE_LOCALE_OR_SKIP("en_US.UTF-8");
    EXPECT_STREQ(Tr("ｴﾗｰ"), "Error");
    EXPECT_STREQ(Tr("情報"), "Information");
    EXPECT_STREQ(Tr("確認"), "Confirm");
    EXPECT_EQ(CustomSizeEntryText(25 * 1024 * 1024), "Custom size (25MB)");
    EXPECT_EQ(CustomSizeEntryText(0), "Custom size");
    EXPECT_EQ(
        Tr("%1のフォルダ\n%2\nが見つかりません。\n%1を確認して下さい。", {"destination", "/x%2"}),
        "The destination folder\n/x%2\nwas not found.\nCheck the destination.");
    // A text the catalogue does not hold is shown as it is.
    EXPECT_STREQ(Tr("カタログにない文"), "カタログにない文");
}

class JapaneseUnderLocale : public testing::TestWithParam<const char*> {};

TEST_P(JapaneseUnderLocale, SourceTextsByteForByte) {
    TAKE_LOCALE_OR_SKIP(GetParam());
    EXPECT_STREQ(Tr("ｴﾗｰ"), "ｴﾗｰ");
    EXPECT_EQ(CustomSizeEntryText(25 * 1024 * 1024), "ｻｲｽﾞ指定 (25MB)");
    EXPECT_EQ(Tr("%1のフォルダ\n%2\nが見つかりません。\n%1を確認して下さい。", {"分割先", "out"}),
              "分割先のフォルダ\nout\nが見つかりません。\n分割先を確認して下さい。");
}

INSTANTIATE_TEST_SUITE_P(Locales, JapaneseUnderLocale,
                         testing::Values("C", "ja_JP.UTF-8", "tr_TR.UTF-8", "de_DE.UTF-8"));

TEST(Translation, SystemErrorTextsFollowTheLocale) {
    TAKE_LOCALE_OR_SKIP("ja_JP.UTF-8");
    const std::string text = std::strerror(ENOENT);
    if (text == "No such file or directory") {
        GTEST_SKIP() << "the C library's Japanese messages are not installed";
    }
    EXPECT_EQ(text, "そのようなファイルやディレクトリはありません");
}

// Under a dotless-i and a decimal-comma locale: the same keys, numbers, sizes and bytes as in C.
class LocaleIndependence : public testing::TestWithParam<const char*> {};

TEST_P(LocaleIndependence, ProfileSizesAndCp932AreTheSameAsInC) {
    TAKE_LOCALE_OR_SKIP(GetParam());
    test::TempDir dir;
    test::WriteFileBytes(dir / "vrn.ini", "[SETTINGS]\nINFOHEADER=1\nCUSTOMSIZE=1457664\n");
    const Profile profile(dir / "vrn.ini");
    // Keys are found whatever their case: "i" and "I" fold as in ASCII.
    EXPECT_EQ(profile.GetInt("settings", "infoheader", 7), 1);
    EXPECT_EQ(profile.GetInt("Settings", "CustomSize", 0), 1457664);
    ASSERT_TRUE(profile.WriteInt("Settings", "Index", 1234567));
    EXPECT_NE(test::ReadFileBytes(dir / "vrn.ini").find("Index=1234567\n"), std::string::npos);

    EXPECT_EQ(ParsePieceSize("1.5G"), std::int64_t{3} << 29);
    EXPECT_EQ(ParsePieceSize("1,5G"), std::nullopt);
    EXPECT_EQ(ParsePieceSize("25m"), std::int64_t{25} << 20);
    EXPECT_EQ(PieceSizeText(std::int64_t{25} << 20), "25M");
    EXPECT_EQ(PieceSizeLabel(1000001), "1000001ﾊﾞｲﾄ");

    EXPECT_EQ(Utf8ToCp932("分割ﾌｧｲﾙİı"), std::nullopt);
    EXPECT_EQ(Utf8ToCp932("分割ﾌｧｲﾙI"), std::string("\x95\xaa\x8a\x84\xcc\xa7\xb2\xd9I"));
    EXPECT_EQ(Cp932ToUtf8("\x95\xaa\x8a\x84\xcc\xa7\xb2\xd9I"), std::string("分割ﾌｧｲﾙI"));
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleIndependence,
                         testing::Values("C", "tr_TR.UTF-8", "de_DE.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             std::erase_if(name, [](char c) { return c == '.' || c == '-'; });
                             return name;
                         });

}  // namespace
}  // namespace vrn
