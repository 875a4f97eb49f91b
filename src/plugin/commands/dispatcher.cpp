#include "plugin/commands/dispatcher.h"

#include "plugin/commands/command.h"
#include "plugin/models/help_template.h"
#include "sdk/common/platform/program.h"

namespace commands {

namespace {

// The parser's view of the catalogue; each command runs with services when
// they are given.
cli::App catalogueApp(Services* services) {
    cli::App app;
    app.helpName = platform::ExecutableName();
    for (const models::CLICommand& entry : models::CLICommands()) {
        cli::CommandDef command;
        command.name = std::string(entry.Name);
        command.usage = std::string(entry.Usage);
        command.flags.assign(entry.Declaration->flags.begin(), entry.Declaration->flags.end());
        if (services) {
            command.action = [run = entry.Declaration->run, services](cli::Context& c) { run(c, *services); };
        }
        app.commands.push_back(std::move(command));
    }
    app.commandHelp = [](const std::string& name) {
        const models::CLICommand* entry = models::FindCommand(name);
        return entry ? models::CommandHelp(*entry) : std::string();
    };
    return app;
}

}  // namespace

cli::App GetCLIApp(Services& services) { return catalogueApp(&services); }

bool JSONRequested(const std::vector<std::string>& args) {
    std::vector<std::string> commandLine{"kube"};
    commandLine.insert(commandLine.end(), args.begin(), args.end());
    return catalogueApp(nullptr).SwitchGiven(commandLine, JSONFlag);
}

bool PrintsCredentialOnly(const std::vector<std::string>& args) {
    return !args.empty() && args.front() == ClusterTokenCommandName;
}

}  // namespace commands
