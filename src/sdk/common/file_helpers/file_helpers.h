#pragma once

#include <string>

namespace file_helpers {

// True when the file system reports the path's status; false on any error,
// whether the path is missing or cannot be examined.
bool FileExists(const std::string& path);

}  // namespace file_helpers
