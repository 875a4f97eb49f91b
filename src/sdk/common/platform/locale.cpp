/*
 * Cuts a locale setting at its first '.' or '@', before the comparison, so "C.UTF-8" counts as
 * "C".
 */
#include "sdk/common/platform/locale.h"

namespace platform {

std::string LocaleTag(std::string_view setting) {
    std::string_view tag = setting.substr(0, setting.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX") return "";
    return std::string(tag);
}

}  // namespace platform
