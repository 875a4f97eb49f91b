#pragma once

// One write to standard output, the part of standard_output.cpp that each
// system does its own way.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct StandardOutputWrite {
    std::size_t written = 0;
    bool readerGone = false;           // the reading end of a pipe is closed
    std::optional<std::string> error;  // any other failure, for the user
};

// Writes some of data (at least one byte unless it fails), retrying
// interrupted writes.
StandardOutputWrite WriteStandardOutputOnce(std::string_view data);

}  // namespace platform
