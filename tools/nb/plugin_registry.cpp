#include "plugin_registry.h"

#include "sdk/nubira/configuration/config_helpers/config_helpers.h"
#include "sdk/nubira/configuration/persistor.h"

namespace nb {

const InstalledPlugin* PluginRegistry::byNamespace(const std::string& name) const {
    for (const auto& [pluginName, installed] : Plugins)
        for (const pluginsdk::Namespace& ns : installed.Metadata.Namespaces)
            if (ns.Name == name) return &installed;
    return nullptr;
}

std::string pluginRegistryPath() { return configuration::PluginRepoDir() + "/config.json"; }

Result<PluginRegistry> loadPluginRegistry() {
    PluginRegistry registry;
    configuration::DiskPersistor file(pluginRegistryPath());
    if (auto loaded = file.Load(registry); !loaded && loaded.error().failure != configuration::LoadFailure::Missing)
        return fail("cannot read " + pluginRegistryPath() + ": " + loaded.error().error.message);
    return registry;
}

Status savePluginRegistry(const PluginRegistry& registry) {
    configuration::DiskPersistor file(pluginRegistryPath());
    return file.Save(registry);
}

}  // namespace nb
