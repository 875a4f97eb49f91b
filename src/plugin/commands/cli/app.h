#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/commands/cli/context.h"
#include "plugin/commands/cli/flag.h"

namespace commands::cli {

struct ParsedFlags;

struct CommandDef {
    std::string name;
    std::string usage;  // shown beside the name in the general help
    std::vector<Flag> flags;
    std::function<void(Context&)> action;
};

// The command-line parser: finds the command, reads its flags, prints help
// and usage errors, and runs the command's action.
class App {
public:
    std::string name = "nubira pel";
    std::string description = "A new cli application";
    std::string version = "0.0.0";
    std::string helpName;  // file name of the running executable
    std::vector<CommandDef> commands;
    // Renders one command's help, in the plug-in's help layout.
    std::function<std::string(const std::string& command)> commandHelp;

    // Runs args, whose first element stands for the program and is skipped.
    // Returns the exit status the parser asks for: 0, 1 for a flag that
    // cannot be used (nothing ran), or 3 for an unknown command.
    int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) const;

    std::string GeneralHelp() const;

    // Whether args run a command that declares the switch, with it set: false
    // for help and an unknown command; after a flag that cannot be used,
    // whether the switch was read before it.
    bool SwitchGiven(const std::vector<std::string>& args, const Flag& flag) const;

private:
    // The command that args name, with the arguments behind its name; null
    // when args ask for something else (help, the version, a usage error).
    const CommandDef* commandOf(const std::vector<std::string>& args, std::vector<std::string>& commandArgs) const;
    // Reads a command's flags; the error text of a flag that cannot be used.
    std::optional<std::string> parseCommandFlags(const CommandDef& command, const std::vector<std::string>& args,
                                                 ParsedFlags& parsed) const;
    const CommandDef* find(const std::string& name) const;
    int runCommand(const CommandDef& command, std::vector<std::string> args, std::ostream& out) const;
    int showHelpFor(const std::string& name, std::ostream& out, std::ostream& err) const;
};

}  // namespace commands::cli
