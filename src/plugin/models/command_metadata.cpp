#include "plugin/models/command_metadata.h"

#include <optional>

#include "plugin/commands/command.h"
#include "plugin/models/help_template.h"

namespace models {

namespace {

constexpr std::string_view Category = "pel";
constexpr std::string_view NamespaceDescriptionId = "Plug-in for the Korvane Nubira Pelorin Service";

struct Catalogue {
    std::vector<CLICommand> commands;
    std::vector<pluginsdk::Namespace> namespaces;
};

std::optional<Catalogue>& catalogue() {
    static std::optional<Catalogue> built;
    return built;
}

Catalogue& builtCatalogue() {
    if (!catalogue()) BuildCatalogue(Untranslated);
    return *catalogue();
}

}  // namespace

std::string Untranslated(std::string_view id) { return std::string(id); }

void BuildCatalogue(Translate translate) {
    Catalogue built;
    const std::span<const commands::Command* const> declared = commands::AllCommands();
    built.commands.reserve(declared.size());
    for (const commands::Command* source : declared) {
        CLICommand command{source, source->name, source->usage, translate(source->descriptionId), Category, {}};
        command.Flags.reserve(source->flags.size());
        for (const commands::cli::Flag& flag : source->flags) {
            command.Flags.push_back({flag.name, flag.takesValue ? FlagKind::Value : FlagKind::Switch, translate(flag.helpId)});
        }
        built.commands.push_back(std::move(command));
    }
    built.namespaces.push_back({std::string(Category), translate(NamespaceDescriptionId)});
    catalogue() = std::move(built);

    HelpTemplate help;
    help.Name = translate(help.Name);
    help.Alias = translate(help.Alias);
    help.Usage = translate(help.Usage);
    help.Options = translate(help.Options);
    SetCommandHelpTemplate(std::move(help));
}

std::vector<CLICommand>& CLICommands() { return builtCatalogue().commands; }

const CLICommand* FindCommand(std::string_view name) {
    for (const CLICommand& command : CLICommands()) {
        if (command.Name == name) return &command;
    }
    return nullptr;
}

const std::vector<pluginsdk::Namespace>& Namespaces() { return builtCatalogue().namespaces; }

std::vector<pluginsdk::Command> GetPluginCommandDefinition() {
    // An insertion sort: the catalogue is short and normally sorted already.
    NameSorter sorter(CLICommands());
    for (std::size_t i = 1; i < sorter.Len(); ++i) {
        for (std::size_t j = i; j > 0 && sorter.Less(j, j - 1); --j) sorter.Swap(j, j - 1);
    }

    std::vector<pluginsdk::Command> commands;
    commands.reserve(CLICommands().size());
    for (const CLICommand& entry : CLICommands()) {
        pluginsdk::Command command;
        command.Namespace = entry.Category;
        command.Name = entry.Name;
        command.Description = entry.Description;
        command.Usage = entry.Usage;
        command.Flags.reserve(entry.Flags.size());
        for (const FlagDefinition& flag : entry.Flags) {
            command.Flags.push_back({std::string(flag.Name), flag.Usage, flag.TakesValue()});
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

}  // namespace models
