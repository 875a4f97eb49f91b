#include "sdk/nubira/configuration/config_helpers/config_helpers.h"

#include "sdk/common/platform/environment.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/home_dir.h"
#include "sdk/common/platform/paths.h"

namespace configuration {

std::string ConfigDir() {
    const std::optional<std::string> home = platform::getNonEmptyEnvironment("NUBIRA_HOME");
    const std::string base = home ? *home : UserHomeDir();
    return platform::joinPath({base, ".nubira"});
}

std::string UserHomeDir() { return platform::homeDirectory(); }

std::string ConfigFilePath() { return platform::joinPath({ConfigDir(), "config.json"}); }

std::string PluginRepoDir() { return platform::joinPath({ConfigDir(), "plugins"}); }

std::string PluginDir(const std::string& pluginName) { return platform::joinPath({PluginRepoDir(), pluginName}); }

std::string CFHome() { return ConfigDir(); }

std::string CFConfigDir() { return platform::joinPath({CFHome(), ".cf"}); }

std::string CFConfigFilePath() { return platform::joinPath({CFConfigDir(), "config.json"}); }

std::string TmpDir() { return platform::joinPath({ConfigDir(), "tmp"}); }

void CreateTmpDir() {
    // Owner-only like every other directory here: created first, this also
    // creates the configuration directory that later holds the tokens.
    (void)platform::makeDirectories(TmpDir(), platform::OwnerOnlyDirectoryMode);
}

}  // namespace configuration
