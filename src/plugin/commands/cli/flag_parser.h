#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plugin/commands/cli/flag.h"

namespace commands::cli {

struct ParsedFlags {
    std::map<std::string, std::string> values;  // switches hold "true" or "false"
    std::vector<std::string> positional;
    // The name, as typed without its dashes, of a flag that is not defined,
    // when that is what ended the reading.
    std::string undefinedFlag;
};

enum class FlagPlacement {
    Leading,   // flags only in front: the first other argument ends them
    Anywhere,  // flags may stand between and after the other arguments
};

// Reads the flags of args; a "--" ends the flags and is consumed, so what
// follows it (a negative number, a name starting with "-") is positional.
// Returns the error text of a flag that cannot be used.
std::optional<std::string> ParseFlags(std::span<const Flag> defs, const std::vector<std::string>& args,
                                      ParsedFlags& parsed, FlagPlacement placement);

}  // namespace commands::cli
