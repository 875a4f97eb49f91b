#include <string>

#include "halvo-api/webhook.h"
#include "plugin/commands/handler.h"
#include "plugin/commands/utils.h"
#include "plugin/resources/configuration.h"
#include "plugin/resources/halvo.h"

namespace commands {

namespace {

void createWebhook(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& endpoint) {
    ui.Say("Registering webhook...");
    const std::string cluster = GetRequiredString("cluster", std::nullopt, c, ui);
    api::ClusterWebhook webhook;
    webhook.Type = GetRequiredString("type", std::nullopt, c, ui);
    webhook.URL = GetRequiredString("url", std::nullopt, c, ui);
    webhook.Level = GetRequiredString("level", std::string(resources::DefaultWebhookLevel), c, ui);
    if (Status registered = endpoint.RegisterWebhook(cluster, webhook); !registered) {
        FailWithError(registered.error().message, ui);
    }
    ui.Ok();
}

struct Call {
    cli::Context& c;
    terminal::UI& ui;
    resources::HalvoEndpoint& endpoint;
};

const CommandOf<Call> commandsOfEvent[] = {
    {"webhook-create", [](Call& x) { createWebhook(x.c, x.ui, x.endpoint); }},
};

}  // namespace

std::vector<std::string_view> Event::Commands() { return namesOf(commandsOfEvent); }

void Event::Run(cli::Context& c) {
    AssertConfigured(context, ui);
    resources::HalvoEndpoint endpoint = resources::GetHalvoEndpoint(context, "", "");
    Call call{c, ui, endpoint};
    runCommand(commandsOfEvent, c.CommandName(), call);
}

}  // namespace commands
