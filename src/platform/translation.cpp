#include "platform/translation.h"

#include <libintl.h>

#include <clocale>

namespace vrn {

namespace {

constexpr const char* kDomain = "vrn";

}  // namespace

void InitTranslation(const char* pszLocaleDir) {
    std::setlocale(LC_ALL, "");
    bindtextdomain(kDomain, pszLocaleDir);
    bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Tr(const char* pszSource) {
    return dgettext(kDomain, pszSource);
}

std::string Tr(const std::string& strSource) {
    return Tr(strSource.c_str());
}

}  // namespace vrn
