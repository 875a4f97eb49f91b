#pragma once

#include <string_view>

namespace platform {

// Writes all of `bytes` to the descriptor, retrying short and interrupted
// writes. Returns 0, or the error number of the write that failed.
int WriteFully(int fd, std::string_view bytes);

}  // namespace platform
