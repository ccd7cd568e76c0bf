#pragma once

namespace vrn {

// How pieces are named; stored as its number in the first piece's header and the options.
enum class NamingScheme : int {
    NumberedVrn = 0,      // setup001.VRN
    NumberedSameExt = 1,  // setup001.exe
    NumberExt = 2,        // setup.001
    Unchanged = 3,        // setup.exe for every piece
};

// A stored scheme number that names pieces; any other marks a damaged header or batch file.
constexpr bool IsKnownScheme(int nScheme) {
    return nScheme >= static_cast<int>(NamingScheme::NumberedVrn) &&
           nScheme <= static_cast<int>(NamingScheme::Unchanged);
}

}  // namespace vrn
