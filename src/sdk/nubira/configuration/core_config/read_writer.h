#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/nubira/configuration/core_config/models.h"
#include "sdk/nubira/configuration/persistor.h"

namespace core_config {

// The host configuration as one object. Each value is served by exactly one
// of the host's two settings files: the host's own file (region, IAM tokens,
// account, plug-in repositories, timeouts) or the Cloud Foundry file (API
// endpoint, UAA tokens, organisation, space, preferences). Getters never
// fail: a value that cannot be read is empty, and load errors go to the
// error handler given at construction.
class Reader {
public:
    virtual ~Reader() = default;

    // Host file.
    virtual std::string Region() const = 0;
    virtual std::string IAMToken() const = 0;
    virtual std::string IAMRefreshToken() const = 0;
    virtual core_config::Account Account() const = 0;
    virtual bool HasAccount() const = 0;
    virtual std::vector<core_config::PluginRepo> PluginRepos() const = 0;
    // The first repository whose name matches without regard to case.
    virtual std::optional<core_config::PluginRepo> PluginRepo(const std::string& name) const = 0;
    virtual int HTTPTimeout() const = 0;
    virtual std::string CLIInfoEndpoint() const = 0;
    virtual bool CheckCLIVersionDisabled() const = 0;
    virtual bool UsageStatsDisabled() const = 0;

    // Cloud Foundry file.
    virtual std::string APIEndpoint() const = 0;
    virtual std::string APIVersion() const = 0;
    virtual bool HasAPIEndpoint() const = 0;
    virtual std::string AuthenticationEndpoint() const = 0;
    virtual std::string LoggregatorEndpoint() const = 0;
    virtual std::string DopplerEndpoint() const = 0;
    virtual std::string UAAEndpoint() const = 0;
    virtual std::string RoutingAPIEndpoint() const = 0;
    virtual std::string UAAToken() const = 0;
    virtual std::string UAARefreshToken() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::string UserEmail() const = 0;
    virtual std::string UserGUID() const = 0;
    virtual std::string Username() const = 0;
    virtual std::string SSHOAuthClient() const = 0;
    virtual core_config::OrganizationFields OrganizationFields() const = 0;
    virtual bool HasOrganization() const = 0;
    virtual core_config::SpaceFields SpaceFields() const = 0;
    virtual bool HasSpace() const = 0;
    virtual bool IsSSLDisabled() const = 0;
    virtual std::string Trace() const = 0;
    virtual std::string ColorEnabled() const = 0;
    virtual std::string Locale() const = 0;
    virtual std::string MinCFCLIVersion() const = 0;
    virtual std::string MinRecommendedCFCLIVersion() const = 0;
};

// Setters write the whole file before they return; a failed save goes to the
// error handler and the change stays in memory.
class ReadWriter : public Reader {
public:
    // Host file.
    virtual void SetRegion(const std::string& region) = 0;
    virtual void SetIAMToken(const std::string& token) = 0;
    virtual void SetIAMRefreshToken(const std::string& token) = 0;
    virtual void SetAccount(const core_config::Account& account) = 0;
    // Appends, even when a repository of that name is already registered.
    virtual void SetPluginRepo(const core_config::PluginRepo& repo) = 0;
    // Removes the first repository whose name matches without regard to case.
    virtual void UnSetPluginRepo(const std::string& name) = 0;
    virtual void SetHTTPTimeout(int timeout) = 0;
    virtual void SetCLIInfoEndpoint(const std::string& endpoint) = 0;
    virtual void SetCheckCLIVersionDisabled(bool disabled) = 0;
    virtual void SetUsageStatsDisabled(bool disabled) = 0;

    // Cloud Foundry file.
    virtual void SetAPIEndpoint(const std::string& endpoint) = 0;
    virtual void SetAPIVersion(const std::string& version) = 0;
    virtual void SetAuthenticationEndpoint(const std::string& endpoint) = 0;
    virtual void SetLoggregatorEndpoint(const std::string& endpoint) = 0;
    virtual void SetDopplerEndpoint(const std::string& endpoint) = 0;
    virtual void SetUAAEndpoint(const std::string& endpoint) = 0;
    virtual void SetRoutingAPIEndpoint(const std::string& endpoint) = 0;
    virtual void SetUAAToken(const std::string& token) = 0;
    virtual void SetUAARefreshToken(const std::string& token) = 0;
    virtual void SetSSHOAuthClient(const std::string& client) = 0;
    virtual void SetOrganizationFields(const core_config::OrganizationFields& org) = 0;
    virtual void SetSpaceFields(const core_config::SpaceFields& space) = 0;
    virtual void SetSSLDisabled(bool disabled) = 0;
    virtual void SetTrace(const std::string& trace) = 0;
    virtual void SetColorEnabled(const std::string& enabled) = 0;
    virtual void SetLocale(const std::string& locale) = 0;
    virtual void SetMinCFCLIVersion(const std::string& version) = 0;
    virtual void SetMinRecommendedCFCLIVersion(const std::string& version) = 0;
    // Drops what the Cloud Foundry file was read into, so that the next
    // operation reads it again and sees changes made by other processes.
    virtual void ReloadCF() = 0;
    // The same for both files.
    virtual void Reload() = 0;

    // Both files.
    // Logs out: UAA tokens, organisation and space, then IAM tokens and account.
    virtual void ClearSession() = 0;
    // Forgets the target: the API endpoint, then the region.
    virtual void ClearAPIInfo() = 0;
};

// The repository over the standard locations, CFConfigFilePath() and
// ConfigFilePath(). Nothing is read until the first operation.
std::unique_ptr<ReadWriter> NewCoreConfig(ErrorHandler handler);
std::unique_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cfConfigPath, const std::string& nbConfigPath,
                                                  ErrorHandler handler);
std::unique_ptr<ReadWriter> NewCoreConfigFromPersistor(std::shared_ptr<configuration::Persistor> cfPersistor,
                                                       std::shared_ptr<configuration::Persistor> nbPersistor,
                                                       ErrorHandler handler);

}  // namespace core_config
