#include "plugin/commands/dispatcher.h"

#include <array>
#include <utility>

#include "plugin/models/help_template.h"
#include "sdk/common/platform/program.h"

namespace commands {

namespace {

template <class H>
std::unique_ptr<Handler> make(terminal::UI& ui, plugin::PluginContext& context) {
    return std::make_unique<H>(ui, context);
}

constexpr std::array<std::pair<std::string_view, HandlerFactory>, 22> bindings = {{
    {"cluster-create", make<Cluster>},
    {"clusters", make<Cluster>},
    {"cluster-get", make<Cluster>},
    {"cluster-rm", make<Cluster>},
    {"cluster-config", make<Cluster>},
    {"cluster-subnet-add", make<Cluster>},
    {"worker-add", make<Worker>},
    {"workers", make<Worker>},
    {"worker-get", make<Worker>},
    {"worker-rm", make<Worker>},
    {"worker-reboot", make<Worker>},
    {"worker-reload", make<Worker>},
    {"datacenters", make<Resource>},
    {"machine-types", make<Resource>},
    {"vlans", make<Resource>},
    {"subnets", make<Resource>},
    {"cluster-service-bind", make<Resource>},
    {"api", make<Auth>},
    {"credentials-set", make<Auth>},
    {"credentials-unset", make<Auth>},
    {"init", make<Init>},
    {"webhook-create", make<Event>},
}};

}  // namespace

HandlerFactory HandlerFor(std::string_view command) {
    for (const auto& [name, factory] : bindings)
        if (name == command) return factory;
    return nullptr;
}

cli::App GetCLIApp(plugin::PluginContext& context, terminal::UI& ui) {
    cli::App app;
    app.helpName = platform::ExecutableName();
    for (const models::CLICommand& entry : models::CLICommands()) {
        cli::CommandDef command;
        command.name = std::string(entry.Name);
        command.usage = std::string(entry.Usage);
        for (const models::FlagDefinition& flag : entry.Flags) command.flags.push_back({std::string(flag.Name), flag.TakesValue()});
        const HandlerFactory factory = HandlerFor(entry.Name);
        command.action = [factory, &ui, &context](cli::Context& c) { factory(ui, context)->Run(c); };
        app.commands.push_back(std::move(command));
    }
    app.commandHelp = [](const std::string& name) {
        const models::CLICommand* entry = models::FindCommand(name);
        return entry ? models::CommandHelp(*entry) : std::string();
    };
    return app;
}

}  // namespace commands
