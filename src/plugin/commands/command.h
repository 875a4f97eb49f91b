#pragma once

// A command of the plug-in, declared once as a row in the file of its group:
// the handshake, the help, the parser and the dispatch all read this row, and
// the command run acts on what it says the command needs.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "plugin/commands/cli/context.h"
#include "plugin/commands/cli/flag.h"

namespace commands {

struct Services;

// What the command run sees to before the command's own run function.
enum class Needs : std::uint8_t {
    Nothing,
    Login,  // an account: without one the command fails before it sends anything
};

// The positional arguments a command takes, by count. The parser refuses
// more than most as a usage error before the command runs; fewer than
// fewest are left to the command, which says what is missing.
struct Arguments {
    std::uint8_t fewest = 0;
    std::uint8_t most = 0;  // AnyNumber for a list
    // The first names one of the account's clusters: when the service does
    // not know it, the command run points to the list of clusters.
    bool firstIsCluster = false;
};
inline constexpr std::uint8_t AnyNumber = UINT8_MAX;
inline constexpr Arguments NoArguments{0, 0};
inline constexpr Arguments OptionalName{0, 1};
inline constexpr Arguments OneName{1, 1};
inline constexpr Arguments OneCluster{1, 1, true};
inline constexpr Arguments ClusterAndName{2, 2, true};
inline constexpr Arguments ClusterAndNumber{2, 2, true};
inline constexpr Arguments ClusterAndTwoNames{3, 3, true};
inline constexpr Arguments ClusterAndList{2, AnyNumber, true};

// How a command writes its result, which decides where its messages go.
enum class Writes : std::uint8_t {
    Messages,        // messages, detail lines and tables on standard output
    MessagesOrJSON,  // the same, or with --json one JSON document alone on standard output
    // Service records as a table or detail lines among messages, or in the
    // format --json or -o/--output names, alone on standard output.
    RecordsInFormat,
    CredentialOnly,  // a credential for kubectl alone on standard output, every message on standard error
};

struct Command {
    std::string_view name;
    std::string_view usage;          // the usage line
    std::string_view descriptionId;  // the message id of its description
    std::initializer_list<cli::Flag> flags;
    void (*run)(cli::Context& c, Services& services);
    Needs needs = Needs::Nothing;
    Arguments arguments = NoArguments;
    Writes writes = Writes::Messages;
};

// kubectl runs it through the exec entries the plug-in writes.
inline constexpr std::string_view ClusterTokenCommandName = "cluster-token";

// The last flag of every command that shows service data.
inline constexpr cli::Flag JSONFlag = cli::SwitchFlag("json", "Print the result as JSON");
// Listed after it by every command that writes Writes::RecordsInFormat; -o
// is the short name of --output.
inline constexpr cli::Flag OutputFlag =
    cli::ValueFlag("output", "Output format: table (the default), wide, json, yaml or name");
inline constexpr cli::Flag OutputShortFlag = cli::ValueFlag("o", OutputFlag.helpId);
inline constexpr cli::Flag NoHeadersFlag =
    cli::SwitchFlag("no-headers", "With the table or wide format, print the rows without the header line");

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
// The command of that name in a list in name order, or null.
const Command* FindCommand(std::string_view name, std::span<const Command* const> sorted = AllCommands());

}  // namespace commands
