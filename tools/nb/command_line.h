#pragma once

#include <expected>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nb {

// The arguments of one nb command: flags ("-a URL", "--apikey=KEY") and the
// rest in order.
struct CommandLine {
    std::vector<std::string> positional;
    std::map<std::string, std::string> flags;  // by the name without dashes

    bool Has(const std::string& flag) const { return flags.contains(flag); }
    std::string Flag(const std::string& name) const;
};

// Reads args against the flags a command takes: names that take a value and
// switches. An unknown flag or a missing value is an error.
std::expected<CommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args,
                                                         const std::set<std::string>& valued,
                                                         const std::set<std::string>& switches = {});

}  // namespace nb
