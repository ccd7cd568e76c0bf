#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vrn {

// The message catalogue. Every text a person reads goes through Tr: its Japanese source text is
// the message id, so where no catalogue applies (the C and POSIX locales, ja_*) the text shown is
// the source text byte for byte. Formats (the piece header, the batch file, the checksum list,
// the profile) never go through it.

// Binds the program's catalogue to the folder that holds <lang>/LC_MESSAGES/vrn.mo and takes the
// user's locale (setlocale(LC_ALL, "")) for the messages and the system's own texts. Called once
// at start-up, before any text is looked up.
void InitTranslation(const char* pszLocaleDir);

// The folder of the installed catalogues, or the one VRN_LOCALEDIR names (for the tests and CI,
// which run the programs from the build folder).
std::string LocaleDir();

// The text for the user's language; the source text when the catalogue has none.
const char* Tr(const char* pszSource);
std::string Tr(const std::string& strSource);

// The text for the user's language with %1 to %9 replaced by the values, so that a translation
// can put them where its word order needs them.
std::string Tr(const char* pszFormat, std::initializer_list<std::string_view> values);

// Marks a text defined in a table, looked up by Tr where it is shown; the catalogue's template
// finds it by this name.
constexpr const char* TrNoop(const char* pszSource) {
    return pszSource;
}

}  // namespace vrn
