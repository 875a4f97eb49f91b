/*
 * Puts messages, questions and tables on one output stream. Each message goes out as one whole
 * line and is flushed. Password and yes/no questions are built on Prompt and drop its status, so a
 * failed read looks like an empty answer.
 */
#include "sdk/nubira/terminal/ui.h"

#include "sdk/common/encoding/lower_case.h"
#include "sdk/common/platform/standard_output.h"
#include "sdk/common/platform/terminal.h"
#include "sdk/nubira/terminal/color.h"

namespace terminal {

TerminalUI::TerminalUI(int inFd, std::ostream& out) : in_(inFd), out_(out) {}
TerminalUI::TerminalUI(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

void TerminalUI::writeLine(std::string line) {
    line += '\n';
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
}

void TerminalUI::Say(std::string_view text) { writeLine(std::string(text)); }

void TerminalUI::Ok() { writeLine(SuccessColor("OK")); }

terminal::Prompt TerminalUI::Prompt(std::string message, const PromptOptions* options) {
    return terminal::Prompt(std::move(message), options ? *options : PromptOptions{}, in_, out_);
}

std::string TerminalUI::AskForPassword(std::string_view message) {
    PromptOptions options;
    options.HideInput = true;
    std::string answer;
    (void)Prompt(std::string(message), &options).Resolve(&answer);
    return answer;
}

bool TerminalUI::Confirm(std::string_view message) {
    // Stays empty when nothing could be read, which IsYes takes as no.
    std::string answer;
    (void)Prompt(std::string(message), nullptr).Resolve(&answer);
    return IsYes(answer);
}

bool IsYes(std::string_view answer) {
    // The whole word must match, so "YES" passes and "yess" does not. Spaces are not trimmed here.
    const std::string word = encoding::LowerCase(answer);
    return word == "y" || word == "yes";
}

std::unique_ptr<terminal::Table> TerminalUI::Table(std::vector<std::string> headers) {
    return NewPrintableTable(out_, std::move(headers));
}

// Passing the descriptor rather than a stream lets the prompt treat standard input as a terminal.
std::unique_ptr<UI> NewStdUI() { return std::make_unique<TerminalUI>(platform::StdinFd, platform::StandardOutput()); }

}  // namespace terminal
