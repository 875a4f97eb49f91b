#pragma once

#include <ostream>
#include <string>

namespace pluginsdk {

// Ends the running command. Thrown with a text; caught once, at the top of
// the command run, where the exit rule turns it into the process status.
struct Abort {
    std::string value;
};

[[noreturn]] inline void AbortWith(std::string value) { throw Abort{std::move(value)}; }

// The exit rule: a decimal integer value (optional sign, digits only) is the
// exit status and prints nothing; any other value is printed with a newline
// on out and the status is 1.
int ExitStatusFor(const Abort& abort, std::ostream& out);

}  // namespace pluginsdk
