/*
 * Turns a message box question into a prompt of letters and returns the ID of the chosen button.
 * Ask looks up the choices of the box style, answers by itself where -y, -n or an earlier refusal
 * decides, and otherwise writes the prompt and reads lines until MatchAnswer accepts one. The same
 * choice table feeds prompt, matching and labels, so the three agree. m_bStopAfterRefusal is the
 * state carried from one question to the next: a refused overwrite sets it and the next question
 * with choices consumes it.
 */
#include "cli/answer_reader.h"

#include <array>
#include <utility>

#include "cli/interrupt_request.h"
#include "cli/line_reader.h"
#include "cli/terminal_output.h"
#include "platform/ascii_case.h"
#include "platform/translation.h"

namespace vrn::cli {

namespace {

// The answers' names are translated where they are shown; the letters never are.
constexpr std::array kOkCancel{BoxChoice{'o', TrNoop("OK"), IDOK},
                               BoxChoice{'c', TrNoop("キャンセル"), IDCANCEL}};
// The order counts: the first entry is what an empty line answers outside overwrite questions.
// Keys must be lower case, since MatchAnswer lowers the typed letter before comparing.
constexpr std::array kYesNo{BoxChoice{'y', TrNoop("はい"), IDYES},
                            BoxChoice{'n', TrNoop("いいえ"), IDNO}};
constexpr std::array kRetryCancel{BoxChoice{'r', TrNoop("再試行"), IDRETRY},
                                  BoxChoice{'c', TrNoop("キャンセル"), IDCANCEL}};

std::string_view Trim(std::string_view text) {
    // With '\r' among the blanks, a line from a CRLF file still matches: " y\r" has nFirst = nLast
    // = 1 and gives "y".
    constexpr std::string_view kBlank = " \t\r";
    const auto nFirst = text.find_first_not_of(kBlank);
    if (nFirst == std::string_view::npos) {
        return {};
    }
    const auto nLast = text.find_last_not_of(kBlank);
    return text.substr(nFirst, nLast - nFirst + 1);
}

std::string_view LabelOf(std::span<const BoxChoice> choices, int nAnswer) {
    for (const BoxChoice& choice : choices) {
        if (choice.nAnswer == nAnswer) {
            return Tr(choice.label.data());  // a literal: ends in NUL
        }
    }
    // An ID that is not among the choices gives an empty label, not an error.
    return {};
}

}  // namespace

std::span<const BoxChoice> ChoicesOf(unsigned nStyle) {
    // The mask drops the icon and default button bits, so MB_YESNO | MB_ICONQUESTION still finds
    // kYesNo. The spans point to static arrays and stay valid.
    switch (nStyle & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return kOkCancel;
        case MB_YESNO:
            return kYesNo;
        case MB_RETRYCANCEL:
            return kRetryCancel;
        default:
            return {};
    }
}

int EmptyAnswer(const Question& question) {
    if (question.m_kind == QuestionKind::Overwrite) {
        return IDNO;  // a stray Enter must never replace a file
    }
    const std::span<const BoxChoice> choices = ChoicesOf(question.m_nStyle);
    return choices.empty() ? IDOK : choices.front().nAnswer;
}

std::optional<int> MatchAnswer(std::span<const BoxChoice> choices, std::string_view line,
                               int nEmptyAnswer) {
    const std::string_view answer = Trim(line);
    if (choices.empty()) {
        return std::nullopt;
    }
    if (answer.empty()) {
        return nEmptyAnswer;
    }
    // One byte exactly: "Y" matches 'y', while "yes" falls through to nullopt and is asked again.
    if (answer.size() == 1) {
        for (const BoxChoice& choice : choices) {
            if (AsciiLower(answer[0]) == choice.cKey) {
                return choice.nAnswer;
            }
        }
    }
    return std::nullopt;
}

std::string PromptFor(std::span<const BoxChoice> choices, int nEmptyAnswer) {
    std::string prompt;
    for (const BoxChoice& choice : choices) {
        if (!prompt.empty()) {
            prompt += " / ";
        }
        prompt += choice.cKey;
        prompt += " = ";
        prompt += LabelOf(choices, choice.nAnswer);
    }
    if (!choices.empty()) {
        prompt += " (Enter: ";
        // For an overwrite question this gives "y = はい / n = いいえ (Enter: いいえ) > ".
        prompt += LabelOf(choices, nEmptyAnswer);
        prompt += ")";
    }
    prompt += " > ";
    return prompt;
}

AnswerReader::AnswerReader(LineReader& lines, TerminalOutput& output, OverwriteAnswer overwrite,
                           bool bQuiet)
    : m_lines(lines), m_output(output), m_overwrite(overwrite), m_bQuiet(bQuiet) {}

// Mirrors the conditions in Ask without consuming the flag, so it has to be called before Ask for
// the same question, and a change to either needs the other.
bool AnswerReader::AnswersItself(const Question& question) const {
    if (ChoicesOf(question.m_nStyle).empty()) {
        return false;
    }
    return (m_bStopAfterRefusal && question.m_kind == QuestionKind::Stop) ||
           (m_overwrite != OverwriteAnswer::Ask && question.m_kind == QuestionKind::Overwrite);
}

int AnswerReader::Ask(const Question& question) {
    const std::span<const BoxChoice> choices = ChoicesOf(question.m_nStyle);
    // Returns before the flag is touched, so an OK-only message between a refusal and its stop
    // question does not cancel the automatic はい.
    if (choices.empty()) {
        return IDOK;
    }
    const auto note = [this](std::string_view text) {
        if (!m_bQuiet) {
            m_output.Write(text);
        }
    };
    // Cleared whatever the kind of question, so a refusal affects just the next question with
    // choices.
    const bool bStopAfterRefusal = std::exchange(m_bStopAfterRefusal, false);
    if (bStopAfterRefusal && question.m_kind == QuestionKind::Stop) {
        note(Tr("はい (--no-clobber)\n"));
        return IDYES;
    }
    if (m_overwrite != OverwriteAnswer::Ask && question.m_kind == QuestionKind::Overwrite) {
        const bool bYes = m_overwrite == OverwriteAnswer::Yes;
        note(bYes ? Tr("はい (--yes)\n") : Tr("いいえ (--no-clobber)\n"));
        m_bStopAfterRefusal = !bYes;
        return bYes ? IDYES : IDNO;
    }
    const int nEmptyAnswer = EmptyAnswer(question);
    // A press from here on answers this question; one before it is a Cancel request for the
    // job.
    const unsigned nPressesBefore = InterruptCount();
    const std::string prompt = PromptFor(choices, nEmptyAnswer);
    // A key pressed on the terminal while the job ran was not meant for this question: a stray
    // Enter must not replace a file the user has not yet been asked about. Pipes keep their
    // answers, a driving program writes them ahead.
    m_lines.DiscardTypedAhead();
    std::string line;
    for (;;) {
        m_output.Write(prompt);
        switch (m_lines.ReadLine(line, nPressesBefore)) {
            case LineReader::Result::Line:
                // The answer goes into the transcript unless the terminal has just shown it.
                if (!m_lines.IsTerminal() || !m_output.IsTerminal()) {
                    // Echoed before matching, so a rejected line is in the transcript too.
                    m_output.Write(std::string(Trim(line)) + "\n");
                }
                if (const std::optional<int> nAnswer = MatchAnswer(choices, line, nEmptyAnswer)) {
                    return *nAnswer;
                }
                break;
            case LineReader::Result::End: {
                // No further line can come, so asking again would loop forever.
                const int nAnswer = StopAnswer(question);
                m_output.Write(std::string(LabelOf(choices, nAnswer)) + Tr(" (入力の終わり)\n"));
                return nAnswer;
            }
            case LineReader::Result::Interrupted: {
                const int nAnswer = StopAnswer(question);
                m_output.Write(std::string(LabelOf(choices, nAnswer)) + " (Ctrl+C)\n");
                return nAnswer;
            }
        }
        // Reached after a line that matched nothing; for a yes/no box it reads "y か n を入力してください。",
        // then the prompt is repeated.
        std::string hint;
        for (const BoxChoice& choice : choices) {
            hint += hint.empty() ? "" : Tr(" か ");
            hint += choice.cKey;
        }
        m_output.Write(hint + Tr(" を入力してください。\n"));
    }
}

}  // namespace vrn::cli
