#include "sdk/plugin/abort.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/plugin/start.h"

namespace pluginsdk {

int Run(Plugin& plugin, const std::vector<std::string>& args) {
    // The repository loads lazily, so a broken settings file surfaces inside
    // the plug-in's run, where aborts are turned into the exit status.
    std::shared_ptr<core_config::ReadWriter> config =
        core_config::NewCoreConfig([](const Error& error) { AbortWith("Configuration error: " + error.message); });
    const PluginMetadata metadata = plugin.GetMetadata();
    auto context = NewPluginContext(metadata.Name, std::move(config));
    return plugin.Run(*context, args);
}

}  // namespace pluginsdk
