#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/common/json/record.h"
#include "sdk/nubira/configuration/core_config/models.h"

namespace core_config {

// The host's own settings file, as far as this system knows it. A save
// writes only the keys it changed, so keys of newer hosts stay.
struct NBConfigData {
    std::string Region;
    std::string IAMToken;
    std::string IAMRefreshToken;
    core_config::Account Account;
    std::optional<std::vector<PluginRepo>> PluginRepos;  // null until a repository is registered
    // Carried for the host; read through the Cloud Foundry file instead.
    std::string Locale;
    std::string Trace;
    std::string ColorEnabled;
    int HTTPTimeout = 0;
    std::string CLIInfoEndpoint;
    bool CheckCLIVersionDisabled = false;
    bool UsageStatsDisabled = false;
};

constexpr auto JSONFields(const NBConfigData*) {
    return json::fields(
        json::field("Region", &NBConfigData::Region), json::field("IAMToken", &NBConfigData::IAMToken),
        json::field("IAMRefreshToken", &NBConfigData::IAMRefreshToken), json::field("Account", &NBConfigData::Account),
        json::field("PluginRepos", &NBConfigData::PluginRepos), json::field("Locale", &NBConfigData::Locale),
        json::field("Trace", &NBConfigData::Trace), json::field("ColorEnabled", &NBConfigData::ColorEnabled),
        json::field("HTTPTimeout", &NBConfigData::HTTPTimeout),
        json::field("CLIInfoEndpoint", &NBConfigData::CLIInfoEndpoint),
        json::field("CheckCLIVersionDisabled", &NBConfigData::CheckCLIVersionDisabled),
        json::field("UsageStatsDisabled", &NBConfigData::UsageStatsDisabled));
}

}  // namespace core_config
