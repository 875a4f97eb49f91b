#pragma once

#include <sys/types.h>

#include <string>

namespace resources {

// Creates a directory and its missing parents with the given permission bits
// (the process umask applies). Directories that exist are left as they are.
// Returns whether the directory exists afterwards.
bool makeDirectories(const std::string& path, mode_t mode);

}  // namespace resources
