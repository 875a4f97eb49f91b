#include "sdk/common/platform/locale.h"

#include <cstdlib>

namespace platform {

std::string LocaleTag(std::string_view setting) {
    std::string_view tag = setting.substr(0, setting.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX") return "";
    return std::string(tag);
}

std::string UserLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return LocaleTag(value);
    }
    return "";
}

}  // namespace platform
