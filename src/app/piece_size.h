#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrn {

// The size list's entry whose capacity is the user's own byte count (AppOptions m_nCustomSize).
inline constexpr int kCustomSizeIndex = 5;
// A piece with a header can be no larger: its header's size field and FAT32 take no more.
inline constexpr std::int64_t kLargestHeaderPiece = (std::int64_t{1} << 32) - 1;
// The largest size the field takes; no medium holds more, and no count overflows below it.
inline constexpr std::int64_t kLargestCustomSize = std::int64_t{1} << 50;

// A byte count as typed: decimal digits, or digits with a fraction of at most nine digits and one
// of K, M, G (powers of 1024, either case, an optional B after it: "25M", "1.5G", "700000"). A
// fraction of a byte is dropped. nullopt for any other text ("1.5" without a unit, ten fraction
// digits), for 0, and above kLargestCustomSize.
std::optional<std::int64_t> ParsePieceSize(std::string_view text);

// The refusal of a size of one's own too large for pieces with headers (beyond
// kLargestHeaderPiece), in the settings and at the split alike; nullptr for a size they take.
const char* CustomSizeRefusal(std::int64_t nBytes, bool bHeader);

// The count as the field shows it, in the largest unit that holds it whole: "25M", "700000".
std::string PieceSizeText(std::int64_t nBytes);

// The count as the size list shows it: "25MB", "1536MB", "700000ﾊﾞｲﾄ".
std::string PieceSizeLabel(std::int64_t nBytes);

// The size list's text of the custom entry: "ｻｲｽﾞ指定 (25MB)", or "ｻｲｽﾞ指定" while none is set.
std::string CustomSizeEntryText(std::int64_t nBytes);

// The same entry's texts, today's first, then shorter forms for a list too narrow for it: the
// exact count with "B" for ﾊﾞｲﾄ, then the count in its largest unit, with "約" when rounded
// ("ｻｲｽﾞ指定 (700000B)", "ｻｲｽﾞ指定 (約684KB)", "ｻｲｽﾞ指定 (1PB)"). No text twice.
std::vector<std::string> CustomSizeEntryTexts(std::int64_t nBytes);

}  // namespace vrn
