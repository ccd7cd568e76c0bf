#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/translation.h"

namespace vrn::ui {

// Our texts are UTF-8 throughout; Qt's casts from char are switched off, so this is the way in.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A source text in the user's language. The empty text stays empty: gettext would answer it
// with the catalogue's header.
inline QString TrText(std::string_view source) {
    if (source.empty()) {
        return {};
    }
    return ToQString(Tr(std::string(source)));
}

}  // namespace vrn::ui
