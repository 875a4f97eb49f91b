#pragma once

#include <string>
#include <vector>

namespace nb {

// nb plugin install PATH | nb plugin list; returns the exit status.
int PluginCommand(const std::vector<std::string>& args);

// nb NAMESPACE COMMAND ARGS...: runs the plug-in that adds the namespace.
// Returns only when there is none or it cannot be started.
int RunPluginNamespace(const std::string& pluginNamespace, const std::vector<std::string>& args);

}  // namespace nb
