#pragma once

// Terminal services: whether a descriptor is a terminal, unbuffered reads,
// echo control with a guard that survives an interrupt, and signal settings.

#include <cstddef>
#include <optional>
#include <string_view>

#include "sdk/common/platform/interrupt.h"

namespace platform {

inline constexpr int StdinFd = 0;
inline constexpr int StdoutFd = 1;
inline constexpr int StderrFd = 2;

bool IsTerminal(int fd);

// Reads one byte from fd. Returns 1 with the byte, 0 at end of input, -1 on
// an error (interrupted reads are retried).
int ReadByte(int fd, char& byte);

// Writes all of data to fd; errors are ignored (the caller has nowhere to
// report them). Text goes out as given: UTF-8 with "\n" line ends. A Windows
// console gets it as UTF-16, with colour codes shown as colours.
void WriteAll(int fd, std::string_view data);

// A write to a closed pipe fails with an error instead of ending the process.
void IgnoreBrokenPipe();

// Switches echo off on a terminal for as long as it lives, keeping line
// editing and processed input. While echo is off, an interrupt restores the
// saved mode before it ends the process (see OnInterrupt), so the user's
// terminal is never left without echo.
class HiddenInput {
public:
    explicit HiddenInput(int fd);
    ~HiddenInput();
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

    // False when the terminal mode could not be read or changed.
    bool Active() const { return active_; }

private:
    int fd_;
    bool active_ = false;
    std::optional<OnInterrupt> restoreOnInterrupt_;
};

}  // namespace platform
