#pragma once

#include <string>

#include "platform/message_box_codes.h"

namespace vrn {

// What the engine asks or tells; hosts decide by this, never by a message's text or caption,
// which they only show.
enum class QuestionKind {
    Information,      // a notice with OK alone (the completion message)
    Error,            // an error with OK alone that ends the job or a step of it
    Overwrite,        // Yes replaces a file
    Stop,             // "中断してよろしいですか？": Yes stops the job
    NextMedium,       // put in another medium (the next one, or the one with a missing piece)
    RetryAfterError,  // an error the user can mend (free space, the medium) and retry
    DamagedPiece,     // a piece differs from its checksum line: another copy, then retry
    Repair,           // rebuild missing or damaged pieces from recovery files
};

// One message box of the engine: its kind, the file it is about (empty when none), and the text,
// caption and buttons that the desktop shows. m_nErrno is the system error number behind it, 0
// when there is none or the text already gives the system's own text; the desktop's box shows
// the text alone, a terminal adds the file and the reason.
struct Question {
    QuestionKind m_kind = QuestionKind::Information;
    std::string m_strText;
    std::string m_strCaption;
    unsigned m_nStyle = MB_OK;
    std::string m_strPath;
    int m_nErrno = 0;
};

// The answer that ends the job: Yes to the stop question, No to an overwrite question, Cancel
// where the box has it, OK otherwise. Hosts give it when no answer can be had (the end of the
// input, an unexpected box in a test), so no question can loop.
int StopAnswer(const Question& question);

}  // namespace vrn
