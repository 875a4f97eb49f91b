#pragma once

#include <string>

namespace platform {

// Remembers the path the program was started with (argv[0]).
void SetProgramPath(const char* path);
// The last element of that path, e.g. "pelorin-service".
std::string ExecutableName();

}  // namespace platform
