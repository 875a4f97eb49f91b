#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The process environment, in UTF-8 on every system.

// The variable's value; nothing when it is not set.
std::optional<std::string> GetEnvironment(std::string_view name);
// The variable's value when it is set and not empty.
std::optional<std::string> GetNonEmptyEnvironment(std::string_view name);
void SetEnvironment(std::string_view name, std::string_view value);
void UnsetEnvironment(std::string_view name);

}  // namespace platform
