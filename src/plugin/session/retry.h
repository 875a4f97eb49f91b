#pragma once

// When a request to the service is sent again by itself: only a request that
// reads, since one that changes something may have been carried out although
// its answer was lost; and only after a failure that the next moment may not
// bring again.

#include <chrono>
#include <optional>
#include <string_view>

#include "sdk/common/error.h"

namespace session {

// Attempts of one request in all.
inline constexpr int MaxAttempts = 3;
// The longest pause a service may ask for (Retry-After) that is still waited
// out; one that asks for more ends the attempts at once.
inline constexpr std::chrono::milliseconds LongestRetryAfter = std::chrono::seconds(10);

// Whether sending the request again has no effect beyond sending it once.
bool IsRepeatable(std::string_view method);

// Whether a failed attempt may pass by itself: without an answer, a dropped
// or refused connection or a time limit; with one (answered), too many
// requests (429), a gateway or the service briefly unavailable (502, 503,
// 504). A success answer whose body broke off is not among them: its start
// may have been handed on already.
bool MayPass(const Error& failure, bool answered);

// The pause after failed attempt number attempt (1 or 2): 0.5 s, then 1 s,
// or what the service asked for when that is longer. Nothing when the
// service asked for more than LongestRetryAfter.
std::optional<std::chrono::milliseconds> PauseAfter(int attempt, std::optional<std::chrono::milliseconds> asked);

}  // namespace session
