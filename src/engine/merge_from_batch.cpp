#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "engine/left_files.h"
#include "engine/merge_loop.h"
#include "merge/merge_batch_reader.h"
#include "pieces/naming_scheme.h"
#include "pieces/path_parts.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/translation.h"

namespace vrn {

namespace {

// The pieces a merge batch file names: plain slices of the file, each copied whole.
class BatchPieces final : public PieceSource {
  public:
    explicit BatchPieces(const MergeBatch& batch) : m_batch(batch) {}

    const PieceHeader& Description() const override { return m_batch.m_description; }
    std::size_t Count() const override { return static_cast<std::size_t>(m_batch.m_nPieces); }
    std::string PiecePath(const std::string& strFolder, int nPiece) override {
        return m_batch.PiecePath(strFolder, nPiece);
    }
    // The whole piece file; an empty one has nothing to copy.
    std::optional<PieceData> ReadPiece(File&, int, std::int64_t nPieceSize) override {
        return PieceData{nPieceSize, 0};
    }
    // A slice tells nothing of itself, so none is damaged before its checksum says so.
    std::string DamagedPieceText() const override { return {}; }
    bool IsLast(int nPiece) const override { return nPiece >= m_batch.m_nPieces; }

  private:
    const MergeBatch& m_batch;
};

}  // namespace

// File errors and running out of memory leave this engine; the job launcher reports them.
void CEngineHost::MergeFromBatch(const MergeBatch& batch) {
    // No description without a piece; a scheme outside 0-3 or a name that is not a plain file
    // name cannot name the pieces or the destination.
    const PieceHeader& description = batch.m_description;
    if (batch.m_nPieces < 1 || !IsKnownScheme(description.m_nScheme) ||
        !IsPlainFileName(description.m_strName) || description.m_size < 0) {
        ShowError(Tr(kTextMergeInfoFailed));
        return;
    }
    File target;
    // Whichever way the merge stops, also by an exception, the file stays as far as it got,
    // put on its device.
    const LeftFiles left{target};
    const WritingFile writing(*this, target);
    File piece;
    BatchPieces source(batch);
    MergeLoop::Run(*this, source, target, piece);
}

}  // namespace vrn
