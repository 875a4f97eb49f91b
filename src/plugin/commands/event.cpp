/*
 * Registers a webhook for a cluster and publishes that one command, with its flags and its login
 * requirement, as a table row. Running it opens the configured session, collects the four values,
 * hands them to the service in one call and prints OK unless that call failed.
 */
#include <string>

#include "halvo-api/webhook.h"
#include "plugin/commands/command.h"
#include "plugin/commands/services.h"
#include "plugin/commands/utils.h"
#include "plugin/session/configuration.h"
#include "plugin/session/halvo.h"

namespace commands {

namespace {

constexpr cli::Flag Cluster = cli::ValueFlag("cluster", "Cluster name or id");
constexpr cli::Flag Type = cli::ValueFlag("type", "Webhook type, only 'slack' is supported for now");
constexpr cli::Flag Url = cli::ValueFlag("url", "Webhook URL");
constexpr cli::Flag Level =
    cli::ValueFlag("level", "Notification level, 'Normal' or 'Warning', 'Warning' as the default");

void createWebhook(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint endpoint = ConfiguredSession(services);
    ui.Say("Registering webhook...");
    const std::string clusterName = GetRequiredString(Cluster, std::nullopt, c, ui);
    api::ClusterWebhook webhook;
    webhook.Type = GetRequiredString(Type, std::nullopt, c, ui);
    webhook.URL = GetRequiredString(Url, std::nullopt, c, ui);
    // The level is the one value passed with a default, so it can be left out; cluster, type and
    // URL are passed std::nullopt instead.
    webhook.Level = GetRequiredString(Level, std::string(session::DefaultWebhookLevel), c, ui);
    if (Status registered = endpoint.RegisterWebhook(clusterName, webhook); !registered) {
        FailWithError(registered.error(), ui);
    }
    ui.Ok();
}

const Command Commands[] = {
    {"webhook-create", "nb pel webhook-create --cluster <cluster> --type <type> --url <url> --level <level>",
     "Register a webhook", {Cluster, Type, Url, Level}, createWebhook, Needs::Login},
};

}  // namespace

// The span points into a namespace-scope array, so it stays valid for the whole run.
std::span<const Command> EventCommands() { return Commands; }

}  // namespace commands
