#pragma once

#include <cstddef>
#include <string>

namespace vrn {

class PieceHeader;

// TRUE when two paths name one file: the same device and inode where both exist, else the same
// resolved folder and name (a file still on another medium, or not yet created).
bool SameFile(const std::string& strFirst, const std::string& strSecond);

// The number of the piece whose file name under the description's naming scheme is strName
// (scheme 3: piece 1, every piece bearing the same name; scheme 2: data.002 for a file called
// data.002), or 0 when no piece bears it.
int PieceBearingName(const PieceHeader& description, const std::string& strName);

// TRUE when the merge's destination is a file the merge still reads: the given file (first
// piece or merge batch file), the checksum list beside the pieces, the piece in the piece folder
// that bears the destination's name, or any piece in the piece folder now that is the same file
// (device and inode) as the destination, through a hard or symbolic link either way; up to
// nPieces pieces (0: no limit).
bool TargetIsMergeInput(const std::string& strTarget, const PieceHeader& description,
                        const std::string& strPieceFolder, std::size_t nPieces,
                        const std::string& strGivenFile);

}  // namespace vrn
