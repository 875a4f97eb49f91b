/*
 * Gathers the rows of every command group into one list sorted by name, which lookups then search
 * by halving; a list in any other order would make them miss names.
 */
#include "plugin/commands/command.h"

#include <algorithm>
#include <vector>

namespace commands {

std::span<const Command* const> AllCommands() {
    // Built once, on the first call. It holds the addresses of the groups' own rows, so those must
    // live as long as the program.
    static const std::vector<const Command*> all = [] {
        std::vector<const Command*> commands;
        for (auto group : {ClusterCommands, WorkerCommands, ResourceCommands, AuthCommands, InitCommands, EventCommands,
                           CredentialCommands}) {
            for (const Command& command : group()) commands.push_back(&command);
        }
        std::ranges::sort(commands, {}, &Command::name);
        return commands;
    }();
    return all;
}

const Command* FindCommand(std::string_view name, std::span<const Command* const> sorted) {
    const auto found = std::ranges::lower_bound(sorted, name, {}, &Command::name);
    // The search stops at the first name not less than the one asked for, which may be a different
    // command or the end, so both are checked.
    return found != sorted.end() && (*found)->name == name ? *found : nullptr;
}

}  // namespace commands
