#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/nubira/configuration/core_config/lazy_repository.h"
#include "sdk/nubira/configuration/core_config/nb_config_data.h"

namespace core_config {

// The repository over the host's own settings file. A missing file is a
// first run: the file is created at once with the single "Nubira" plug-in
// repository.
class nbConfigRepository {
public:
    nbConfigRepository(std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler);

    std::string Region() const;
    std::string IAMToken() const;
    std::string IAMRefreshToken() const;
    core_config::Account Account() const;
    bool HasAccount() const;
    std::vector<core_config::PluginRepo> PluginRepos() const;
    std::optional<core_config::PluginRepo> PluginRepo(const std::string& name) const;
    int HTTPTimeout() const;
    std::string CLIInfoEndpoint() const;
    bool CheckCLIVersionDisabled() const;
    bool UsageStatsDisabled() const;

    void SetRegion(const std::string& region);
    void SetIAMToken(const std::string& token);
    void SetIAMRefreshToken(const std::string& token);
    void SetAccount(const core_config::Account& account);
    void SetPluginRepo(const core_config::PluginRepo& repo);
    void UnSetPluginRepo(const std::string& name);
    void SetHTTPTimeout(int timeout);
    void SetCLIInfoEndpoint(const std::string& endpoint);
    void SetCheckCLIVersionDisabled(bool disabled);
    void SetUsageStatsDisabled(bool disabled);

    // Forgets the IAM tokens and the account.
    void ClearSession();
    // Forgets the region.
    void ClearAPIInfo();

    // Reads the file again at the next operation.
    void Reload();

private:
    LazyRepository<NBConfigData> data_;
};

}  // namespace core_config
