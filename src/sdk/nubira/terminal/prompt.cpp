#include "sdk/nubira/terminal/prompt.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "sdk/common/platform/terminal.h"
#include "sdk/nubira/terminal/color.h"

namespace terminal {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimSpace(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

int Input::ReadByte(char& byte) {
    if (fd_ >= 0) return platform::ReadByte(fd_, byte);
    if (stream_ == nullptr) return 0;
    const int c = stream_->get();
    if (c != std::char_traits<char>::eof()) {
        byte = static_cast<char>(c);
        return 1;
    }
    return stream_->bad() ? -1 : 0;
}

bool Input::IsTerminal() const { return fd_ >= 0 && platform::IsTerminal(fd_); }

Prompt::Prompt(std::string message, PromptOptions options, Input reader, std::ostream& writer)
    : message_(std::move(message)), options_(options), reader_(reader), writer_(&writer) {}

Status Prompt::Resolve(std::string* answer) const {
    std::string shown = message_;
    shown += PromptColor(">");
    shown += ' ';
    *writer_ << shown;
    writer_->flush();

    const bool terminal = reader_.IsTerminal();
    const bool hidden = options_.HideInput && terminal;
    Result<std::string> line;
    {
        std::optional<platform::HiddenInput> noEcho;
        if (hidden) noEcho.emplace(reader_.Fd());
        line = readLine();
    }
    if (line) {
        // Typed without echo, spaces may belong to a password: only the
        // carriage return of a CRLF line end goes.
        if (!hidden) *line = std::string(trimSpace(*line));
        else if (!line->empty() && line->back() == '\r') line->pop_back();
    }
    // Hidden input ends the question's line itself, as the typed line end
    // was not echoed; a redirected answer is shown after the question as if
    // it had been typed.
    if (options_.HideInput) {
        *writer_ << '\n';
    } else if (!terminal && line) {
        *writer_ << *line << '\n';
    }
    writer_->flush();

    if (!line) return std::unexpected(line.error());
    if (!line->empty()) *answer = std::move(*line);
    return {};
}

// One line without its line end, read a byte at a time so that nothing after
// it is consumed.
Result<std::string> Prompt::readLine() const {
    std::string line;
    char byte = 0;
    for (;;) {
        const int n = reader_.ReadByte(byte);
        if (n == 0) return Fail(std::string(ErrEndOfInput));
        if (n < 0) return Fail("read error: " + std::string(std::strerror(errno)));
        if (byte == '\n') return line;
        if (options_.MaxLength > 0 && line.size() == options_.MaxLength) return Fail(std::string(ErrInputTooLong));
        line += byte;
    }
}

}  // namespace terminal
