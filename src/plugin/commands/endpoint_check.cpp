/*
 * Settles which service endpoint the plug-in uses: the text the user gave, or one derived from the
 * host's platform endpoint. The choice is stored as a setting first and then tried out by
 * importing the service's configuration. Both steps end the command when they fail, so OK is
 * printed after both have succeeded.
 */
#include "plugin/commands/endpoint_check.h"

#include "plugin/commands/services.h"
#include "plugin/commands/utils.h"
#include "plugin/i18n/i18n.h"
#include "plugin/session/configuration.h"
#include "sdk/nubira/configuration/deployment.h"
#include "sdk/nubira/terminal/color.h"

namespace commands {

namespace {

// The service endpoint that serves the host's platform, or empty text.
std::string endpointForPlatform(const std::string& platformEndpoint) {
    using configuration::Deployment;
    using configuration::DeploymentValue;
    // The empty name is ruled out first because find("") succeeds at position 0 of every text and
    // would select that deployment for any host.
    const auto servedBy = [&](Deployment host) {
        const std::string name = DeploymentValue(host);
        return !name.empty() && platformEndpoint.find(name) != std::string::npos;
    };
    // The first match wins when the platform endpoint contains both names.
    if (servedBy(Deployment::PlatformHost)) return session::APIEndpointDefault();
    if (servedBy(Deployment::StagingPlatformHost)) return DeploymentValue(Deployment::StagingAPIEndpoint);
    return "";
}

}  // namespace

void StoreSetting(std::string_view key, const json::Value& value, pluginsdk::PluginContext& context, terminal::UI& ui) {
    if (!session::SetConfig(key, value, context.PluginConfig())) {
        FailWithError("The setting " + std::string(key) + " could not be saved in the plug-in's settings file.", ui);
    }
}

void ValidateHalvoEndpoint(Services& services, const std::string& endpoint) {
    terminal::UI& ui = services.ui;
    pluginsdk::PluginContext& context = services.context;
    std::string chosen = endpoint;
    if (!chosen.empty()) {
        ui.Say("Using user provided API endpoint: " + terminal::EntityNameColor(chosen));
    } else {
        chosen = endpointForPlatform(context.APIEndpoint());
        ui.Say("Using default API endpoint: " + terminal::EntityNameColor(chosen));
    }
    // The import below is passed no endpoint, just the plug-in configuration, so the choice has to
    // be stored before it runs.
    StoreSetting(session::ConfigAPIEndpoint, chosen, context, ui);
    if (auto reachable = session::ImportConfigFromHalvoAPI(context.PluginConfig(), services.runtime.httpClient); !reachable) {
        FailWithError(i18n::T("Could not access endpoint:") + " " + chosen, ui);
    }
    ui.Ok();
}

}  // namespace commands
