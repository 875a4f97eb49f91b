/*
 * Reads and changes the process environment through the C library, passing bytes through
 * unconverted. Names and values are first copied into a std::string, because the C functions need
 * a terminating zero that a string_view does not promise.
 */
#include "sdk/common/platform/environment.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> GetEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return value;
}

std::optional<std::string> GetNonEmptyEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return value;
}

void SetEnvironment(std::string_view name, std::string_view value) {
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void UnsetEnvironment(std::string_view name) { ::unsetenv(std::string(name).c_str()); }

}  // namespace platform
