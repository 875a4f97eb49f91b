#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace pluginsdk {

// Ends the running command. Caught once, at the top of the command run,
// which prints the message (when there is one) and exits with the status.
struct Abort {
    int status = 1;
    // Printed with a newline where the command's messages go; none when the
    // command has said everything already.
    std::optional<std::string> message;
};

// Ends the command with status 1 after the message and a newline; an empty
// message leaves one empty line.
[[noreturn]] inline void AbortWith(std::string message) { throw Abort{1, std::move(message)}; }
// Ends the command with the status and prints nothing more.
[[noreturn]] inline void AbortWithStatus(int status) { throw Abort{status, std::nullopt}; }

// Prints the abort's message on out and returns its status.
int ExitStatusFor(const Abort& abort, std::ostream& out);

}  // namespace pluginsdk
