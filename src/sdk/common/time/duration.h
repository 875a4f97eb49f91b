#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace timing {

// A duration written as a sequence of numbers with units, as Go writes them:
// "90s", "45m", "1h30m", "1.5h", "500ms" (units h, m, s, ms, us, µs, ns; "0"
// alone is zero). Nothing for anything else, a sign included.
std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text);

// Whole seconds the short way: "45s", "4m12s", "1h0m5s"; "0s" for less than
// a second.
std::string FormatDuration(std::chrono::milliseconds duration);

}  // namespace timing
