#pragma once

#include <string>
#include <string_view>

namespace platform {

// The operating system's name in lower case: "linux", "windows", "darwin".
std::string OperatingSystemName();

// The line a user types in the usual shell of this system to set an
// environment variable: "export NAME=value" on POSIX shells, "SET NAME=value"
// in the Windows command shell. A value holding characters the shell would
// interpret is quoted, so pasting the line sets exactly that value.
std::string SetEnvironmentCommand(std::string_view name, std::string_view value);

}  // namespace platform
