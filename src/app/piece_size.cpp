#include "app/piece_size.h"
#include "platform/translation.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vrn {

namespace {

constexpr std::int64_t kKiB = 1024;
// The most digits a fraction may have: the ninth still names a byte of a gigabyte.
constexpr std::size_t kMaxFractionDigits = 9;

// The units from the largest down, as the field writes them and as the list names them.
constexpr std::array<std::pair<char, std::int64_t>, 3> kUnits{{
    {'G', kKiB* kKiB* kKiB},
    {'M', kKiB* kKiB},
    {'K', kKiB},
}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<std::int64_t> ParsePieceSize(std::string_view text) {
    text = Trimmed(text);
    std::int64_t nUnit = 1;
    if (!text.empty() && Upper(text.back()) == 'B') {
        text = Trimmed(text.substr(0, text.size() - 1));
        if (text.empty() || IsDigit(text.back())) {
            return std::nullopt;  // "B" only after a unit: "25MB", never "25B"
        }
    }
    if (!text.empty()) {
        for (const auto& [cUnit, nValue] : kUnits) {
            if (Upper(text.back()) == cUnit) {
                nUnit = nValue;
                text.remove_suffix(1);
                break;
            }
        }
    }
    text = Trimmed(text);
    // The whole part, then a fraction that a unit turns into bytes; plain bytes take none.
    std::int64_t nWhole = 0;
    std::size_t nPos = 0;
    for (; nPos < text.size() && IsDigit(text[nPos]); ++nPos) {
        nWhole = nWhole * 10 + (text[nPos] - '0');
        if (nWhole > kLargestCustomSize) {
            return std::nullopt;
        }
    }
    if (nPos == 0) {
        return std::nullopt;
    }
    std::int64_t nFraction = 0;
    std::int64_t nDenominator = 1;
    if (nPos < text.size() && text[nPos] == '.') {
        // Plain bytes take no fraction: "1.5" is no byte count, never 1.
        if (nUnit == 1) {
            return std::nullopt;
        }
        ++nPos;
        const std::size_t nFirst = nPos;
        for (; nPos < text.size() && IsDigit(text[nPos]); ++nPos) {
            // A tenth digit is less than a byte even of a gigabyte: such a text is refused
            // rather than cut, and the count below can never overflow.
            if (nPos - nFirst == kMaxFractionDigits) {
                return std::nullopt;
            }
            nFraction = nFraction * 10 + (text[nPos] - '0');
            nDenominator *= 10;
        }
        if (nPos == nFirst) {
            return std::nullopt;
        }
    }
    if (nPos != text.size()) {
        return std::nullopt;
    }
    if (nWhole > kLargestCustomSize / nUnit) {
        return std::nullopt;
    }
    // nFraction < 10^9 and nUnit <= 2^30: the product stays far below 2^63.
    const std::int64_t nBytes = nWhole * nUnit + nFraction * nUnit / nDenominator;
    if (nBytes <= 0 || nBytes > kLargestCustomSize) {
        return std::nullopt;
    }
    return nBytes;
}

const char* CustomSizeRefusal(std::int64_t nBytes, bool bHeader) {
    if (bHeader && nBytes > kLargestHeaderPiece) {
        return Tr(
            "指定サイズが大きすぎます。\nヘッダ情報を付けて分割するときは、4GB未満のサイズを指定"
            "して下さい。");
    }
    return nullptr;
}

std::string PieceSizeText(std::int64_t nBytes) {
    for (const auto& [cUnit, nValue] : kUnits) {
        if (nBytes > 0 && nBytes % nValue == 0) {
            return std::to_string(nBytes / nValue) + cUnit;
        }
    }
    return std::to_string(nBytes);
}

std::string PieceSizeLabel(std::int64_t nBytes) {
    for (const auto& [cUnit, nValue] : kUnits) {
        if (nBytes > 0 && nBytes % nValue == 0) {
            return std::to_string(nBytes / nValue) + cUnit + "B";
        }
    }
    return std::to_string(nBytes) + Tr("ﾊﾞｲﾄ");
}

std::string CustomSizeEntryText(std::int64_t nBytes) {
    if (nBytes <= 0) {
        return Tr("ｻｲｽﾞ指定");
    }
    return Tr("ｻｲｽﾞ指定 (%1)", {PieceSizeLabel(nBytes)});
}

namespace {

// The count in the largest unit it reaches (up to P, which the list alone uses), exact ("1PB")
// or rounded with "約": to a tenth below 10 ("約1.4MB"), whole below 1000 ("約684KB"), and in
// the next unit from there on, so that no count has more than three digits.
std::string RoundedSizeLabel(std::int64_t nBytes) {
    constexpr std::array<std::pair<char, std::int64_t>, 5> kListUnits{{
        {'K', kKiB},
        {'M', kKiB * kKiB},
        {'G', kKiB * kKiB * kKiB},
        {'T', kKiB * kKiB * kKiB * kKiB},
        {'P', kKiB * kKiB * kKiB * kKiB * kKiB},
    }};
    if (nBytes < kKiB) {
        return std::to_string(nBytes) + "B";
    }
    std::size_t nUnit = 0;
    while (nUnit + 1 < kListUnits.size() && nBytes >= kListUnits[nUnit + 1].second) {
        ++nUnit;
    }
    // Rounded half up; nBytes <= 2^50 keeps every product far below 2^63.
    const auto rounded = [nBytes](std::int64_t nDivisor) {
        return (nBytes + nDivisor / 2) / nDivisor;
    };
    std::int64_t nValue = kListUnits[nUnit].second;
    if (nBytes % nValue == 0) {
        return std::to_string(nBytes / nValue) + kListUnits[nUnit].first + "B";
    }
    if (rounded(nValue) >= 1000 && nUnit + 1 < kListUnits.size()) {
        nValue = kListUnits[++nUnit].second;
    }
    std::string text = Tr("約");
    if (const std::int64_t nTenths = (nBytes * 10 + nValue / 2) / nValue; nTenths < 100) {
        text += std::to_string(nTenths / 10);
        if (nTenths % 10 != 0) {
            text += "." + std::to_string(nTenths % 10);
        }
    } else {
        text += std::to_string(rounded(nValue));
    }
    return text + kListUnits[nUnit].first + "B";
}

}  // namespace

std::vector<std::string> CustomSizeEntryTexts(std::int64_t nBytes) {
    std::vector<std::string> texts{CustomSizeEntryText(nBytes)};
    if (nBytes <= 0) {
        return texts;
    }
    for (const std::string& label : {std::to_string(nBytes) + "B", RoundedSizeLabel(nBytes)}) {
        std::string text = Tr("ｻｲｽﾞ指定 (%1)", {label});
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

}  // namespace vrn
