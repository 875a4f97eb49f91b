#pragma once

#include <memory>
#include <string>

#include "sdk/nubira/configuration/core_config/read_writer.h"

namespace nb {

// The host's two settings files. A file that cannot be read or written ends
// nb with "FAILED" and the error, as the host does.
std::unique_ptr<core_config::ReadWriter> OpenHostConfig();

// Prints "FAILED" and the message and ends nb with status 1.
[[noreturn]] void ExitFailed(const std::string& message);

}  // namespace nb
