#include "sdk/plugin/plugin_context.h"

#include "sdk/common/platform/environment.h"
#include "sdk/common/platform/paths.h"
#include "sdk/common/rest/client.h"
#include "sdk/nubira/authentication/iam_auth_repository.h"
#include "sdk/nubira/authentication/uaa_repository.h"
#include "sdk/nubira/configuration/config_helpers/config_helpers.h"
#include "sdk/nubira/configuration/core_config/iam_token.h"

namespace pluginsdk {

namespace {

std::optional<std::string> environment(const char* name) { return platform::getNonEmptyEnvironment(name); }

}  // namespace

pluginContext::pluginContext(std::shared_ptr<core_config::ReadWriter> config,
                             std::unique_ptr<pluginsdk::PluginConfig> pluginConfig, std::string pluginDirectory)
    : config_(std::move(config)), pluginConfig_(std::move(pluginConfig)), pluginDirectory_(std::move(pluginDirectory)) {}

std::string pluginContext::APIEndpoint() const { return config_->APIEndpoint(); }
std::string pluginContext::APIVersion() const { return config_->APIVersion(); }

std::string pluginContext::AccountID() const {
    if (const std::string token = config_->IAMToken(); !token.empty()) {
        return core_config::NewIAMTokenInfo(token).Accounts.AccountID;
    }
    return config_->Account().GUID;
}

std::string pluginContext::AuthenticationEndpoint() const { return config_->AuthenticationEndpoint(); }
std::string pluginContext::ColorEnabled() const { return environment("NUBIRA_COLOR").value_or(config_->ColorEnabled()); }
std::string pluginContext::CommandNamespace() const { return environment("NUBIRA_PLUGIN_NAMESPACE").value_or(""); }
core_config::OrganizationFields pluginContext::CurrentOrg() const { return config_->OrganizationFields(); }
core_config::SpaceFields pluginContext::CurrentSpace() const { return config_->SpaceFields(); }
std::string pluginContext::DopplerEndpoint() const { return config_->DopplerEndpoint(); }
int pluginContext::HTTPTimeout() const { return config_->HTTPTimeout(); }
bool pluginContext::HasAPIEndpoint() const { return config_->HasAPIEndpoint(); }
bool pluginContext::HasOrganization() const { return config_->HasOrganization(); }
bool pluginContext::HasSpace() const { return config_->HasSpace(); }
std::string pluginContext::IAMRefreshToken() const { return config_->IAMRefreshToken(); }
std::string pluginContext::IAMToken() const { return config_->IAMToken(); }
bool pluginContext::IsLoggedIn() const { return config_->IsLoggedIn(); }
bool pluginContext::IsSSLDisabled() const { return config_->IsSSLDisabled(); }
std::string pluginContext::Locale() const { return config_->Locale(); }
std::string pluginContext::LoggregatorEndpoint() const { return config_->LoggregatorEndpoint(); }
pluginsdk::PluginConfig& pluginContext::PluginConfig() { return *pluginConfig_; }
std::string pluginContext::PluginDirectory() const { return pluginDirectory_; }

// Both renewals go through the process-wide default HTTP client, so a time
// limit set on it earlier in the run applies to them too.
Result<std::string> pluginContext::RefreshIAMToken() {
    authentication::IAMAuthRepository repository(*config_, rest::Client{});
    return repository.RefreshToken();
}

Result<std::string> pluginContext::RefreshUAAToken() {
    authentication::UAARepository repository(*config_, rest::Client{});
    return repository.RefreshToken();
}

std::string pluginContext::Region() const { return config_->Region(); }
std::string pluginContext::Trace() const { return environment("NUBIRA_TRACE").value_or(config_->Trace()); }
std::string pluginContext::UAAEndpoint() const { return config_->UAAEndpoint(); }
std::string pluginContext::UAARefreshToken() const { return config_->UAARefreshToken(); }
std::string pluginContext::UAAToken() const { return config_->UAAToken(); }
std::string pluginContext::UserEmail() const { return config_->UserEmail(); }
std::string pluginContext::UserGUID() const { return config_->UserGUID(); }
std::string pluginContext::Username() const { return config_->Username(); }

std::unique_ptr<PluginContext> NewPluginContext(const std::string& pluginName,
                                                std::shared_ptr<core_config::ReadWriter> config) {
    std::string directory = configuration::PluginDir(pluginName);
    auto settings = pluginsdk::NewPluginConfig(platform::joinPath({directory, "config.json"}));
    return std::make_unique<pluginContext>(std::move(config), std::move(settings), std::move(directory));
}

}  // namespace pluginsdk
