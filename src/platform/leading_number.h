#pragma once

#include <string_view>

namespace vrn {

// The number at the start of a text as atoi reads it: leading blanks, an optional sign, decimal
// digits up to the first other character, 0 when there are none. Values beyond int saturate, so
// a long run of digits never wraps around into a valid value.
int LeadingNumber(std::string_view text);

// The same as atoll reads it, saturating beyond long long.
long long LeadingNumber64(std::string_view text);

}  // namespace vrn
