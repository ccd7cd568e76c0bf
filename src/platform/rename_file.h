#pragma once

#include <string>

namespace vrn {

// Moves a file to a new name in the same folder, for a file built under a temporary name.
// bMayReplace: whatever has the new name (a link itself, never what it points to) is replaced;
// otherwise the move fails with EEXIST when anything has the name. Throws FileError.
void RenameFile(const std::string& strFrom, const std::string& strTo, bool bMayReplace);

}  // namespace vrn
