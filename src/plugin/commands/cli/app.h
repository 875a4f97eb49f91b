#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands/cli/context.h"
#include "plugin/commands/cli/flag.h"
#include "plugin/commands/cli/flag_parser.h"

namespace commands {
struct Command;
}

namespace commands::cli {

// What one command line asks for, read once: the command run decides from it
// where messages go, then carries it out.
struct Invocation {
    enum class Kind {
        GeneralHelp,   // no command, help or h: the list of commands
        Version,       // --version or -v
        GlobalUsage,   // a global flag that cannot be used
        UnknownTopic,  // help for, or a run of, a name that is no command
        HelpTopic,     // help followed by a command's name
        CommandHelp,   // -h or --help with a command
        CommandUsage,  // a flag of the command that cannot be used, or more arguments than it takes
        Run,           // the command with its flags and arguments
    };
    Kind kind = Kind::GeneralHelp;
    const Command* command = nullptr;  // for HelpTopic, CommandHelp, CommandUsage and Run
    std::string topic;                 // the unknown name
    std::string error;                 // why the command line cannot be used
    // What the user may have meant: the nearest command names for
    // UnknownTopic, the nearest flag with its dashes for an undefined flag.
    std::vector<std::string> suggestions;
    std::vector<std::string> commandArgs;  // what stood behind the command's name
    ParsedFlags parsed;                    // its flags (up to a faulty one) and arguments

    // Whether the command's switch of that name is on. After a flag that
    // cannot be used it counts when it was read before the faulty flag or
    // stands after it, so that the usage error of a script's command line
    // stays off standard output.
    bool SwitchGiven(std::string_view name) const;
};

// The command-line parser over the catalogue's rows: finds the command, reads
// its flags, prints help and usage errors, and hands the command to
// runCommand.
class App {
public:
    std::string name = "nubira pel";
    std::string description = "A new cli application";
    std::string version = "0.0.0";
    std::string helpName;  // file name of the running executable
    // In name order (byte by byte).
    std::span<const Command* const> commands;
    // Renders one command's help, in the plug-in's help layout.
    std::function<std::string(const Command& command)> commandHelp;
    // Runs a command once its flags are read.
    std::function<void(const Command& command, Context& c)> runCommand;

    // Reads args, whose first element stands for the program and is skipped.
    Invocation Parse(const std::vector<std::string>& args) const;
    // Carries out what Parse read. Returns the exit status the parser asks
    // for: 0, 1 for a flag that cannot be used or more arguments than the
    // command takes (nothing ran), or 3 for an unknown command.
    int Execute(const Invocation& invocation, std::ostream& out, std::ostream& err) const;
    // Parse, then Execute.
    int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) const;

    std::string GeneralHelp() const;
};

}  // namespace commands::cli
