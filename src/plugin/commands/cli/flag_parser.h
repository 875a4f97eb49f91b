#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plugin/commands/cli/app.h"

namespace commands::cli {

struct ParsedFlags {
    std::map<std::string, std::string> values;  // switches hold "true" or "false"
    std::vector<std::string> positional;
};

// Reads flags from the front of args until the first argument that is not a
// flag; a "--" ends the flags and is consumed. Returns the error text of a
// flag that cannot be used.
std::optional<std::string> parseFlags(const std::vector<FlagDef>& defs, const std::vector<std::string>& args,
                                      ParsedFlags& parsed);

// Moves the arguments from the first flag-like one (up to "--") in front of
// the ones before it, so flags may follow positional arguments.
std::vector<std::string> reorderArgs(const std::vector<std::string>& args);

}  // namespace commands::cli
