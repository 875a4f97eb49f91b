/*
 * Supplies the real clock and sleep from the standard library.
 */
#include "sdk/common/time/clock.h"

#include <thread>

namespace timing {

std::chrono::system_clock::time_point SystemNow() { return std::chrono::system_clock::now(); }

void SystemSleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

// The cast cuts toward zero, so 1.5 seconds before the epoch gives -1.
std::int64_t UnixSeconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace timing
