#include <memory>

#include "sdk/nubira/configuration/config_helpers/config_helpers.h"
#include "sdk/nubira/configuration/core_config/cf_config.h"
#include "sdk/nubira/configuration/core_config/cf_config_adapter.h"
#include "sdk/nubira/configuration/core_config/nb_config.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"
#include "sdk/nubira/configuration/persistor.h"

namespace core_config {

namespace {

// Sends each operation to the one file that serves it.
class configRepository : public ReadWriter {
public:
    configRepository(std::unique_ptr<CFConfigReadWriter> cf, std::unique_ptr<nbConfigRepository> nb)
        : cf_(std::move(cf)), nb_(std::move(nb)) {}

    std::string Region() const override { return nb_->Region(); }
    std::string IAMToken() const override { return nb_->IAMToken(); }
    std::string IAMRefreshToken() const override { return nb_->IAMRefreshToken(); }
    core_config::Account Account() const override { return nb_->Account(); }
    bool HasAccount() const override { return nb_->HasAccount(); }
    std::vector<core_config::PluginRepo> PluginRepos() const override { return nb_->PluginRepos(); }
    int HTTPTimeout() const override { return nb_->HTTPTimeout(); }
    std::string CLIInfoEndpoint() const override { return nb_->CLIInfoEndpoint(); }
    bool CheckCLIVersionDisabled() const override { return nb_->CheckCLIVersionDisabled(); }
    bool UsageStatsDisabled() const override { return nb_->UsageStatsDisabled(); }
    std::optional<core_config::PluginRepo> PluginRepo(const std::string& name) const override {
        return nb_->PluginRepo(name);
    }
    std::string APIEndpoint() const override { return cf_->APIEndpoint(); }
    std::string APIVersion() const override { return cf_->APIVersion(); }
    bool HasAPIEndpoint() const override { return cf_->HasAPIEndpoint(); }
    std::string AuthenticationEndpoint() const override { return cf_->AuthenticationEndpoint(); }
    std::string LoggregatorEndpoint() const override { return cf_->LoggregatorEndpoint(); }
    std::string DopplerEndpoint() const override { return cf_->DopplerEndpoint(); }
    std::string UAAEndpoint() const override { return cf_->UAAEndpoint(); }
    std::string RoutingAPIEndpoint() const override { return cf_->RoutingAPIEndpoint(); }
    std::string UAAToken() const override { return cf_->UAAToken(); }
    std::string UAARefreshToken() const override { return cf_->UAARefreshToken(); }
    bool IsLoggedIn() const override { return cf_->IsLoggedIn(); }
    std::string UserEmail() const override { return cf_->UserEmail(); }
    std::string UserGUID() const override { return cf_->UserGUID(); }
    std::string Username() const override { return cf_->Username(); }
    std::string SSHOAuthClient() const override { return cf_->SSHOAuthClient(); }
    core_config::OrganizationFields OrganizationFields() const override { return cf_->OrganizationFields(); }
    bool HasOrganization() const override { return cf_->HasOrganization(); }
    core_config::SpaceFields SpaceFields() const override { return cf_->SpaceFields(); }
    bool HasSpace() const override { return cf_->HasSpace(); }
    bool IsSSLDisabled() const override { return cf_->IsSSLDisabled(); }
    std::string Trace() const override { return cf_->Trace(); }
    std::string ColorEnabled() const override { return cf_->ColorEnabled(); }
    std::string Locale() const override { return cf_->Locale(); }
    std::string MinCFCLIVersion() const override { return cf_->MinCFCLIVersion(); }
    std::string MinRecommendedCFCLIVersion() const override { return cf_->MinRecommendedCFCLIVersion(); }

