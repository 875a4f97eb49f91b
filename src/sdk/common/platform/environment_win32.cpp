#include "sdk/common/platform/environment.h"

#include <cstdlib>

#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

std::optional<std::string> GetEnvironment(std::string_view name) {
    const wchar_t* value = ::_wgetenv(Widen(name).c_str());
    if (value == nullptr) return std::nullopt;
    return Narrow(value);
}

std::optional<std::string> GetNonEmptyEnvironment(std::string_view name) {
    std::optional<std::string> value = GetEnvironment(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

void SetEnvironment(std::string_view name, std::string_view value) {
    // Windows removes a variable set to the empty text; the settings readers
    // treat an empty value as unset anyway.
    ::_wputenv_s(Widen(name).c_str(), Widen(value).c_str());
}

void UnsetEnvironment(std::string_view name) { ::_wputenv_s(Widen(name).c_str(), L""); }

}  // namespace platform
