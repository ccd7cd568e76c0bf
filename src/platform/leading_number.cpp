/*
 * Parses a decimal number by hand within the bounds of the view, so no terminating null is needed;
 * the int version narrows the 64-bit result.
 */
#include "platform/leading_number.h"

#include <climits>

namespace vrn {

long long LeadingNumber64(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        bNegative = text[i] == '-';
        ++i;
    }
    long long nValue = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int nDigit = text[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // further 7 still fits, while an 8 saturates; after a minus sign that gives LLONG_MIN, the
        // exact value.
        if (nValue > (LLONG_MAX - nDigit) / 10) {
            return bNegative ? LLONG_MIN : LLONG_MAX;
        }
        nValue = nValue * 10 + nDigit;
    }
    return bNegative ? -nValue : nValue;
}

int LeadingNumber(std::string_view text) {
    // As the 64-bit reading, held to the range of an int.
    const long long nValue = LeadingNumber64(text);
    return static_cast<int>(nValue > INT_MAX ? INT_MAX : nValue < INT_MIN ? INT_MIN : nValue);
}

}  // namespace vrn
