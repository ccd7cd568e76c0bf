#include "res/string_table.h"

#include <array>
#include <utility>

#include "platform/translation.h"

namespace vrn {
namespace {

constexpr std::array<std::pair<unsigned, std::string_view>, 2> kStrings = {{
    {IDS_ABOUTBOX, "ﾊﾞｰｼﾞｮﾝ情報(&A)..."},
    {IDS_PROGRESS_CAPTION, "経過"},
}};

}  // namespace

std::string_view LoadResourceString(unsigned nId) {
    for (const auto& [id, text] : kStrings) {
        if (id == nId) {
            return Tr(text.data());  // each text is a literal, so it ends in a NUL
        }
    }
    return {};
}

}  // namespace vrn
