#pragma once

#include <string>

namespace vrn::cli {

// vrn-cli verify: compares the pieces of a set (given by its first piece, its merge batch
// file or its checksum list) with the checksum list beside them, without merging. One line per
// file on standard output, problems on standard error. 0 when every piece is there and good
// (and the merged file too, where it lies beside them), 1 otherwise.
int VerifySet(const std::string& strFile);

}  // namespace vrn::cli
