#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrn::cli {

class LineReader;
class TerminalOutput;

// One button of a message box and the letter that presses it.
struct BoxChoice {
    char cKey;
    std::string_view label;
    int nAnswer;
};

// The buttons of a message box style, first button first; empty for a box with OK alone.
std::span<const BoxChoice> ChoicesOf(unsigned nStyle);
// The answer that ends the job: Cancel, No to an overwrite question, Yes to the stop question.
int StopAnswer(std::string_view text, unsigned nStyle);
// The answer a line gives (an empty line takes the first button), nullopt when it is none of
// the choices.
std::optional<int> MatchAnswer(std::span<const BoxChoice> choices, std::string_view line);
// "y = はい / n = いいえ (Enter: はい) > "
std::string PromptFor(std::span<const BoxChoice> choices);

// Asks for the answer to a question shown on the terminal: prompts with its choices and reads
// lines until one of them is given. When the input has ended or Ctrl+C is pressed at the
// prompt, the answer that ends the job is taken, so no script can make a question loop.
class AnswerReader {
  public:
    AnswerReader(LineReader& lines, TerminalOutput& output);
    int Ask(std::string_view text, unsigned nStyle);

  private:
    LineReader& m_lines;
    TerminalOutput& m_output;
};

}  // namespace vrn::cli
