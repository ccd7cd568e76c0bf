#pragma once

#include <QString>
#include <string_view>

namespace vrn::ui {

// Our texts are UTF-8 throughout; Qt's casts from char are switched off, so this is the way in.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vrn::ui
