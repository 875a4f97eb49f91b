#pragma once

#include <string>
#include <string_view>

namespace configuration {

// Values that belong to the deployment rather than to the program. Each
// one can be replaced at run time by its environment variable (when set and
// not empty), which is how the demo and the tests point the plug-in at a
// local stand-in.
enum class Deployment {
    APIEndpointDefault,       // production service endpoint
    StagingAPIEndpoint,       // staging service endpoint
    PlatformHost,             // production platform API host name
    StagingPlatformHost,      // staging platform API host name
    PluginEndpointDefault,    // plug-in repository's version list of this plug-in
    StagingLabel,             // label of the staging environment in host names
    IAMClientSecret,          // secret of the host tool's IAM client "nb"
    DefaultPluginRepo,        // plug-in repository registered on first run
    CommunityPluginRepo,      // Cloud Foundry community plug-in repository
    CLIInfoEndpoint,          // host tool's information service
    UpdateCheck,              // "off" stops asking the plug-in repository for a newer version
};

struct DeploymentSetting {
    Deployment name;
    std::string_view value;
    std::string_view overrideVariable;  // empty: fixed
};

// Every deployment setting with its value and override.
extern const DeploymentSetting DeploymentSettings[11];

// The setting's value, or its environment override.
std::string DeploymentValue(Deployment name);

}  // namespace configuration
