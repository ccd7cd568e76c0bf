#include "merge/merge_checks.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "pieces/checksum_list.h"
#include "pieces/naming_scheme.h"
#include "pieces/path_parts.h"
#include "pieces/piece_header.h"
#include "platform/file.h"

namespace vrn {

namespace {

// TRUE when a piece of the set that is in the piece folder now is the file `target`: a
// destination that is a hard or symbolic link to a piece, or a piece that links to it.
bool FoundPieceIs(const FileIdentity& target, const PieceHeader& description,
                  const std::string& strPieceFolder, std::size_t nPieces) {
    const auto isTarget = [&](const std::string& strName) {
        const int nPiece = PieceBearingName(description, strName);
        if (nPiece < 1 || (nPieces > 0 && static_cast<std::size_t>(nPiece) > nPieces)) {
            return false;
        }
        return IdentityOf(JoinPath(strPieceFolder, strName)) == target;
    };
    // Every name in the folder, so that a piece beyond a missing one is seen too.
    std::error_code error;
    std::filesystem::directory_iterator entry(strPieceFolder.empty() ? "." : strPieceFolder, error);
    if (!error) {
        for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            if (isTarget(entry->path().filename().string())) {
                return true;
            }
        }
        if (!error) {
            return false;
        }
    }
    // A folder that cannot be listed: the pieces in order, up to the first one missing.
    PieceHeader piece = description;
    for (piece.m_nPiece = 1; nPieces == 0 || static_cast<std::size_t>(piece.m_nPiece) <= nPieces;
         ++piece.m_nPiece) {
        const std::optional<FileIdentity> id = IdentityOf(piece.MakePieceName(strPieceFolder));
        if (!id) {
            return false;
        }
        if (*id == target) {
            return true;
        }
        if (description.m_nScheme == static_cast<int>(NamingScheme::Unchanged)) {
            return false;
        }
    }
    return false;
}

std::optional<std::string> ResolvedPath(const std::string& strPath) {
    const std::string strFolder = ExtractPathPart(strPath, PART_DRIVE | PART_DIR);
    const std::string strName = ExtractPathPart(strPath, PART_FNAME | PART_EXT);
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(strFolder.empty() ? "." : strFolder.c_str(), nullptr), &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return JoinPath(resolved.get(), strName);
}

}  // namespace

int PieceBearingName(const PieceHeader& description, const std::string& strName) {
    std::string strPrefix = ExtractPathPart(description.m_strName, PART_FNAME);
    std::string strSuffix;
    switch (static_cast<NamingScheme>(description.m_nScheme)) {
        case NamingScheme::NumberedVrn:
            strSuffix = ".VRN";
            break;
        case NamingScheme::NumberedSameExt:
            strSuffix = ExtractPathPart(description.m_strName, PART_EXT);
            break;
        case NamingScheme::NumberExt:
            strPrefix += ".";
            break;
        case NamingScheme::Unchanged:
            return strName == description.m_strName ? 1 : 0;
        default:
            return 0;
    }
    // Piece numbers have three digits at least; more than nine is no piece of a real set.
    constexpr std::size_t kMinDigits = 3;
    constexpr std::size_t kMaxDigits = 9;
    const std::string_view name = strName;
    if (name.size() < strPrefix.size() + strSuffix.size() + kMinDigits ||
        !name.starts_with(strPrefix) || !name.ends_with(strSuffix)) {
        return 0;
    }
    const std::string_view digits =
        name.substr(strPrefix.size(), name.size() - strPrefix.size() - strSuffix.size());
    if (digits.size() > kMaxDigits) {
        return 0;
    }
    int nNumber = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        nNumber = nNumber * 10 + (c - '0');
    }
    if (nNumber < 1) {
        return 0;
    }
    // The padding must be the one the pieces get ("0012" is no piece name).
    PieceHeader candidate = description;
    candidate.m_nPiece = nNumber;
    return candidate.MakePieceName("") == strName ? nNumber : 0;
}

bool TargetIsMergeInput(const std::string& strTarget, const PieceHeader& description,
                        const std::string& strPieceFolder, std::size_t nPieces,
                        const std::string& strGivenFile) {
    // The checksum list beside the pieces is read while the destination is written.
    if (SameFile(strTarget, strGivenFile) ||
        SameFile(strTarget,
                 JoinPath(strPieceFolder, ChecksumListName(description.GetSourceName())))) {
        return true;
    }
    const int nPiece =
        PieceBearingName(description, ExtractPathPart(strTarget, PART_FNAME | PART_EXT));
    if (nPiece >= 1 && (nPieces == 0 || static_cast<std::size_t>(nPiece) <= nPieces)) {
        PieceHeader piece = description;
        piece.m_nPiece = nPiece;
        // Also while that piece is still on another medium: the same folder and name.
        if (SameFile(strTarget, piece.MakePieceName(strPieceFolder))) {
            return true;
        }
    }
    const std::optional<FileIdentity> target = IdentityOf(strTarget);
    return target && FoundPieceIs(*target, description, strPieceFolder, nPieces);
}

bool SameFile(const std::string& strFirst, const std::string& strSecond) {
    const std::optional<FileIdentity> first = IdentityOf(strFirst);
    const std::optional<FileIdentity> second = IdentityOf(strSecond);
    if (first && second) {
        return *first == *second;
    }
    const std::optional<std::string> firstPath = ResolvedPath(strFirst);
    return firstPath && firstPath == ResolvedPath(strSecond);
}

}  // namespace vrn
