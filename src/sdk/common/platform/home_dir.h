#pragma once

#include <string>

namespace platform {

// The user's home directory: $HOME when set and non-empty, otherwise the home
// directory of the effective user in the password database, otherwise "".
std::string homeDirectory();

}  // namespace platform
