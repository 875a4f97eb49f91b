#include "sdk/nubira/terminal/ui.h"

#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/platform/standard_output.h"
#include "sdk/common/platform/terminal.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/trace/logger.h"

namespace terminal {

TerminalUI::TerminalUI(int inFd, std::ostream& out) : In(inFd), Out(out) {}
TerminalUI::TerminalUI(std::istream& in, std::ostream& out) : In(in), Out(out) {}

void TerminalUI::writeLine(std::string line) {
    line += '\n';
    Out.write(line.data(), static_cast<std::streamsize>(line.size()));
    Out.flush();
}

void TerminalUI::Say(std::string_view text) { writeLine(std::string(text)); }

void TerminalUI::Warn(std::string_view text) { writeLine(WarningColor(text)); }

void TerminalUI::Ok() { writeLine(SuccessColor("OK")); }

void TerminalUI::Failed(std::string_view text) {
    std::string block = FailureColor("FAILED");
    block += '\n';
    block += encoding::EscapeControlCharacters(text);
    block += '\n';
    writeLine(std::move(block));
    trace::Logger().Println("FAILED");
    trace::Logger().Println(std::string(text) + "\n");
}

terminal::Prompt TerminalUI::Prompt(std::string message, const PromptOptions* options) {
    return terminal::Prompt(std::move(message), {}, options ? *options : PromptOptions{}, In, Out);
}

terminal::Prompt TerminalUI::ChoicesPrompt(std::string message, std::vector<std::string> choices,
                                           const PromptOptions* options) {
    return terminal::Prompt(std::move(message), std::move(choices), options ? *options : PromptOptions{}, In, Out);
}

std::string TerminalUI::Ask(std::string_view message) {
    PromptOptions options;
    options.HideDefault = true;
    options.NoLoop = true;
    std::string answer;
    (void)Prompt(std::string(message), &options).Resolve(&answer);
    return answer;
}

std::string TerminalUI::AskForPassword(std::string_view message) {
    PromptOptions options;
    options.HideInput = true;
    options.HideDefault = true;
    options.NoLoop = true;
    std::string answer;
    (void)Prompt(std::string(message), &options).Resolve(&answer);
    return answer;
}

bool TerminalUI::Confirm(std::string_view message) { return ConfirmWithDefault(false, message); }

bool TerminalUI::ConfirmWithDefault(bool defaultValue, std::string_view message) {
    PromptOptions options;
    options.HideDefault = true;
    options.NoLoop = true;
    bool answer = defaultValue;
    (void)Prompt(std::string(message), &options).Resolve(&answer);
    return answer;
}

int TerminalUI::SelectOne(const std::vector<std::string>& choices, std::string_view message) {
    PromptOptions options;
    options.HideDefault = true;
    std::string selected;
    if (!ChoicesPrompt(std::string(message), choices, &options).Resolve(&selected)) return -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == selected) return static_cast<int>(i);
    }
    return -1;
}

std::unique_ptr<terminal::Table> TerminalUI::Table(std::vector<std::string> headers) {
    return NewPrintableTable(Out, std::move(headers));
}

std::unique_ptr<UI> NewStdUI() { return std::make_unique<TerminalUI>(platform::stdinFd, platform::standardOutput()); }

}  // namespace terminal
