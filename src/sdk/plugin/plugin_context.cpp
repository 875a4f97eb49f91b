/*
 * Joins the host configuration and a plug-in's own settings store behind one interface. The
 * factory derives the directory from the plug-in name, places the settings file in it and moves
 * all three parts into the context, whose accessors then ask the configuration again on each call.
 * The configuration is shared with whoever else holds the pointer, so their changes show here,
 * while the settings store belongs to the context alone.
 */
#include "sdk/plugin/plugin_context.h"

#include "sdk/common/platform/environment.h"
#include "sdk/common/platform/paths.h"
#include "sdk/nubira/configuration/config_helpers/config_helpers.h"
#include "sdk/nubira/configuration/core_config/iam_token.h"

namespace pluginsdk {

namespace {

// The context over the host configuration and the settings store in the
// plug-in's directory.
class pluginContext : public PluginContext {
public:
    pluginContext(std::shared_ptr<core_config::ReadWriter> config, std::unique_ptr<pluginsdk::PluginConfig> pluginConfig,
                std::string pluginDirectory)
        : config_(std::move(config)), pluginConfig_(std::move(pluginConfig)), pluginDirectory_(std::move(pluginDirectory)) {}

    std::string APIEndpoint() const override { return config_->APIEndpoint(); }

    std::string AccountID() const override {
        // A non-empty token decides alone: its account is returned even when that is empty,
        // without falling back to the stored one.
        if (const std::string token = config_->IAMToken(); !token.empty()) {
            return core_config::NewIAMTokenInfo(token).Accounts.AccountID;
        }
        return config_->Account().GUID;
    }

    core_config::OrganizationFields CurrentOrg() const override { return config_->OrganizationFields(); }
    core_config::SpaceFields CurrentSpace() const override { return config_->SpaceFields(); }
    core_config::ReadWriter& HostConfig() override { return *config_; }
    pluginsdk::PluginConfig& PluginConfig() override { return *pluginConfig_; }
    std::string PluginDirectory() const override { return pluginDirectory_; }

    std::string Trace() const override {
        // The argument of value_or is evaluated first, so the host setting is read even when the
        // variable wins.
        return platform::GetNonEmptyEnvironment("NUBIRA_TRACE").value_or(config_->Trace());
    }

private:
    // Must not be null, as the accessors dereference it without a check.
    std::shared_ptr<core_config::ReadWriter> config_;
    std::unique_ptr<pluginsdk::PluginConfig> pluginConfig_;
    std::string pluginDirectory_;
};

}  // namespace

std::unique_ptr<PluginContext> NewPluginContext(const std::string& pluginName,
                                                std::shared_ptr<core_config::ReadWriter> config) {
    std::string directory = configuration::PluginDir(pluginName);
    // The path takes a copy of directory, which has to happen before the next statement moves it
    // away.
    auto settings = pluginsdk::NewPluginConfig(platform::JoinPath({directory, "config.json"}));
    return std::make_unique<pluginContext>(std::move(config), std::move(settings), std::move(directory));
}

}  // namespace pluginsdk
