#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace timing {

// RFC 3339 text with seconds and the local zone offset ("Z" for UTC).
std::string FormatRFC3339(std::chrono::system_clock::time_point t);

// RFC 3339 text with a zone ("Z" or an offset) and an optional fraction of
// a second, kept to the nanosecond.
Result<std::chrono::system_clock::time_point> ParseRFC3339(std::string_view text);

}  // namespace timing
