#pragma once

#include <string>
#include <vector>

#include "plugin/commands/cli/app.h"
#include "plugin/commands/services.h"

namespace commands {

// The parser over the catalogue, every command running with services.
cli::App GetCLIApp(Services& services);

// Whether the command line (command name first) runs a command with its
// switch --json given; its messages then go to standard error.
bool JSONRequested(const std::vector<std::string>& args);

// Whether the command line asks for cluster-token, whose standard output is
// a credential for kubectl and nothing else: no update check, every message
// on standard error.
bool PrintsCredentialOnly(const std::vector<std::string>& args);

}  // namespace commands
