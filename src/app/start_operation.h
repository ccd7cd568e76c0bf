#pragma once

#include <functional>
#include <string>

#include "app/command_line.h"

namespace vrn {

// A file manager starts the program with the file alone: a piece with a header opens in merge
// mode (it is the first piece to merge from), any other file in split mode. A switch /S or /M
// on the command line keeps its meaning.
using PieceTest = std::function<bool(const std::string&)>;
void ChooseStartOperation(CSplitterCommandLineInfo& info, const PieceTest& isPiece);

}  // namespace vrn
