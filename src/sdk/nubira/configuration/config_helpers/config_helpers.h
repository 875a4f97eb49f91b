#pragma once

#include <string>

namespace configuration {

// Where the host tool keeps its settings. None of these checks that the
// path exists.

// NUBIRA_HOME (when non-empty) or the user's home directory, then ".nubira".
// With no home directory at all, the relative path ".nubira".
std::string ConfigDir();
// The user's home directory as the platform defines it.
std::string UserHomeDir();
// The host's own settings file.
std::string ConfigFilePath();
// One sub-directory per installed plug-in.
std::string PluginRepoDir();
std::string PluginDir(const std::string& pluginName);
// The Cloud Foundry settings live inside the configuration directory.
std::string CFHome();
std::string CFConfigDir();
std::string CFConfigFilePath();
// Scratch space for the host and its plug-ins.
std::string TmpDir();

// Creates TmpDir() and any missing parents, owner-only. Called once at
// start-up; a failure is ignored, since nothing depends on it at that point.
void CreateTmpDir();

}  // namespace configuration
