#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vrn {

// Shift_JIS (code page 932), the encoding of piece headers and merge batch files. Inside the
// program every text is UTF-8. Both directions answer nullopt when a character or byte cannot
// be converted, never a substitute.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);

inline bool CanEncodeCp932(std::string_view utf8) {
    return Utf8ToCp932(utf8).has_value();
}

}  // namespace vrn
