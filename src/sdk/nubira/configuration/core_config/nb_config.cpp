#include "sdk/nubira/configuration/core_config/nb_config.h"

#include <algorithm>

#include "sdk/common/encoding/lower_case.h"
#include "sdk/nubira/configuration/deployment.h"

namespace core_config {

namespace {

configuration::LoadStatus loadHostFile(NBConfigData& data, configuration::Persistor& persistor) {
    auto loaded = persistor.Load(data);
    if (loaded || loaded.error().failure != configuration::LoadFailure::Missing) return loaded;
    data.PluginRepos = std::vector<PluginRepo>{{"Nubira", configuration::DeploymentValue(configuration::Deployment::DefaultPluginRepo)}};
    if (auto saved = persistor.Save(data, {}); !saved) {
        return std::unexpected(configuration::LoadError{configuration::LoadFailure::Missing, saved.error()});
    }
    return {};
}

Status saveHostFile(NBConfigData& data, configuration::Persistor& persistor,
                    const configuration::ChangedKeys& changed) {
    return persistor.Save(data, changed);
}

}  // namespace

nbConfigRepository::nbConfigRepository(std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler)
    : data_(NBConfigData{}, std::move(persistor), std::move(handler), loadHostFile, saveHostFile) {}

std::string nbConfigRepository::Region() const {
    return data_.Read([](const NBConfigData& d) { return d.Region; });
}

std::string nbConfigRepository::IAMToken() const {
    return data_.Read([](const NBConfigData& d) { return d.IAMToken; });
}

std::string nbConfigRepository::IAMRefreshToken() const {
    return data_.Read([](const NBConfigData& d) { return d.IAMRefreshToken; });
}

Account nbConfigRepository::Account() const {
    return data_.Read([](const NBConfigData& d) { return d.Account; });
}

bool nbConfigRepository::HasAccount() const {
    return data_.Read([](const NBConfigData& d) { return !d.Account.GUID.empty(); });
}

std::vector<PluginRepo> nbConfigRepository::PluginRepos() const {
    return data_.Read(
        [](const NBConfigData& d) { return d.PluginRepos.value_or(std::vector<core_config::PluginRepo>{}); });
}

std::optional<PluginRepo> nbConfigRepository::PluginRepo(const std::string& name) const {
    const std::string wanted = encoding::LowerCase(name);
    return data_.Read([&](const NBConfigData& d) -> std::optional<core_config::PluginRepo> {
        if (!d.PluginRepos) return std::nullopt;
        for (const core_config::PluginRepo& repo : *d.PluginRepos) {
            if (encoding::LowerCase(repo.Name) == wanted) return repo;
        }
        return std::nullopt;
    });
}

int nbConfigRepository::HTTPTimeout() const {
    return data_.Read([](const NBConfigData& d) { return d.HTTPTimeout; });
}

std::string nbConfigRepository::CLIInfoEndpoint() const {
    return data_.Read([](const NBConfigData& d) {
        return d.CLIInfoEndpoint.empty() ? configuration::DeploymentValue(configuration::Deployment::CLIInfoEndpoint) : d.CLIInfoEndpoint;
    });
}

bool nbConfigRepository::CheckCLIVersionDisabled() const {
    return data_.Read([](const NBConfigData& d) { return d.CheckCLIVersionDisabled; });
}

bool nbConfigRepository::UsageStatsDisabled() const {
    return data_.Read([](const NBConfigData& d) { return d.UsageStatsDisabled; });
}

void nbConfigRepository::SetRegion(const std::string& region) {
    data_.Write([&](NBConfigData& d) { d.Region = region; }, &NBConfigData::Region);
}

void nbConfigRepository::SetIAMToken(const std::string& token) {
    data_.Write([&](NBConfigData& d) { d.IAMToken = token; }, &NBConfigData::IAMToken);
}

void nbConfigRepository::SetIAMRefreshToken(const std::string& token) {
    data_.Write([&](NBConfigData& d) { d.IAMRefreshToken = token; }, &NBConfigData::IAMRefreshToken);
}

void nbConfigRepository::SetAccount(const core_config::Account& account) {
    data_.Write([&](NBConfigData& d) { d.Account = account; }, &NBConfigData::Account);
}

void nbConfigRepository::SetPluginRepo(const core_config::PluginRepo& repo) {
    data_.Write([&](NBConfigData& d) {
        if (!d.PluginRepos) d.PluginRepos.emplace();
        d.PluginRepos->push_back(repo);
    }, &NBConfigData::PluginRepos);
}

void nbConfigRepository::UnSetPluginRepo(const std::string& name) {
    const std::string wanted = encoding::LowerCase(name);
    data_.Write([&](NBConfigData& d) {
        if (!d.PluginRepos) return;
        auto& repos = *d.PluginRepos;
        auto found = std::find_if(repos.begin(), repos.end(),
                                  [&](const core_config::PluginRepo& r) { return encoding::LowerCase(r.Name) == wanted; });
        if (found != repos.end()) repos.erase(found);
    }, &NBConfigData::PluginRepos);
}

void nbConfigRepository::SetHTTPTimeout(int timeout) {
    data_.Write([&](NBConfigData& d) { d.HTTPTimeout = timeout; }, &NBConfigData::HTTPTimeout);
}

void nbConfigRepository::SetCLIInfoEndpoint(const std::string& endpoint) {
    data_.Write([&](NBConfigData& d) { d.CLIInfoEndpoint = endpoint; }, &NBConfigData::CLIInfoEndpoint);
}

void nbConfigRepository::SetCheckCLIVersionDisabled(bool disabled) {
    data_.Write([&](NBConfigData& d) { d.CheckCLIVersionDisabled = disabled; }, &NBConfigData::CheckCLIVersionDisabled);
}

void nbConfigRepository::SetUsageStatsDisabled(bool disabled) {
    data_.Write([&](NBConfigData& d) { d.UsageStatsDisabled = disabled; }, &NBConfigData::UsageStatsDisabled);
}

void nbConfigRepository::ClearSession() {
    data_.Write([](NBConfigData& d) {
        d.IAMToken.clear();
        d.IAMRefreshToken.clear();
        d.Account = {};
    }, &NBConfigData::IAMToken, &NBConfigData::IAMRefreshToken, &NBConfigData::Account);
}

void nbConfigRepository::ClearAPIInfo() {
    data_.Write([](NBConfigData& d) { d.Region.clear(); }, &NBConfigData::Region);
}

void nbConfigRepository::Reload() { data_.Reload(); }

}  // namespace core_config
