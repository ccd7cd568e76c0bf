#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/question.h"

namespace vrn::cli {

class LineReader;
class TerminalOutput;

// One button of a message box and the letter that presses it.
struct BoxChoice {
    char cKey;
    std::string_view label;
    int nAnswer;
};

// How questions that would replace a file are answered: asked, or always はい (-y) or いいえ
// (-n, which then also ends the job) without reading an answer.
enum class OverwriteAnswer {
    Ask,
    Yes,
    No,
};

// The buttons of a message box style, first button first; empty for a box with OK alone.
std::span<const BoxChoice> ChoicesOf(unsigned nStyle);
// What an empty line answers: いいえ to an overwrite question, the first button otherwise.
int EmptyAnswer(const Question& question);
// The answer a line gives (an empty line takes nEmptyAnswer), nullopt when it is none of the
// choices.
std::optional<int> MatchAnswer(std::span<const BoxChoice> choices, std::string_view line,
                               int nEmptyAnswer);
// "y = はい / n = いいえ (Enter: はい) > ", naming the answer of an empty line.
std::string PromptFor(std::span<const BoxChoice> choices, int nEmptyAnswer);

// Asks for the answer to a question shown on the terminal: prompts with its choices and reads
// lines until one of them is given. When the input has ended or Ctrl+C is pressed at the
// prompt, the answer that ends the job is taken, so no script can make a question loop.
class AnswerReader {
  public:
    // bQuiet: the answers that -y and -n give are not written.
    AnswerReader(LineReader& lines, TerminalOutput& output,
                 OverwriteAnswer overwrite = OverwriteAnswer::Ask, bool bQuiet = false);
    int Ask(const Question& question);
    // TRUE when -y or -n answers the question without reading a line.
    bool AnswersItself(const Question& question) const;

  private:
    LineReader& m_lines;
    TerminalOutput& m_output;
    OverwriteAnswer m_overwrite;
    bool m_bQuiet;
    // -n has just refused to replace a file: the stop question that follows is answered はい,
    // so the job ends instead of asking again about the same file.
    bool m_bStopAfterRefusal = false;
};

}  // namespace vrn::cli
