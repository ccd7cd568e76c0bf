#pragma once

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

// The text for the user's language; the source text when the catalogue has none.
const char* Tr(const char* pszSource);
std::string Tr(const std::string& strSource);

}  // namespace vrn
