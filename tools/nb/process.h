#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sdk/common/error.h"

namespace nb {

// Runs a program and returns what it wrote on standard output; a failure to
// start, a time-out or a non-zero exit status is an error.
Result<std::string> CaptureOutput(const std::string& program, const std::vector<std::string>& args,
                                  std::chrono::seconds timeout);

// Replaces nb by the program, with NUBIRA_PLUGIN_NAMESPACE set; returns only
// when the program cannot be started.
Error ExecPlugin(const std::string& program, const std::string& pluginNamespace, const std::vector<std::string>& args);

}  // namespace nb
