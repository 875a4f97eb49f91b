#pragma once

// The terminal UI: every message a command shows goes through it, to one
// output stream. Operations take finished text only; callers build messages
// by concatenation, so text from users or the service is never read as
// formatting directives.

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/nubira/terminal/prompt.h"
#include "sdk/nubira/terminal/table.h"

namespace terminal {

class UI {
public:
    virtual ~UI() = default;

    // The text and a newline.
    virtual void Say(std::string_view text) = 0;
    // "OK" in the success colour and a newline.
    virtual void Ok() = 0;

    // A free-answer question; options may be null (all off).
    virtual terminal::Prompt Prompt(std::string message, const PromptOptions* options) = 0;
    // One line read without echo on a terminal; empty when nothing was read.
    virtual std::string AskForPassword(std::string_view message) = 0;
    // Yes ("y" or "yes", in any case); no for any other answer and when
    // nothing was read.
    virtual bool Confirm(std::string_view message) = 0;

    // A table printer writing to this UI's output.
    virtual std::unique_ptr<terminal::Table> Table(std::vector<std::string> headers) = 0;
    // The output stream, for callers that write raw bytes.
    virtual std::ostream& Writer() = 0;
};

// The standard implementation over an input and an output stream, neither
// owned.
class TerminalUI : public UI {
public:
    // Reads from a descriptor (which may be a terminal).
    TerminalUI(int inFd, std::ostream& out);
    // Reads from a stream (never a terminal); for tests.
    TerminalUI(std::istream& in, std::ostream& out);

    void Say(std::string_view text) override;
    void Ok() override;

    terminal::Prompt Prompt(std::string message, const PromptOptions* options) override;
    std::string AskForPassword(std::string_view message) override;
    bool Confirm(std::string_view message) override;

    std::unique_ptr<terminal::Table> Table(std::vector<std::string> headers) override;
    std::ostream& Writer() override { return out_; }

private:
    void writeLine(std::string line);

    Input in_;
    std::ostream& out_;
};

// Whether an answer means yes: "y" or "yes", in any case.
bool IsYes(std::string_view answer);

// Standard input and standard output.
std::unique_ptr<UI> NewStdUI();

}  // namespace terminal
