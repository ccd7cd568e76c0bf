#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace vrn {

namespace {

std::optional<std::string> Convert(const char* pszTo, const char* pszFrom, std::string_view in) {
    iconv_t cd = ::iconv_open(pszTo, pszFrom);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    struct Closer {
        iconv_t cd;
        ~Closer() { ::iconv_close(cd); }
    } closer{cd};

    std::string out;
    std::vector<char> chunk(in.size() * 2 + 16);
    char* pIn = const_cast<char*>(in.data());
    size_t nIn = in.size();
    while (true) {
        char* pOut = chunk.data();
        size_t nOut = chunk.size();
        const size_t r = ::iconv(cd, nIn > 0 ? &pIn : nullptr, &nIn, &pOut, &nOut);
        out.append(chunk.data(), chunk.size() - nOut);
        if (r != static_cast<size_t>(-1)) {
            if (nIn == 0) {
                break;  // the final flush ran too
            }
            continue;
        }
        if (errno != E2BIG) {
            return std::nullopt;  // EILSEQ or EINVAL: not convertible or cut short
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
    std::optional<std::string> cp932 = Convert("CP932", "UTF-8", utf8);
    // The converter also maps some characters one way only (the yen sign to a backslash, the
    // wave dash to the full-width tilde); such a name would come back as another name.
    if (cp932 && Convert("UTF-8", "CP932", *cp932) != utf8) {
        return std::nullopt;
    }
    return cp932;
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
    return Convert("UTF-8", "CP932", cp932);
}

}  // namespace vrn
