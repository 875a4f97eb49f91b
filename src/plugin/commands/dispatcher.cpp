#include "plugin/commands/dispatcher.h"

#include "plugin/models/help_template.h"
#include "sdk/common/platform/program.h"

namespace commands {

namespace {

template <class H>
std::unique_ptr<Handler> make(terminal::UI& ui, plugin::PluginContext& context, std::ostream& out) {
    return std::make_unique<H>(ui, context, out);
}

struct HandlerType {
    HandlerFactory make;
    std::vector<std::string_view> (*commands)();
};

// Each handler lists its own commands; the catalogue names them all.
constexpr HandlerType handlerTypes[] = {
    {make<Cluster>, Cluster::Commands}, {make<Worker>, Worker::Commands}, {make<Resource>, Resource::Commands},
    {make<Auth>, Auth::Commands},       {make<Init>, Init::Commands},     {make<Event>, Event::Commands},
    {make<Credential>, Credential::Commands},
};

cli::App catalogueApp() {
    cli::App app;
    app.helpName = platform::ExecutableName();
    for (const models::CLICommand& entry : models::CLICommands()) {
        cli::CommandDef command;
        command.name = std::string(entry.Name);
        command.usage = std::string(entry.Usage);
        for (const models::FlagDefinition& flag : entry.Flags) command.flags.push_back({std::string(flag.Name), flag.TakesValue()});
        app.commands.push_back(std::move(command));
    }
    app.commandHelp = [](const std::string& name) {
        const models::CLICommand* entry = models::FindCommand(name);
        return entry ? models::CommandHelp(*entry) : std::string();
    };
    return app;
}

}  // namespace

HandlerFactory HandlerFor(std::string_view command) {
    for (const HandlerType& type : handlerTypes) {
        for (std::string_view name : type.commands())
            if (name == command) return type.make;
    }
    return nullptr;
}

std::vector<std::string_view> HandledCommands() {
    std::vector<std::string_view> all;
    for (const HandlerType& type : handlerTypes) {
        for (std::string_view name : type.commands()) all.push_back(name);
    }
    return all;
}

cli::App GetCLIApp(plugin::PluginContext& context, terminal::UI& ui, std::ostream& out) {
    cli::App app = catalogueApp();
    for (cli::CommandDef& command : app.commands) {
        const HandlerFactory factory = HandlerFor(command.name);
        command.action = [factory, &ui, &context, &out](cli::Context& c) { factory(ui, context, out)->Run(c); };
    }
    return app;
}

bool JSONRequested(const std::vector<std::string>& args) {
    std::vector<std::string> commandLine{"kube"};
    commandLine.insert(commandLine.end(), args.begin(), args.end());
    return catalogueApp().SwitchGiven(commandLine, "json");
}

}  // namespace commands
