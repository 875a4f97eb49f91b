#include "sdk/common/platform/local_time.h"

namespace platform {

LocalTime localTime(std::time_t moment) {
    LocalTime local;
    ::localtime_s(&local.fields, &moment);
    std::tm asUtc = local.fields;
    local.utcOffsetSeconds = static_cast<long>(::_mkgmtime(&asUtc) - moment);
    return local;
}

std::time_t fromUtc(std::tm fields) { return ::_mkgmtime(&fields); }

}  // namespace platform
