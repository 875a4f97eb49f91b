/*
 * Runs one command in a context that is built from the metadata's name and lives only until the
 * plug-in's Run returns.
 */
#include "sdk/plugin/plugin_context.h"
#include "sdk/plugin/start.h"

namespace pluginsdk {

int Run(Plugin& plugin, const std::vector<std::string>& args, HostSettings& hostSettings) {
    const PluginMetadata metadata = plugin.GetMetadata();
    auto context = NewPluginContext(metadata.Name, hostSettings.ForCommandRun());
    return plugin.Run(*context, args);
}

}  // namespace pluginsdk
