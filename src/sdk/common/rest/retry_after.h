#pragma once

#include <chrono>
#include <optional>

#include "sdk/common/rest/header.h"

namespace rest {

// The pause a response's Retry-After header asks for before the request is
// sent again: a number of seconds ("120"), or a date in the form HTTP sends
// dates ("Wed, 21 Oct 2015 07:28:00 GMT") counted from now, where a date
// already passed asks for no pause. Nothing when the header is absent or
// written any other way.
std::optional<std::chrono::milliseconds> RetryAfter(const Header& header, std::chrono::system_clock::time_point now);

}  // namespace rest
