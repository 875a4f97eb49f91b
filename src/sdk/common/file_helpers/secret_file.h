#pragma once

#include <cstddef>
#include <string>

#include "sdk/common/error.h"

namespace file_helpers {

// The longest line a secret is read from, line end not counted: keys and
// passwords are far shorter, and a file or input without a line end (such
// as /dev/zero) is then refused instead of read without end.
inline constexpr std::size_t MaxSecretLineLength = 4096;

// A secret kept in a file, as an "@FILE" argument names it, so that it stays
// out of the process list and the shell history: the file's first line
// without its line end and trailing blanks. Only that line is read. The
// error names the path and the reason, such as a first line longer than
// MaxSecretLineLength.
Result<std::string> ReadSecretFile(const std::string& path);

}  // namespace file_helpers
