#pragma once

// Questions to the user: one line of free text, shown as typed or read
// without echo (passwords, keys).

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace terminal {

// A read that reached the end of the input.
inline constexpr std::string_view ErrEndOfInput = "EOF";
// A line longer than the options' MaxLength: no more of it is read.
inline constexpr std::string_view ErrInputTooLong = "input has no line end within the length limit";

// Where answers come from: a file descriptor (read unbuffered, so nothing
// beyond the answer is consumed) or a stream. Only a descriptor can be a
// terminal.
class Input {
public:
    explicit Input(int fd) : fd_(fd) {}
    explicit Input(std::istream& stream) : stream_(&stream) {}

    // 1 with a byte, 0 at the end of the input, -1 on a read error.
    int ReadByte(char& byte);
    bool IsTerminal() const;
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    std::istream* stream_ = nullptr;
};

struct PromptOptions {
    bool HideInput = false;     // read without echo
    std::size_t MaxLength = 0;  // the longest answer read, its line end not counted; 0: no limit
};

// One question: the message and "> ", then one line. It shows no default
// and asks only once; it keeps no state between Resolve calls but its
// settings.
class Prompt {
public:
    Prompt(std::string message, PromptOptions options, Input reader, std::ostream& writer);

    // Stores the answer in *answer; an empty answer leaves it as it was. On
    // an error (end of input, a read error, a line over MaxLength) *answer
    // is left as it was too.
    Status Resolve(std::string* answer) const;
    // Whether the answer is read from a terminal.
    bool ReadsTerminal() const { return reader_.IsTerminal(); }

private:
    Result<std::string> readLine() const;

    std::string message_;
    PromptOptions options_;
    mutable Input reader_;
    std::ostream* writer_;
};

}  // namespace terminal
