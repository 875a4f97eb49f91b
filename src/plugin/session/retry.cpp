/*
 * Stateless retry rules: the first two functions judge the method and the failure, and PauseAfter
 * gives the wait but does not check attempt against MaxAttempts.
 */
#include "plugin/session/retry.h"

#include <algorithm>

namespace session {

// The match is exact, so "get" does not count as repeatable.
bool IsRepeatable(std::string_view method) { return method == "GET" || method == "HEAD"; }

bool MayPass(const Error& failure, bool answered) {
    if (!answered) return failure.kind == ErrorKind::Transport || failure.kind == ErrorKind::Timeout;
    return failure.status == 429 || failure.status == 502 || failure.status == 503 || failure.status == 504;
}

std::optional<std::chrono::milliseconds> PauseAfter(int attempt, std::optional<std::chrono::milliseconds> asked) {
    using namespace std::chrono_literals;
    const std::chrono::milliseconds growing = attempt <= 1 ? 500ms : 1000ms;
    if (!asked) return growing;
    if (*asked > LongestRetryAfter) return std::nullopt;
    // After attempt 1, an asked 0 ms still waits 500 ms, while 3000 ms is waited in full.
    return std::max(growing, *asked);
}

}  // namespace session
