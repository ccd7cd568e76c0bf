/*
 * Looks up each piece name under the folder and collects the identities found, in name order;
 * names without one are skipped, not reported.
 */
#include "engine/split_files.h"

#include "pieces/path_parts.h"

namespace vrn {

std::vector<FileIdentity> PieceIdentities(const std::string& strFolder,
                                          const std::vector<std::string>& pieceNames) {
    std::vector<FileIdentity> pieces;
    for (const std::string& strPiece : pieceNames) {
        if (const auto id = IdentityOf(JoinPath(strFolder, strPiece))) {
            pieces.push_back(*id);
        }
    }
    return pieces;
}

}  // namespace vrn
