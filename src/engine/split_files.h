#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

namespace vrn {

// Which files the pieces of a split are (names in strFolder), those that are there: the outputs
// written after them never replace one.
std::vector<FileIdentity> PieceIdentities(const std::string& strFolder,
                                          const std::vector<std::string>& pieceNames);

}  // namespace vrn
