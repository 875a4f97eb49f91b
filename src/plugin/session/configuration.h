#pragma once

// The plug-in's endpoint settings: the service address and API version kept
// in its settings file, each overridable by an environment variable named
// exactly like its key, and the named defaults the commands share.

#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"
#include "sdk/common/json/value.h"
#include "sdk/common/rest/http_client.h"
#include "sdk/plugin/plugin_config.h"

namespace session {

inline constexpr std::string_view ConfigAPIEndpoint = "api-endpoint";
inline constexpr std::string_view ConfigVersionKey = "api-version";
inline constexpr std::string_view APIVersionDefault = "v1";
inline constexpr std::string_view ConfigSSLKey = "api-skip-ssl-validation";
inline constexpr bool APISkipSSLDefault = false;
inline constexpr std::string_view LatestVersionValueFlag = "latest-version";
inline constexpr std::string_view LatestVersionCheckedFlag = "latest-version-checked";
inline constexpr std::int64_t LatestVersionCheckThresh = 86400;
inline constexpr std::string_view DefaultMachineType = "free";
inline constexpr std::int64_t DefaultWorkerNum = 1;
inline constexpr std::string_view DefaultBilling = "hourly";
inline constexpr std::string_view DefaultIsolation = "public";
inline constexpr std::string_view DefaultWebhookLevel = "Warning";

// The production service endpoint (a deployment setting).
std::string APIEndpointDefault();
// The plug-in repository's version list of this plug-in (a deployment setting).
std::string PluginEndpointDefault();

// A setting as text: its environment variable when set and not empty, else
// the stored value in plain form (2, 0.5, 1e+06, true), else the default.
std::string GetConfigWithDefault(std::string_view name, std::string_view defaultValue, pluginsdk::PluginConfig& config);

// Stores the value and sets the environment variable of the same name to its
// plain form, whether or not storing worked.
[[nodiscard]] Status SetConfig(std::string_view name, const json::Value& value, pluginsdk::PluginConfig& config);

// The value's plain text form, as GetConfigWithDefault shows it.
std::string PlainText(const json::Value& value);

// The configured endpoint and API version joined by "/".
std::string GetHalvoAPIBaseURL(pluginsdk::PluginConfig& config);

// The base URL with path joined onto its path (one "/" between, repeated
// slashes collapsed, "." and ".." resolved); query and fragment kept.
Result<std::string> ParseURL(std::string_view baseURL, std::string_view path);

// Asks the configured endpoint for its public configuration; an error when
// it cannot be reached or answers with an error.
Status ImportConfigFromHalvoAPI(pluginsdk::PluginConfig& config, const rest::ClientFactory& httpClient);

// Compact JSON with <, > and & escaped.
template <class T>
std::string PrintJSON(const T& value) {
    return json::Encode(value);
}

}  // namespace session
