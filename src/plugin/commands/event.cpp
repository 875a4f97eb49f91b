#include <string>

#include "halvo-api/webhook.h"
#include "plugin/commands/handler.h"
#include "plugin/commands/utils.h"
#include "plugin/resources/configuration.h"
#include "plugin/resources/halvo.h"

namespace commands {

void Event::Run(cli::Context& c) {
    AssertConfigured(context, ui);
    resources::HalvoEndpoint endpoint = resources::GetHalvoEndpoint(context, "", "");
    if (c.CommandName() != "webhook-create") return;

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

}  // namespace commands
