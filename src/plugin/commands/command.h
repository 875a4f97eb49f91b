#pragma once

// A command of the plug-in, declared once in the file of its group: the
// handshake, the help, the parser and the dispatch all read this entry.

#include <initializer_list>
#include <span>
#include <string_view>

#include "plugin/commands/cli/context.h"
#include "plugin/commands/cli/flag.h"

namespace commands {

struct Services;

struct Command {
    std::string_view name;
    std::string_view usage;          // the usage line
    std::string_view descriptionId;  // the message id of its description
    std::initializer_list<cli::Flag> flags;
    void (*run)(cli::Context& c, Services& services);
};

// kubectl runs it through the exec entries the plug-in writes.
inline constexpr std::string_view ClusterTokenCommandName = "cluster-token";

// The last flag of every command that shows service data.
inline constexpr cli::Flag JSONFlag = cli::SwitchFlag("json", "Print the result as JSON");

// The commands of each group, in the group's file.
std::span<const Command> ClusterCommands();
std::span<const Command> WorkerCommands();
std::span<const Command> ResourceCommands();
std::span<const Command> AuthCommands();
std::span<const Command> InitCommands();
std::span<const Command> EventCommands();
std::span<const Command> CredentialCommands();

// Every command of the plug-in, in name order (byte by byte), as the
// handshake lists them.
std::span<const Command* const> AllCommands();
// The command of that name, or null.
const Command* FindCommand(std::string_view name);

}  // namespace commands
