#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace timing {

// The time now; tests give a fixed one.
using Clock = std::function<std::chrono::system_clock::time_point()>;
// Waits; tests record the wait instead.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

std::chrono::system_clock::time_point SystemNow();
void SystemSleep(std::chrono::milliseconds duration);

// Whole seconds since the Unix epoch.
std::int64_t UnixSeconds(std::chrono::system_clock::time_point time);

}  // namespace timing
