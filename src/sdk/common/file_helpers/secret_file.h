#pragma once

#include <string>

#include "sdk/common/error.h"

namespace file_helpers {

// A secret kept in a file, as an "@FILE" argument names it, so that it stays
// out of the process list and the shell history: the file's first line
// without its line end and trailing blanks. The error names the path and
// the reason.
Result<std::string> ReadSecretFile(const std::string& path);

}  // namespace file_helpers
