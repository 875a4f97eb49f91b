#include "plugin/commands/endpoint_check.h"
#include "plugin/commands/handler.h"
#include "plugin/resources/configuration.h"

namespace commands {

namespace {

struct Call {
    cli::Context& c;
    terminal::UI& ui;
    plugin::PluginContext& context;
};

// Works before any login: it only chooses and checks the service endpoint.
const CommandOf<Call> commandsOfInit[] = {
    {"init",
     [](Call& x) { ValidateHalvoEndpoint(x.ui, x.context, x.c.String(std::string(resources::ConfigInitHostFlag))); }},
};

}  // namespace

std::vector<std::string_view> Init::Commands() { return namesOf(commandsOfInit); }

void Init::Run(cli::Context& c) {
    Call call{c, ui, context};
    runCommand(commandsOfInit, c.CommandName(), call);
}

}  // namespace commands
