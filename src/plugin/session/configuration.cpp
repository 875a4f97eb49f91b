/*
 * Reads and writes the endpoint settings and builds service URLs from them. Lookups go through
 * GetConfigWithDefault, which asks the environment, then the plug-in's store, then takes the
 * caller's default. SetConfig writes to both places, using PlainText so that the environment holds
 * the same text a stored value would read as.
 */
#include "plugin/session/configuration.h"

#include <optional>

#include "sdk/common/platform/environment.h"
#include "sdk/common/url/url.h"
#include "sdk/nubira/configuration/deployment.h"

namespace session {

std::string APIEndpointDefault() { return configuration::DeploymentValue(configuration::Deployment::APIEndpointDefault); }
std::string PluginEndpointDefault() { return configuration::DeploymentValue(configuration::Deployment::PluginEndpointDefault); }

std::string PlainText(const json::Value& value) {
    switch (value.GetKind()) {
        case json::Value::Kind::Null: return "<nil>";
        case json::Value::Kind::Bool: return value.AsBool() ? "true" : "false";
        case json::Value::Kind::Number: return json::FormatGeneral(value.AsNumber());
        case json::Value::Kind::String: return value.AsString();
        // Arrays and objects have no plain form and come out as JSON.
        default: return json::Encode(value);
    }
}

std::string GetConfigWithDefault(std::string_view name, std::string_view defaultValue, pluginsdk::PluginConfig& config) {
    const std::string key(name);
    if (std::optional<std::string> env = platform::GetNonEmptyEnvironment(key)) return *env;
    const auto stored = config.Get(key);
    if (!stored) return std::string(defaultValue);
    return PlainText(*stored);
}

Status SetConfig(std::string_view name, const json::Value& value, pluginsdk::PluginConfig& config) {
    const std::string key(name);
    // The status is held back so that the environment is set even after a failed save, and lookups
    // in this process see the new value.
    Status stored = config.Set(key, value);
    platform::SetEnvironment(key, PlainText(value));
    return stored;
}

std::string GetHalvoAPIBaseURL(pluginsdk::PluginConfig& config) {
    // Nothing is trimmed: an endpoint ending in a slash gives two slashes before the version.
    return GetConfigWithDefault(ConfigAPIEndpoint, APIEndpointDefault(), config) + "/" +
           GetConfigWithDefault(ConfigVersionKey, APIVersionDefault, config);
}

Result<std::string> ParseURL(std::string_view baseURL, std::string_view path) {
    auto parsed = url::Parse(baseURL);
    if (!parsed) return std::unexpected(parsed.error());
    // A percent sign in path is literal text here, so a%2Fb comes out as a%252Fb.
    parsed->Path = url::JoinPath(parsed->Path, path);
    return parsed->String();
}

}  // namespace session
