#include "sdk/common/platform/locale.h"

#include "sdk/common/platform/environment.h"

namespace platform {

std::string UserLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first non-empty variable ends the search even if its tag is empty: LC_ALL=C gives ""
        // although LANG=de_DE is set.
        if (std::optional<std::string> value = GetNonEmptyEnvironment(name)) return LocaleTag(*value);
    }
    return "";
}

}  // namespace platform
