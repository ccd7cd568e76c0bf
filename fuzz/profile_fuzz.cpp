// The profile is a text file the user may edit by hand: reading it and writing a key into it
// must never crash, and a written key must read back while the other keys stay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/leading_number.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    std::string value;
    const bool bHadOther = vrn::FindProfileValue(text, "Option", "Header", value);
    const std::string other = value;
    vrn::FindProfileValue(text, "File History", "Hist0", value);
    vrn::LeadingNumber(text);

    const std::string written = vrn::SetProfileValue(text, "Option", "File", "3");
    std::string back;
    if (!vrn::FindProfileValue(written, "Option", "File", back) || back != "3") {
        std::abort();
    }
    std::string otherBack;
    if (bHadOther &&
        (!vrn::FindProfileValue(written, "Option", "Header", otherBack) || otherBack != other)) {
        std::abort();
    }
    return 0;
}
