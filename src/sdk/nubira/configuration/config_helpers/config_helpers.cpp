/*
 * Builds the paths of the settings files and directories by joining fixed names onto one base.
 * Apart from the home directory itself, each path comes from ConfigDir(), which looks at
 * NUBIRA_HOME on every call. Nothing is stored here, so a changed variable moves the whole tree at
 * the next call.
 */
#include "sdk/nubira/configuration/config_helpers/config_helpers.h"

#include "sdk/common/platform/environment.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/home_dir.h"
#include "sdk/common/platform/paths.h"

namespace configuration {

std::string ConfigDir() {
    const std::optional<std::string> home = platform::GetNonEmptyEnvironment("NUBIRA_HOME");
    const std::string base = home ? *home : UserHomeDir();
    return platform::JoinPath({base, ".nubira"});
}

std::string UserHomeDir() { return platform::HomeDirectory(); }

std::string ConfigFilePath() { return platform::JoinPath({ConfigDir(), "config.json"}); }

std::string PluginRepoDir() { return platform::JoinPath({ConfigDir(), "plugins"}); }

std::string PluginDir(const std::string& pluginName) { return platform::JoinPath({PluginRepoDir(), pluginName}); }

// The Cloud Foundry home is the configuration directory itself: with NUBIRA_HOME=/data the
// settings file is /data/.nubira/.cf/config.json, beside the host's own /data/.nubira/config.json.
std::string CFHome() { return ConfigDir(); }

std::string CFConfigDir() { return platform::JoinPath({CFHome(), ".cf"}); }

std::string CFConfigFilePath() { return platform::JoinPath({CFConfigDir(), "config.json"}); }

std::string TmpDir() { return platform::JoinPath({ConfigDir(), "tmp"}); }

void CreateTmpDir() {
    // Owner-only like every other directory here: created first, this also
    // creates the configuration directory that later holds the tokens.
    (void)platform::MakeDirectories(TmpDir(), platform::OwnerOnlyDirectoryMode);
}

}  // namespace configuration
