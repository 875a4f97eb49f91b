#pragma once

// Standard output as a stream that knows why a write failed. A reader that
// went away (a closed pipe, as in `| head -1`) is not a failure of the
// command: later output is dropped quietly and the command ends as it would
// have. Any other write error (a full disk, /dev/full) stops the output and
// is kept, so the command run can report it and fail.

#include <optional>
#include <ostream>
#include <string>

namespace platform {

// The process's standard output, buffered until flushed. The first use
// turns the broken-pipe signal into a write error.
std::ostream& StandardOutput();

// Why writing standard output failed, or nothing while every write has
// worked or only the reader has gone.
std::optional<std::string> StandardOutputError();

}  // namespace platform
