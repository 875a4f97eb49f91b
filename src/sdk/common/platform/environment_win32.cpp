#include "sdk/common/platform/environment.h"

#include <cstdlib>

#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

std::optional<std::string> getEnvironment(std::string_view name) {
    const wchar_t* value = ::_wgetenv(widen(name).c_str());
    if (value == nullptr) return std::nullopt;
    return narrow(value);
}

std::optional<std::string> getNonEmptyEnvironment(std::string_view name) {
    std::optional<std::string> value = getEnvironment(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

void setEnvironment(std::string_view name, std::string_view value) {
    // Windows removes a variable set to the empty text; the settings readers
    // treat an empty value as unset anyway.
    ::_wputenv_s(widen(name).c_str(), widen(value).c_str());
}

void unsetEnvironment(std::string_view name) { ::_wputenv_s(widen(name).c_str(), L""); }

}  // namespace platform
