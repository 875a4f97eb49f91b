#pragma once

#include <memory>
#include <string>

#include "sdk/common/error.h"
#include "sdk/nubira/configuration/core_config/models.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"
#include "sdk/plugin/plugin_config.h"

namespace pluginsdk {

// The plug-in's view of its host: the host's settings, the plug-in's own
// directory and settings store. Every accessor reads the current value;
// nothing is cached, so a renewal or a change by another part of the run is
// seen at once.
class PluginContext {
public:
    virtual ~PluginContext() = default;

    virtual std::string APIEndpoint() const = 0;
    // The account of the IAM token when there is one, else the stored account.
    virtual std::string AccountID() const = 0;
    virtual core_config::OrganizationFields CurrentOrg() const = 0;
    virtual core_config::SpaceFields CurrentSpace() const = 0;
    // The host's settings, where the login's tokens are stored: the run's
    // login (session::Login) reads, renews and stores them there.
    virtual core_config::ReadWriter& HostConfig() = 0;
    virtual pluginsdk::PluginConfig& PluginConfig() = 0;
    virtual std::string PluginDirectory() const = 0;
    // NUBIRA_TRACE when set, else the host setting.
    virtual std::string Trace() const = 0;
};

// The context of the named plug-in: its directory below the host's plug-in
// directory and the settings file "config.json" in it (read on first use).
std::unique_ptr<PluginContext> NewPluginContext(const std::string& pluginName,
                                                std::shared_ptr<core_config::ReadWriter> config);

}  // namespace pluginsdk