    void SetRegion(const std::string& region) override { nb_->SetRegion(region); }
    void SetIAMToken(const std::string& token) override { nb_->SetIAMToken(token); }
    void SetIAMRefreshToken(const std::string& token) override { nb_->SetIAMRefreshToken(token); }
    void SetAccount(const core_config::Account& account) override { nb_->SetAccount(account); }
    void SetPluginRepo(const core_config::PluginRepo& repo) override { nb_->SetPluginRepo(repo); }
    void UnSetPluginRepo(const std::string& name) override { nb_->UnSetPluginRepo(name); }
    void SetHTTPTimeout(int timeout) override { nb_->SetHTTPTimeout(timeout); }
    void SetCLIInfoEndpoint(const std::string& endpoint) override { nb_->SetCLIInfoEndpoint(endpoint); }
    void SetCheckCLIVersionDisabled(bool disabled) override { nb_->SetCheckCLIVersionDisabled(disabled); }
    void SetUsageStatsDisabled(bool disabled) override { nb_->SetUsageStatsDisabled(disabled); }
    void SetAPIEndpoint(const std::string& endpoint) override { cf_->SetAPIEndpoint(endpoint); }
    void SetAPIVersion(const std::string& version) override { cf_->SetAPIVersion(version); }
    void SetAuthenticationEndpoint(const std::string& endpoint) override { cf_->SetAuthenticationEndpoint(endpoint); }
    void SetLoggregatorEndpoint(const std::string& endpoint) override { cf_->SetLoggregatorEndpoint(endpoint); }
    void SetDopplerEndpoint(const std::string& endpoint) override { cf_->SetDopplerEndpoint(endpoint); }
    void SetUAAEndpoint(const std::string& endpoint) override { cf_->SetUAAEndpoint(endpoint); }
    void SetRoutingAPIEndpoint(const std::string& endpoint) override { cf_->SetRoutingAPIEndpoint(endpoint); }
    void SetUAAToken(const std::string& token) override { cf_->SetUAAToken(token); }
    void SetUAARefreshToken(const std::string& token) override { cf_->SetUAARefreshToken(token); }
    void SetSSHOAuthClient(const std::string& client) override { cf_->SetSSHOAuthClient(client); }
    void SetOrganizationFields(const core_config::OrganizationFields& org) override { cf_->SetOrganizationFields(org); }
    void SetSpaceFields(const core_config::SpaceFields& space) override { cf_->SetSpaceFields(space); }
    void SetSSLDisabled(bool disabled) override { cf_->SetSSLDisabled(disabled); }
    void SetTrace(const std::string& trace) override { cf_->SetTrace(trace); }
    void SetColorEnabled(const std::string& enabled) override { cf_->SetColorEnabled(enabled); }
    void SetLocale(const std::string& locale) override { cf_->SetLocale(locale); }
    void SetMinCFCLIVersion(const std::string& version) override { cf_->SetMinCFCLIVersion(version); }
    void SetMinRecommendedCFCLIVersion(const std::string& version) override {
        cf_->SetMinRecommendedCFCLIVersion(version);
    }
    void ReloadCF() override { cf_->ReloadCF(); }
    void Reload() override {
        configuration::ForgetSettingsFilesRead();
        cf_->ReloadCF();
        nb_->Reload();
    }

    void ClearSession() override {
        cf_->ClearSession();
        nb_->ClearSession();
    }
    void ClearAPIInfo() override {
        cf_->SetAPIEndpoint("");
        nb_->ClearAPIInfo();
    }

private:
    std::unique_ptr<CFConfigReadWriter> cf_;
    std::unique_ptr<nbConfigRepository> nb_;
};

}  // namespace

std::unique_ptr<ReadWriter> NewCoreConfig(ErrorHandler handler) {
    return NewCoreConfigFromPath(configuration::CFConfigFilePath(), configuration::ConfigFilePath(),
                                 std::move(handler));
}

std::unique_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cfConfigPath, const std::string& nbConfigPath,
                                                  ErrorHandler handler) {
    return NewCoreConfigFromPersistor(std::make_shared<CFDiskPersistor>(cfConfigPath),
                                      std::make_shared<configuration::DiskPersistor>(nbConfigPath), std::move(handler));
}

std::unique_ptr<ReadWriter> NewCoreConfigFromPersistor(std::shared_ptr<configuration::Persistor> cfPersistor,
                                                       std::shared_ptr<configuration::Persistor> nbPersistor,
                                                       ErrorHandler handler) {
    auto cf = createCFConfigAdapterFromPersistor(std::move(cfPersistor), handler);
    auto nb = std::make_unique<nbConfigRepository>(std::move(nbPersistor), std::move(handler));
    return std::make_unique<configRepository>(std::move(cf), std::move(nb));
}

}  // namespace core_config
