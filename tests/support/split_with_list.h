#pragma once

#include <string>
#include <vector>

namespace vrn::test {

// Splits the file into 1.44MB pieces in the folder with the checksum list: with headers, or
// without them and with the merge batch file "Merge.bat" beside the pieces. The texts of the
// boxes shown, the completion message answered.
std::vector<std::string> SplitWithList(const std::string& strSource, const std::string& strFolder,
                                       bool bHeader);

}  // namespace vrn::test
