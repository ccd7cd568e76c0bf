/*
 * Reads byte ranges of pieces either from the piece files in a folder or from the file that was
 * split, with each piece's header put in front of its data. Both ways fill the whole buffer or
 * throw, so a caller has no short reads to handle. Read changes no member in either class.
 */
#include "recovery/piece_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_error.h"

namespace vrn {

namespace {

// A file that ends before the bytes its piece should hold was changed behind our back.
void ReadWhole(const File& file, std::span<std::byte> buffer, std::int64_t nOffset) {
    if (file.ReadAt(buffer, nOffset) != buffer.size()) {
        throw FileError(EIO, file.GetFilePath());
    }
}

}  // namespace

FolderPieces::FolderPieces(std::string strFolder, std::span<const std::string> pieceNames)
    : m_strFolder(std::move(strFolder)), m_names(pieceNames.begin(), pieceNames.end()) {}

std::string FolderPieces::PathOf(std::size_t nPiece) const {
    // An empty folder leaves the plain name, relative to the current directory. An unknown piece
    // number makes at() throw std::out_of_range.
    return m_strFolder.empty() ? m_names.at(nPiece) : m_strFolder + "/" + m_names.at(nPiece);
}

void FolderPieces::Read(std::size_t nPiece, std::int64_t nOffset,
                        std::span<std::byte> buffer) const {
    // Opened anew for each call, so threads share no open file here.
    File file;
    const std::string strPath = PathOf(nPiece);
    if (!file.Open(strPath, File::modeRead | File::shareDenyWrite)) {
        throw FileError(file.LastError(), strPath);
    }
    ReadWhole(file, buffer, nOffset);
}

SourcePieces::SourcePieces(const File& source, std::vector<SourcePiece> pieces)
    : m_source(source), m_pieces(std::move(pieces)) {}

void SourcePieces::Read(std::size_t nPiece, std::int64_t nOffset,
                        std::span<std::byte> buffer) const {
    const SourcePiece& piece = m_pieces.at(nPiece);
    const auto nHeader = static_cast<std::int64_t>(piece.m_header.size());
    // Tested before the copy, which uses nOffset directly on the header's bytes.
    if (nOffset < 0 || nOffset + static_cast<std::int64_t>(buffer.size()) > piece.Size()) {
        throw FileError(EINVAL, m_source.GetFilePath());
    }
    // With a header of 100 bytes, 30 bytes from offset 90 are 10 from the header and then 20 from
    // the start of the piece's range in the source.
    if (nOffset < nHeader) {
        const auto nPart = static_cast<std::size_t>(
            std::min<std::int64_t>(nHeader - nOffset, static_cast<std::int64_t>(buffer.size())));
        std::memcpy(buffer.data(), piece.m_header.data() + nOffset, nPart);
        buffer = buffer.subspan(nPart);
        nOffset += static_cast<std::int64_t>(nPart);
    }
    if (!buffer.empty()) {
        ReadWhole(m_source, buffer, piece.m_nSourceOffset + (nOffset - nHeader));
    }
}

}  // namespace vrn
