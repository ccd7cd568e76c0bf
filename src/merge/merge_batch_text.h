#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pieces/piece_header.h"

namespace vrn {

// Why a name cannot go into a merge batch file.
enum class BatchNameFault {
    None,
    Unsafe,       // not a plain file name, or a double quote or control character in it
    NotShiftJis,  // Shift_JIS cannot hold it
};

// Names stand in the script's command lines; a double quote or a control character would end
// a quoted name or the line itself, and no escaping of the command interpreter helps there.
BatchNameFault CheckBatchName(std::string_view name);

// The bytes of the merge batch file for the split file described by the header, its pieces'
// names (name and extension, in piece order) and the batch file's own name: Shift_JIS, CR LF
// after every line. Names in the command lines are escaped for the command interpreter; on the
// echo lines a name whose Shift_JIS bytes, read in a single-byte code page, would undo that
// escaping stands in double quotes. The rem lines carry the name as it is. nullopt when a name
// does not pass CheckBatchName.
std::optional<std::string> MakeMergeBatchText(const PieceHeader& header,
                                              std::span<const std::string> pieceNames,
                                              std::string_view batchName);

}  // namespace vrn
