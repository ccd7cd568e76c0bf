#pragma once

#include <string>

namespace vrn {

// Whether the file is a regular file that begins with the piece magic "<VrN>". Never waits:
// a FIFO or a device under that name is not read.
bool StartsWithPieceMagic(const std::string& strPath);

}  // namespace vrn
