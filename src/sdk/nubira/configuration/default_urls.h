#pragma once

// Addresses that depend on the deployment rather than on the code.
namespace configuration {

// The plug-in repository registered in the host settings on first run.
inline constexpr const char* DefaultPluginRepoURL = "https://plugins.nubira.example";
// The Cloud Foundry community plug-in repository, registered in a new Cloud
// Foundry settings file.
inline constexpr const char* CFCommunityPluginRepoURL = "https://plugins.cloudfoundry.org";
// The host tool's public information service, used while none is stored.
inline constexpr const char* DefaultCLIInfoEndpoint = "https://clis.nubira.example/info";

}  // namespace configuration
