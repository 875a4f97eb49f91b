/*
 * Converts with the Microsoft C runtime, deriving the zone offset by calculation.
 */
#include "sdk/common/platform/local_time.h"

namespace platform {

LocalTime ToLocalTime(std::time_t moment) {
    LocalTime local;
    ::localtime_s(&local.fields, &moment);
    // Reading the local fields as if they were UTC shifts the moment by the offset: 13:00 local at
    // 12:00 UTC gives 3600. The copy is needed because _mkgmtime may change its argument.
    std::tm asUtc = local.fields;
    local.utcOffsetSeconds = static_cast<long>(::_mkgmtime(&asUtc) - moment);
    return local;
}

std::time_t FromUtc(std::tm fields) { return ::_mkgmtime(&fields); }

}  // namespace platform
