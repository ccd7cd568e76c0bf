/*
 * Looks program texts up through gettext in a single domain. The folder LocaleDir picks suits
 * InitTranslation, which has to run before the first lookup; the string and placeholder forms of
 * Tr both go through the plain one.
 */
#include "platform/translation.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vrn {

namespace {

constexpr const char* kDomain = "vrn";

}  // namespace

void InitTranslation(const char* pszLocaleDir) {
    std::setlocale(LC_ALL, "");
    bindtextdomain(kDomain, pszLocaleDir);
    // Texts come back as UTF-8 whatever character set the user's locale names.
    bind_textdomain_codeset(kDomain, "UTF-8");
}

std::string LocaleDir() {
    const char* pszDir = std::getenv("VRN_LOCALEDIR");
    if (pszDir != nullptr && *pszDir != '\0') {
        return pszDir;
    }
    // A program started from its build folder (build/src/ui/vrn, build/src/cli/vrn-cli) takes
    // the catalogue built beside it; an installed one never finds such a folder.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // Three steps up: /b/src/ui/vrn gives /b, so the folder tried is /b/locale.
        const std::filesystem::path built =
            program.parent_path().parent_path().parent_path() / "locale";
        if (std::filesystem::is_directory(built / "en" / "LC_MESSAGES", error)) {
            return built.string();
        }
    }
    return VRN_INSTALLED_LOCALEDIR;
}

// Without a translation gettext returns pszSource itself, so the result may live only as long as
// the argument.
const char* Tr(const char* pszSource) {
    return dgettext(kDomain, pszSource);
}

std::string Tr(const std::string& strSource) {
    return Tr(strSource.c_str());
}

std::string Tr(const char* pszFormat, std::initializer_list<std::string_view> values) {
    const std::string_view format = Tr(pszFormat);
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const bool bPlace =
            c == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9';
        // An index of values.size() means no placeholder. With two values, %3 gives index 2, so
        // the percent sign is copied and the 3 follows as plain text. Inserted values are not
        // scanned again.
        const auto nIndex = bPlace ? static_cast<std::size_t>(format[i + 1] - '1') : values.size();
        if (nIndex < values.size()) {
            text += values.begin()[nIndex];
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace vrn
