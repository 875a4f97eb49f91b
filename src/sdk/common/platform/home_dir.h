#pragma once

#include <string>

namespace platform {

// The user's home directory, otherwise "". POSIX: $HOME when set and not
// empty, otherwise the effective user's entry in the password database.
// Windows: HOMEDRIVE and HOMEPATH joined without a separator, or when that is
// empty USERPROFILE.
std::string homeDirectory();

}  // namespace platform
