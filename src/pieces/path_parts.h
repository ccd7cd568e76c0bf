#pragma once

#include <string>
#include <string_view>

#include "platform/free_space.h"

namespace vrn {

// Parts of a path for ExtractPathPart. Paths are native: the drive is always empty, the folder
// runs up to and including the last "/".
enum PathPart : unsigned {
    PART_DRIVE = 1,
    PART_DIR = 2,
    PART_FNAME = 4,
    PART_EXT = 8,
};

// The chosen parts of the path, in the order drive, folder, base name, extension. The extension
// runs from the last "." of the name on; PART_DRIVE | PART_DIR is the folder with its trailing
// "/" (empty for a bare name).
std::string ExtractPathPart(std::string_view path, unsigned nParts);

// The folder and the name with one "/" between, none when the folder is empty or ends with one.
std::string JoinPath(std::string_view folder, std::string_view name);

// The number in decimal, filled on the left with cFill up to nWidth characters; never cut.
std::string PadNumber(long long nValue, int nWidth = 0, char cFill = '0');

}  // namespace vrn
