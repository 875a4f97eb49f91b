/*
 * Implements the commands that show or set the service endpoint and that store or remove the
 * Tavrix account credentials. A table ties each command to its flags, its handler and what it
 * needs beforehand, and AuthCommands hands that table out. Handlers take their input from the
 * parsed context and the rest from Services: endpoint settings go to the plug-in configuration,
 * credentials to the service through a session. Code after a failure call counts on that call not
 * returning.
 */
#include <string>

#include "plugin/commands/endpoint_check.h"
#include "plugin/commands/command.h"
#include "plugin/commands/services.h"
#include "plugin/commands/utils.h"
#include "plugin/i18n/i18n.h"
#include "plugin/session/configuration.h"
#include "plugin/session/halvo.h"
#include "sdk/common/file_helpers/secret_file.h"
#include "sdk/nubira/terminal/color.h"

namespace commands {

namespace {

// Each flag object is used twice, in the command table and to look up the parsed value, so a flag
// missing from a command's table row would not be offered there.
constexpr cli::Flag SkipSSLValidation = cli::SwitchFlag("skip-ssl-validation", "Allow insecure SSL certificate");
constexpr cli::Flag APIVersion = cli::ValueFlag("api-version", "Set API version");
constexpr cli::Flag TavrixUsername = cli::ValueFlag("tavrix-username", "Required, tavrix acount username");
constexpr cli::Flag TavrixAPIKey = cli::ValueFlag("tavrix-api-key", "Required, Tavrix account API key");

// Reads each setting with its default as fallback, so the table is complete even when nothing has
// been stored. It sends no request and changes nothing.
void showEndpoint(terminal::UI& ui, pluginsdk::PluginContext& context) {
    pluginsdk::PluginConfig& config = context.PluginConfig();
    auto table = ui.Table({"", ""});
    table->Add({i18n::T("API Endpoint:"),
                session::GetConfigWithDefault(session::ConfigAPIEndpoint, session::APIEndpointDefault(), config)});
    table->Add({i18n::T("API Version:"),
                session::GetConfigWithDefault(session::ConfigVersionKey, session::APIVersionDefault, config)});
    // The default is a bool, but the lookup works on text, hence the conversion.
    table->Add({i18n::T("Skip SSL Validation:"),
                session::GetConfigWithDefault(session::ConfigSSLKey, session::APISkipSSLDefault ? "true" : "false",
                                                config)});
    table->Print();
}

// Every set writes all three settings, so flags left out go back to their
// defaults. They stay written when the endpoint does not answer.
void setEndpoint(cli::Context& c, Services& services, const std::string& endpoint) {
    terminal::UI& ui = services.ui;
    pluginsdk::PluginContext& context = services.context;
    ui.Say(i18n::T("Setting api endpoint to {{.Endpoint}}...", {{"Endpoint", terminal::EntityNameColor(endpoint)}}));
    StoreSetting(session::ConfigSSLKey, c.Bool(SkipSSLValidation), context, ui);
    const std::string version = c.String(APIVersion);
    // An absent --api-version reads as an empty string, which stands for the default and is never
    // stored as such.
    StoreSetting(session::ConfigVersionKey, version.empty() ? std::string(session::APIVersionDefault) : version,
                 context, ui);
    // An empty host argument, as in api "", selects the default endpoint too.
    StoreSetting(session::ConfigAPIEndpoint, endpoint.empty() ? session::APIEndpointDefault() : endpoint, context,
                 ui);
    // The check is given only the configuration and the HTTP client, so it learns the new endpoint
    // and version from what was stored above. Storing after it would test the previous endpoint.
    if (auto reachable = session::ImportConfigFromHalvoAPI(context.PluginConfig(), services.runtime.httpClient); !reachable) {
        FailWithError(i18n::T("Could not access endpoint:") + " " + endpoint, ui);
    }
    ui.Ok();
}

void api(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    pluginsdk::PluginContext& context = services.context;
    const auto& args = c.Args();
    // One host at most: none shows the settings, one sets them, and more are refused before
    // anything is written.
    if (args.size() > 1) FailWithUsage(c, ui);
    if (args.empty()) {
        showEndpoint(ui, context);
    } else {
        setEndpoint(c, services, args.front());
    }
}

// The key as given, or, so that it stays out of the process list and the
// shell history, read from the file named after "@" or from standard input
// for "-" (without echo on a terminal). Either way only one line is read,
// and a line that goes on past the limit is refused.
std::string apiKeyFrom(const std::string& value, terminal::UI& ui) {
    if (value == "-") {
        terminal::PromptOptions options;
        options.HideInput = true;
        options.MaxLength = file_helpers::MaxSecretLineLength;
        std::string key;
        const Status read = ui.Prompt("Tavrix API key", &options).Resolve(&key);
        // A line over the limit gets its own message naming the limit; without this branch it
        // could be reported as a missing key.
        if (!read && read.error().message == terminal::ErrInputTooLong) {
            FailWithError("The Tavrix API key could not be read: no line end within the first " +
                              std::to_string(file_helpers::MaxSecretLineLength) + " bytes of standard input",
                          ui);
        }
        if (key.empty()) FailWithError("No Tavrix API key was read from standard input.", ui);
        return key;
    }
    // A value without a leading "@" is the key itself. With it, the rest is the path, so
    // "@key.txt" reads key.txt.
    if (!value.starts_with('@')) return value;
    const std::string path = value.substr(1);
    Result<std::string> key = file_helpers::ReadSecretFile(path);
    if (!key) FailWithError("The Tavrix API key could not be read: " + key.error().message, ui);
    // An empty file is refused here, so that no blank key is sent to the service. The message
    // names the path and never the content.
    if (key->empty()) FailWithError("The file " + path + " holds no Tavrix API key.", ui);
    return *key;
}

// The Tavrix user name and key travel to the service in the session's
// headers only; nothing keeps a copy.
void setCredentials(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    ui.Say("Setting account credentials...");
    // Both parameters are required. The key's flag is looked up before apiKeyFrom runs, so a
    // missing flag fails without waiting for standard input or opening a file.
    std::string username = GetRequiredString(TavrixUsername, std::nullopt, c, ui);
    std::string apiKey = apiKeyFrom(GetRequiredString(TavrixAPIKey, std::nullopt, c, ui), ui);
    // This session is built from the given name and key, which are moved into it and must not be
    // used afterwards.
    session::HalvoEndpoint halvo = services.Session(std::move(username), std::move(apiKey));
    if (auto stored = halvo.SetCredentials(); !stored) FailWithError(stored.error(), ui);
    ui.Ok();
}

// Needs no user name or key, so it uses the configured session. That session is obtained before
// the progress message, so a failure there is not preceded by it.
void unsetCredentials(cli::Context&, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    ui.Say("Removing account credentials...");
    if (auto removed = halvo.UnsetCredentials(); !removed) FailWithError(removed.error(), ui);
    ui.Ok();
}

// The api command needs nothing beforehand, so an endpoint can be set before any login; the two
// credential commands require one.
const Command Commands[] = {
    {"api", "nb pel api [HOST]", "View or set the service API endpoint", {SkipSSLValidation, APIVersion}, api,
     Needs::Nothing, OptionalName},
    {"credentials-set", "nubira pel credentials-set", "Store account credentials for commands that interact with Tavrix",
     {TavrixUsername, TavrixAPIKey}, setCredentials, Needs::Login},
    {"credentials-unset", "nubira pel credentials-unset", "Remove previously stored account credentials", {},
     unsetCredentials, Needs::Login},
};

}  // namespace

// The span points into an array with static storage, so it stays valid until the program ends and
// callers need no copy.
std::span<const Command> AuthCommands() { return Commands; }

}  // namespace commands
