/*
 * Looks up values that differ between deployments, such as endpoints and host names, in one table.
 * A row holds a built-in value and may name an environment variable that takes precedence over it.
 */
#include "sdk/nubira/configuration/deployment.h"

#include "sdk/common/platform/environment.h"

namespace configuration {

// Production values use the reserved ".example" domain, so a build that was
// never configured cannot reach anything by accident.
const DeploymentSetting DeploymentSettings[11] = {
    {Deployment::APIEndpointDefault, "https://pelorin.us-south.nubira.example", "PELORIN_API_ENDPOINT_DEFAULT"},
    {Deployment::StagingAPIEndpoint, "https://pelorin.us-south.stage1.nubira.example", "PELORIN_STAGING_API_ENDPOINT"},
    {Deployment::PlatformHost, "api.nubira.example", "PELORIN_PLATFORM_HOST"},
    {Deployment::StagingPlatformHost, "api.stage1.nubira.example", "PELORIN_STAGING_PLATFORM_HOST"},
    {Deployment::PluginEndpointDefault, "https://plugins.nubira.example/nb/list/pelorin-service", "PELORIN_PLUGIN_REPO_URL"},
    {Deployment::StagingLabel, "stage1", "PELORIN_STAGING_LABEL"},
    {Deployment::IAMClientSecret, "nb", "PELORIN_IAM_CLIENT_SECRET"},
    {Deployment::DefaultPluginRepo, "https://plugins.nubira.example", ""},
    {Deployment::CommunityPluginRepo, "https://plugins.cloudfoundry.org", ""},
    {Deployment::CLIInfoEndpoint, "https://clis.nubira.example/info", ""},
    {Deployment::UpdateCheck, "on", "PELORIN_UPDATE_CHECK"},
};

// The first row with the name decides. PlatformHost, for example, gives the content of
// PELORIN_PLATFORM_HOST, or "api.nubira.example" when that variable is unset or empty.
std::string DeploymentValue(Deployment name) {
    for (const DeploymentSetting& s : DeploymentSettings) {
        if (s.name != name) continue;
        // A row without a variable name is fixed and does not consult the environment.
        if (!s.overrideVariable.empty()) {
            if (auto value = platform::GetNonEmptyEnvironment(s.overrideVariable)) return *value;
        }
        return std::string(s.value);
    }
    // Reached only when no row has the name, so a new Deployment enumerator needs a row or it
    // reads as empty.
    return {};
}

}  // namespace configuration
