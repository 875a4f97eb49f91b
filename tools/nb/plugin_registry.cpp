/*
 * Keeps the installed plug-ins in a JSON file: a caller loads the whole registry, changes its copy
 * and saves it whole.
 */
#include "plugin_registry.h"

#include "sdk/nubira/configuration/config_helpers/config_helpers.h"
#include "sdk/nubira/configuration/persistor.h"

namespace nb {

const InstalledPlugin* PluginRegistry::ByNamespace(const std::string& name) const {
    // If two plug-ins add the same namespace, the first by plug-in name wins.
    for (const auto& [pluginName, installed] : Plugins)
        for (const pluginsdk::Namespace& ns : installed.Metadata.Namespaces)
            if (ns.Name == name) return &installed;
    return nullptr;
}

std::string PluginRegistryPath() { return configuration::PluginRepoDir() + "/config.json"; }

Result<PluginRegistry> LoadPluginRegistry() {
    PluginRegistry registry;
    configuration::DiskPersistor file(PluginRegistryPath());
    // Only a missing file counts as empty. Treating an unreadable one that way would let the next
    // save drop its entries.
    if (auto loaded = file.Load(registry); !loaded && loaded.error().failure != configuration::LoadFailure::Missing)
        return Fail("cannot read " + PluginRegistryPath() + ": " + loaded.error().error.message);
    return registry;
}

Status SavePluginRegistry(const PluginRegistry& registry) {
    configuration::DiskPersistor file(PluginRegistryPath());
    return file.Save(registry);
}

}  // namespace nb
