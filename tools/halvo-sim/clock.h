#pragma once

#include <chrono>

namespace sim {

// Seconds on a clock that runs with real time and that tests can move
// forward, so that they see a slow provisioning through without waiting.
class SimClock {
public:
    double Now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() + offset_;
    }
    void Advance(double seconds) { offset_ += seconds; }

private:
    double offset_ = 0;
};

}  // namespace sim
