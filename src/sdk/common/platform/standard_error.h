#pragma once

// Standard error as a stream (standard output: standard_output.h).

#include <ostream>

namespace platform {

// The process's standard error, unbuffered: each piece goes out through
// writeAll at once, in order with what other writers send there. Built on
// first use, so that a run that never writes there does not construct the
// standard library's streams.
std::ostream& StandardError();

}  // namespace platform
