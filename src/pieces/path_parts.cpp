/*
 * Works on the text of a path or number alone, without looking at the disk: it cuts a path at its
 * last slash and its name at its last dot, joins a folder to a name, and pads numbers.
 */
#include "pieces/path_parts.h"

namespace vrn {

std::string ExtractPathPart(std::string_view path, unsigned nParts) {
    const auto nSlash = path.rfind('/');
    const std::string_view dir =
        nSlash == std::string_view::npos ? std::string_view{} : path.substr(0, nSlash + 1);
    const std::string_view name = path.substr(dir.size());
    // Searched in the name only, so a dot in a folder does not count: "/a.b/c" has no extension,
    // and "x.tar.gz" gives ".gz".
    const auto nDot = name.rfind('.');
    const std::string_view fname = nDot == std::string_view::npos ? name : name.substr(0, nDot);
    const std::string_view ext =
        nDot == std::string_view::npos ? std::string_view{} : name.substr(nDot);

    std::string result;
    if ((nParts & PART_DIR) && !dir.empty()) {
        result += dir;
    }
    if (nParts & PART_FNAME) {
        result += fname;
    }
    if ((nParts & PART_EXT) && !ext.empty()) {
        result += ext;
    }
    return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string result(folder);
    if (!result.empty() && result.back() != '/') {
        result += '/';
    }
    result += name;
    return result;
}

std::string PadNumber(long long nValue, int nWidth, char cFill) {
    std::string text = std::to_string(nValue);
    // 7 at width 3 becomes "007", while 1000 stays whole.
    if (nWidth > 0 && text.size() < static_cast<std::size_t>(nWidth)) {
        text.insert(0, static_cast<std::size_t>(nWidth) - text.size(), cFill);
    }
    return text;
}

}  // namespace vrn
