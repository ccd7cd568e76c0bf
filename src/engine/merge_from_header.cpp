#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "engine/left_files.h"
#include "engine/merge_loop.h"
#include "engine/recovery_steps.h"
#include "pieces/naming_scheme.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_status.h"
#include "platform/translation.h"

namespace vrn {

namespace {

constexpr const char* kTextFirstHeaderFailed = TrNoop(
    "ヘッダ情報の読み込みに失敗しました。以下の点を確認してください。\n\n"
    "　・ファイルが存在しない、又は壊れている\n"
    "　・Morvella で分割されたファイルではない\n"
    "　・第１ファイルではない");
constexpr const char* kTextPieceHeaderFailed = TrNoop(
    "ヘッダ情報の読み込みに失敗しました。以下の点を確認してください。\n\n"
    "　・ファイル(ディスク)が壊れている\n"
    "　・Morvella で分割されたファイルではない");

// The pieces found from their headers: each piece's header is read and checked, the data after it
// copied, and the first piece's header describes the file.
class HeaderPieces final : public PieceSource {
  public:
    HeaderPieces(const PieceHeader& first, bool bHeader)
        : m_description(first), m_sought(first), m_bHeader(bHeader) {}

    const PieceHeader& Description() const override { return m_description; }
    std::size_t Count() const override { return 0; }
    std::string PiecePath(const std::string& strFolder, int nPiece) override {
        m_sought.m_nPiece = nPiece;
        return m_sought.MakePieceName(strFolder);
    }
    std::optional<PieceData> ReadPiece(File& piece, int nPiece, std::int64_t nPieceSize) override {
        // Read into a copy: a header that fails half-way must not change the piece sought, its
        // flag or, for piece 1, the description that names the pieces.
        m_sought.m_nPiece = nPiece;
        PieceHeader found = m_sought;
        if (!found.ReadFrom(piece, nPiece)) {
            return std::nullopt;
        }
        m_sought.m_bContinued = found.m_bContinued;
        // A piece that holds its header alone has nothing to copy. The piece's digest takes in
        // the header it holds, the whole file's digest leaves it out, whatever the header option
        // says.
        return PieceData{nPieceSize - m_sought.HeaderSize(m_bHeader),
                         std::min<std::int64_t>(m_sought.HeaderSize(true), nPieceSize)};
    }
    std::string DamagedPieceText() const override { return Tr(kTextPieceHeaderFailed); }
    bool IsLast(int) const override { return m_sought.m_bContinued == 0; }

  private:
    const PieceHeader m_description;
    PieceHeader m_sought;  // the piece looked for, and whether the one read says more follow
    const bool m_bHeader;
};

}  // namespace

void CEngineHost::MergeFromHeader() {
    File target;
    File piece;
    RunReported([&] { MergeFromHeaderSteps(target, piece); });
}

void CEngineHost::MergeFromHeaderSteps(File& target, File& piece) {
    // Whichever way the merge stops, also by an exception, the file stays as far as it got, put
    // on its device.
    const LeftFiles left{target};
    const WritingFile writing(*this, target);
    PieceHeader header;
    // A scheme outside 0-3 names no piece; such a header is damaged.
    const auto readFirst = [&] {
        return header.ReadFromFile(m_strFile, 1) && IsKnownScheme(header.m_nScheme);
    };
    if (!readFirst()) {
        const std::optional<Step> repaired =
            RecoverySteps::OfferRepair(*this, m_strFile, NothingAt(m_strFile));
        if (repaired == Step::Stop) {
            return;
        }
        if (!repaired || !readFirst()) {
            ShowError(Tr(kTextFirstHeaderFailed), m_strFile, ReadErrno(m_strFile));
            return;
        }
    }
    FileStatus first;
    if (GetStatus(m_strFile, first) && first.m_size > kLargestHeaderFile) {
        ShowError(Tr(kTextMergeTooLarge));
        return;
    }
    HeaderPieces source(header, m_options.m_bHeader != 0);
    MergeLoop::Run(*this, source, target, piece);
}

}  // namespace vrn
