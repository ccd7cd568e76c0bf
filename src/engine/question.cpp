/*
 * Chooses the answer by kind first, because Yes ends a Stop question, then by buttons.
 */
#include "engine/question.h"

namespace vrn {

int StopAnswer(const Question& question) {
    switch (question.m_kind) {
        case QuestionKind::Stop:
            return IDYES;
        case QuestionKind::Overwrite:
            return IDNO;
        default:
            break;
    }
    // The mask drops the icon bits, so MB_OKCANCEL | MB_ICONHAND still gives IDCANCEL.
    switch (question.m_nStyle & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

}  // namespace vrn
