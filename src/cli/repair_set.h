#pragma once

#include <string>

namespace vrn::cli {

// vrn-cli repair: checks the pieces of a set (given by its first piece, its merge batch file,
// its checksum list or one of its recovery files) against the recovery files beside them and
// rebuilds those missing or damaged in place. One line per piece on standard output (as found,
// and which were rebuilt), problems on standard error. 0 when the set is whole afterwards, 1
// otherwise.
int RepairSet(const std::string& strFile);

}  // namespace vrn::cli
