#include "sdk/common/platform/local_time.h"

namespace platform {

LocalTime localTime(std::time_t moment) {
    LocalTime local;
    ::localtime_r(&moment, &local.fields);
    local.utcOffsetSeconds = local.fields.tm_gmtoff;
    return local;
}

std::time_t fromUtc(std::tm fields) { return ::timegm(&fields); }

}  // namespace platform
