#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The process environment, in UTF-8 on every system.

// The variable's value; nothing when it is not set.
std::optional<std::string> getEnvironment(std::string_view name);
// The variable's value when it is set and not empty.
std::optional<std::string> getNonEmptyEnvironment(std::string_view name);
void setEnvironment(std::string_view name, std::string_view value);
void unsetEnvironment(std::string_view name);

}  // namespace platform
