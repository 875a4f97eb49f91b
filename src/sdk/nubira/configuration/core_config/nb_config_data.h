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
    return json::Fields(
        json::Field("Region", &NBConfigData::Region), json::Field("IAMToken", &NBConfigData::IAMToken),
        json::Field("IAMRefreshToken", &NBConfigData::IAMRefreshToken), json::Field("Account", &NBConfigData::Account),
        json::Field("PluginRepos", &NBConfigData::PluginRepos), json::Field("Locale", &NBConfigData::Locale),
        json::Field("Trace", &NBConfigData::Trace), json::Field("ColorEnabled", &NBConfigData::ColorEnabled),
        json::Field("HTTPTimeout", &NBConfigData::HTTPTimeout),
        json::Field("CLIInfoEndpoint", &NBConfigData::CLIInfoEndpoint),
        json::Field("CheckCLIVersionDisabled", &NBConfigData::CheckCLIVersionDisabled),
        json::Field("UsageStatsDisabled", &NBConfigData::UsageStatsDisabled));
}

}  // namespace core_config
