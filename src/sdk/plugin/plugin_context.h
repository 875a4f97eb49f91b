#pragma once

#include <memory>
#include <string>

#include "sdk/common/error.h"
#include "sdk/nubira/configuration/core_config/models.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"
#include "sdk/plugin/plugin_config.h"

namespace pluginsdk {

// The plug-in's view of its host: the host's login state and settings, the
// plug-in's own directory and settings store, and token renewal. Every
// accessor reads the current value; nothing is cached, so a renewal or a
// change by another part of the run is seen at once.
class PluginContext {
public:
    virtual ~PluginContext() = default;

    virtual std::string APIEndpoint() const = 0;
    virtual std::string APIVersion() const = 0;
    // The account of the IAM token when there is one, else the stored account.
    virtual std::string AccountID() const = 0;
    virtual std::string AuthenticationEndpoint() const = 0;
    // NUBIRA_COLOR when set, else the host setting.
    virtual std::string ColorEnabled() const = 0;
    // NUBIRA_PLUGIN_NAMESPACE, set by the host tool.
    virtual std::string CommandNamespace() const = 0;
    virtual core_config::OrganizationFields CurrentOrg() const = 0;
    virtual core_config::SpaceFields CurrentSpace() const = 0;
    virtual std::string DopplerEndpoint() const = 0;
    virtual int HTTPTimeout() const = 0;
    virtual bool HasAPIEndpoint() const = 0;
    virtual bool HasOrganization() const = 0;
    virtual bool HasSpace() const = 0;
    virtual std::string IAMRefreshToken() const = 0;
    virtual std::string IAMToken() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual bool IsSSLDisabled() const = 0;
    virtual std::string Locale() const = 0;
    virtual std::string LoggregatorEndpoint() const = 0;
    virtual pluginsdk::PluginConfig& PluginConfig() = 0;
    virtual std::string PluginDirectory() const = 0;
    // Renews the IAM (and UAA) tokens with the stored IAM refresh token, stores
    // them, and returns the new IAM token as stored.
    virtual Result<std::string> RefreshIAMToken() = 0;
    // Renews the UAA tokens with the stored UAA refresh token, stores them,
    // and returns the new UAA token as stored.
    virtual Result<std::string> RefreshUAAToken() = 0;
    virtual std::string Region() const = 0;
    // NUBIRA_TRACE when set, else the host setting.
    virtual std::string Trace() const = 0;
    virtual std::string UAAEndpoint() const = 0;
    virtual std::string UAARefreshToken() const = 0;
    virtual std::string UAAToken() const = 0;
    virtual std::string UserEmail() const = 0;
    virtual std::string UserGUID() const = 0;
    virtual std::string Username() const = 0;
};

// The context over the host configuration and the settings store in the
// plug-in's directory.
class pluginContext : public PluginContext {
public:
    pluginContext(std::shared_ptr<core_config::ReadWriter> config, std::unique_ptr<pluginsdk::PluginConfig> pluginConfig,
                  std::string pluginDirectory);

    std::string APIEndpoint() const override;
    std::string APIVersion() const override;
    std::string AccountID() const override;
    std::string AuthenticationEndpoint() const override;
    std::string ColorEnabled() const override;
    std::string CommandNamespace() const override;
    core_config::OrganizationFields CurrentOrg() const override;
    core_config::SpaceFields CurrentSpace() const override;
    std::string DopplerEndpoint() const override;
    int HTTPTimeout() const override;
    bool HasAPIEndpoint() const override;
    bool HasOrganization() const override;
    bool HasSpace() const override;
    std::string IAMRefreshToken() const override;
    std::string IAMToken() const override;
    bool IsLoggedIn() const override;
    bool IsSSLDisabled() const override;
    std::string Locale() const override;
    std::string LoggregatorEndpoint() const override;
    pluginsdk::PluginConfig& PluginConfig() override;
    std::string PluginDirectory() const override;
    Result<std::string> RefreshIAMToken() override;
    Result<std::string> RefreshUAAToken() override;
    std::string Region() const override;
    std::string Trace() const override;
    std::string UAAEndpoint() const override;
    std::string UAARefreshToken() const override;
    std::string UAAToken() const override;
    std::string UserEmail() const override;
    std::string UserGUID() const override;
    std::string Username() const override;

private:
    std::shared_ptr<core_config::ReadWriter> config_;
    std::unique_ptr<pluginsdk::PluginConfig> pluginConfig_;
    std::string pluginDirectory_;
};

// The context of the named plug-in: its directory below the host's plug-in
// directory and the settings file "config.json" in it (read on first use).
std::unique_ptr<PluginContext> NewPluginContext(const std::string& pluginName,
                                                std::shared_ptr<core_config::ReadWriter> config);

}  // namespace pluginsdk
