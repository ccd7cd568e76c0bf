#include "merge/merge_checks.h"

#include <string_view>

#include "app/engine_files.h"
#include "pieces/path_parts.h"
#include "pieces/piece_header.h"

namespace vrn {

namespace {

// The piece number an extension such as ".002" or ".1000" spells, 0 for any other text.
int NumberOfExtension(std::string_view ext) {
    constexpr std::size_t kMaxDigits = 9;
    if (ext.size() < 2 || ext.size() > kMaxDigits + 1 || ext[0] != '.') {
        return 0;
    }
    int nNumber = 0;
    for (char c : ext.substr(1)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        nNumber = nNumber * 10 + (c - '0');
    }
    return nNumber;
}

}  // namespace

int PieceBearingName(const PieceHeader& description, const std::string& strName) {
    PieceHeader candidate = description;
    for (int nPiece : {1, NumberOfExtension(ExtractPathPart(strName, PART_EXT))}) {
        if (nPiece < 1) {
            continue;
        }
        candidate.m_nPiece = nPiece;
        if (candidate.MakePieceName("") == strName) {
            return nPiece;
        }
    }
    return 0;
}

bool TargetIsMergeInput(const std::string& strTarget, const PieceHeader& description,
                        const std::string& strPieceFolder, std::size_t nPieces,
                        const std::string& strGivenFile) {
    if (SameFile(strTarget, strGivenFile)) {
        return true;
    }
    const int nPiece =
        PieceBearingName(description, ExtractPathPart(strTarget, PART_FNAME | PART_EXT));
    if (nPiece < 1 || (nPieces > 0 && static_cast<std::size_t>(nPiece) > nPieces)) {
        return false;
    }
    PieceHeader piece = description;
    piece.m_nPiece = nPiece;
    return SameFile(strTarget, piece.MakePieceName(strPieceFolder));
}

}  // namespace vrn
