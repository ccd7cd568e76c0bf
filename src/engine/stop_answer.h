#pragma once

#include <string_view>

namespace vrn {

// The engines' stop question, ConfirmAbort's Yes/No box, told from their other Yes/No questions
// (whose Yes replaces a file).
bool IsStopQuestion(std::string_view text, unsigned nStyle);

// The answer to one of the engines' message boxes that ends the job: Yes to the stop question,
// No to any other Yes/No question, Cancel where the box has it, OK otherwise. Front ends give
// it when no answer can be had (end of input, an unexpected box in a test), so no box can loop.
int StopAnswer(std::string_view text, unsigned nStyle);

}  // namespace vrn
