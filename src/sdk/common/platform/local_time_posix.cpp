/*
 * Converts with the C library: localtime_r fills the caller's own struct, and its tm_gmtoff
 * already includes daylight saving time.
 */
#include "sdk/common/platform/local_time.h"

namespace platform {

LocalTime ToLocalTime(std::time_t moment) {
    LocalTime local;
    ::localtime_r(&moment, &local.fields);
    local.utcOffsetSeconds = local.fields.tm_gmtoff;
    return local;
}

std::time_t FromUtc(std::tm fields) { return ::timegm(&fields); }

}  // namespace platform
