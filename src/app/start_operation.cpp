/*
 * Runs after parsing, whose flag and file it reads; an empty test means split.
 */
#include "app/start_operation.h"

namespace vrn {

void ChooseStartOperation(CSplitterCommandLineInfo& info, const PieceTest& isPiece) {
    if (info.m_bOperationGiven || info.m_strFile.empty()) {
        return;
    }
    info.m_nOperation = isPiece && isPiece(info.m_strFile) ? 1 : 0;
}

}  // namespace vrn
