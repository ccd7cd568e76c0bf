#pragma once

#include <string_view>

namespace vrn {

enum StringId : unsigned {
    IDS_ABOUTBOX = 101,          // the version item of the main window's menu
    IDS_PROGRESS_CAPTION = 104,  // the progress window's caption
};

// The text of a string resource in the user's language; empty for an unknown id.
std::string_view LoadResourceString(unsigned nId);

}  // namespace vrn
