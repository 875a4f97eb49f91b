#include "plugin/models/command_metadata.h"

#include <optional>

#include "plugin/models/help_template.h"

namespace models {

namespace {

struct FlagSource {
    std::string_view name;
    FlagKind kind;
    std::string_view helpId;
};

struct CommandSource {
    std::string_view name;
    std::string_view usage;
    std::string_view descriptionId;
    std::initializer_list<FlagSource> flags;
};

constexpr FlagKind Switch = FlagKind::Switch;
constexpr FlagKind Value = FlagKind::Value;

// The last flag of every command that shows service data.
constexpr FlagSource jsonSwitch{"json", Switch, "Print the result as JSON"};

// In name order. Descriptions and help texts are message ids: the English
// text, except the help of api-version.
const CommandSource sources[] = {
    {"api", "nb pel api [HOST]", "View or set the service API endpoint",
     {{"skip-ssl-validation", Switch, "Allow insecure SSL certificate"}, {"api-version", Value, "Set API version"}}},
    {"cluster-config", "nb pel cluster-config <name or id>", "Download configuration files for a cluster",
     {{"merge", Switch, "Merge the configuration into your kubeconfig file and make it the current context"},
      {"overwrite-existing", Switch,
       "With --merge, replace entries of the same name that were not merged from this cluster"},
      {"auth", Value,
       "How kubectl signs in: exec (runs nb pel cluster-token, renewed by itself; the default with --merge) or "
       "token (the token as downloaded, until it expires)"}}},
    {"cluster-create", "nb pel cluster-create --datacenter <dc> --name <name>", "Create a cluster",
     {{"name", Value, "Cluster name"},
      {"datacenter", Value, "Data center name"},
      {"public-vlan", Value, "Public VLAN name"},
      {"private-vlan", Value, "Private VLAN name"},
      {"workers", Value, "Number of cluster worker nodes"},
      {"machine-type", Value, "Machine type of the workers"},
      {"isolation", Value, "Isolation type: private or public"}}},
    {"cluster-get", "nb pel cluster-get <name or id>", "View details for a cluster", {jsonSwitch}},
    {"cluster-rm", "nb pel cluster-rm <name or id>", "Delete a cluster",
     {{"f", Switch, "Force cluster removal, no user prompt"}}},
    {"cluster-service-bind", "nb pel cluster-service-bind <cluster ID> <namespace> <service instance name or ID>",
     "Bind a Nubira service to a Kubernetes namespace", {}},
    {"cluster-subnet-add", "nubira pel cluster-subnet-add <cluster name or id> <subnet id>",
     "Make an existing subnets in a provided Tavrix account available to a cluster", {}},
    {"cluster-token", "nb pel cluster-token <name or id>", "Print a Kubernetes credential for a cluster", {}},
    {"clusters", "nb pel clusters", "View details for all clusters", {jsonSwitch}},
    {"credentials-set", "nubira pel credentials-set", "Store account credentials for commands that interact with Tavrix",
     {{"tavrix-username", Value, "Required, tavrix acount username"},
      {"tavrix-api-key", Value, "Required, Tavrix account API key"}}},
    {"credentials-unset", "nubira pel credentials-unset", "Remove previously stored account credentials", {}},
    {"datacenters", "nb pel datacenters", "List data centers", {jsonSwitch}},
    {"init", "nb pel init", "Initialize authentication tokens",
     {{"host", Value, "View or set the service API endpoint"},
      {"cluster", Value, "Specify the cluster ID to initialize"},
      {"u", Value, "Specify the Nubira user"},
      {"p", Value, "Specify the Nubira password"}}},
    {"machine-types", "nb pel machine-types <datacenter>", "List data center machine types", {jsonSwitch}},
    {"subnets", "nubira pel subnets", "List of existing subnets in a provided Tavrix account", {jsonSwitch}},
    {"vlans", "nubira pel vlans <datacenter>", "List of valid VLANs for given datacenter", {jsonSwitch}},
    {"webhook-create", "nb pel webhook-create --cluster <cluster> --type <type> --url <url> --level <level>",
     "Register a webhook",
     {{"cluster", Value, "Cluster name or id"},
      {"type", Value, "Webhook type, only 'slack' is supported for now"},
      {"url", Value, "Webhook URL"},
      {"level", Value, "Notification level, 'Normal' or 'Warning', 'Warning' as the default"}}},
    {"worker-add", "nb pel worker-add <cluster name or id> <number to add>", "Add a worker node to a cluster", {}},
    {"worker-get", "nb pel worker-get <id of worker>", "Get a worker node", {jsonSwitch}},
    {"worker-reboot", "nb pel worker-reboot <cluster name or id> [worker1 worker2 ..]", "Reboot worker node for a cluster",
     {{"f", Switch, "Force worker reboot, no user prompt"}, {"hard", Switch, "Perform a hard reboot"}}},
    {"worker-reload", "nb pel worker-reload <cluster name or id> [worker1 worker2 ..]", "Reload worker node for a cluster",
     {{"f", Switch, "Force worker reload, no user prompt"}}},
    {"worker-rm",
     "nb pel worker-rm <cluster name or id> [worker1 worker2 ..].  If you don't type in a list of worker ids all the "
     "workers will be deleted.",
     "Remove worker for a given cluster", {{"f", Switch, "Force worker removal, no user prompt"}}},
    {"workers", "nb pel workers <cluster name or id>", "List worker nodes for a cluster", {jsonSwitch}},
};

constexpr std::string_view category = "pel";
constexpr std::string_view namespaceDescriptionId = "Plug-in for the Korvane Nubira Pelorin Service";

struct Catalogue {
    std::vector<CLICommand> commands;
    std::vector<plugin::Namespace> namespaces;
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
    built.commands.reserve(std::size(sources));
    for (const CommandSource& source : sources) {
        CLICommand command{source.name, source.usage, translate(source.descriptionId), category, {}};
        command.Flags.reserve(source.flags.size());
        for (const FlagSource& flag : source.flags) command.Flags.push_back({flag.name, flag.kind, translate(flag.helpId)});
        built.commands.push_back(std::move(command));
    }
    built.namespaces.push_back({std::string(category), translate(namespaceDescriptionId)});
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

const std::vector<plugin::Namespace>& Namespaces() { return builtCatalogue().namespaces; }

std::vector<plugin::Command> GetPluginCommandDefinition() {
    // An insertion sort: the catalogue is short and normally sorted already.
    NameSorter sorter(CLICommands());
    for (std::size_t i = 1; i < sorter.Len(); ++i) {
        for (std::size_t j = i; j > 0 && sorter.Less(j, j - 1); --j) sorter.Swap(j, j - 1);
    }

    std::vector<plugin::Command> commands;
    commands.reserve(CLICommands().size());
    for (const CLICommand& entry : CLICommands()) {
        plugin::Command command;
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
