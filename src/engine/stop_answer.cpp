/*
 * Picks the reply that ends a job from a message box's button type, comparing the text only for
 * Yes/No boxes.
 */
#include "engine/stop_answer.h"

#include "engine/engine_messages.h"
#include "platform/message_box_codes.h"

namespace vrn {

bool IsStopQuestion(std::string_view text, unsigned nStyle) {
    // The mask drops icon and default-button flags, so they don't affect the match.
    return (nStyle & MB_TYPEMASK) == MB_YESNO && text == kTextAbortQuestion;
}

int StopAnswer(std::string_view text, unsigned nStyle) {
    switch (nStyle & MB_TYPEMASK) {
        case MB_YESNO:
            return IsStopQuestion(text, nStyle) ? IDYES : IDNO;
        case MB_OKCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

}  // namespace vrn
