#pragma once

#include <string>

#include "sdk/common/error.h"

namespace resources {

// Extracts a zip archive below destination, entries in archive order.
// Permission bits are limited to read, write and execute for owner, group
// and others, and directories stay enterable by their owner. Entries that
// would land outside destination are refused; symbolic links are written as
// regular files holding the link text. The first failing entry ends the
// extraction; what was extracted before it stays.
Status unzip(const std::string& archive, const std::string& destination);

}  // namespace resources
