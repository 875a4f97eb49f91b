#pragma once

#include <ctime>

namespace platform {

// A moment in the local time zone, with the zone's offset from UTC then.
struct LocalTime {
    std::tm fields{};
    long utcOffsetSeconds = 0;
};
LocalTime ToLocalTime(std::time_t moment);

// The moment a broken-down UTC time names (the inverse of gmtime).
std::time_t FromUtc(std::tm fields);

}  // namespace platform
