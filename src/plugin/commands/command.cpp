#include "plugin/commands/command.h"

#include <algorithm>
#include <vector>

namespace commands {

std::span<const Command* const> AllCommands() {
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

const Command* FindCommand(std::string_view name) {
    const std::span<const Command* const> all = AllCommands();
    const auto found = std::ranges::lower_bound(all, name, {}, &Command::name);
    return found != all.end() && (*found)->name == name ? *found : nullptr;
}

}  // namespace commands
