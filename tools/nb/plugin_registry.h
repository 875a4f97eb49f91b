#pragma once

#include <map>
#include <optional>
#include <string>

#include "sdk/common/error.h"
#include "sdk/plugin/plugin.h"

namespace nb {

// One installed plug-in: where its executable lives and what it said in the
// handshake.
struct InstalledPlugin {
    std::string Location;
    pluginsdk::PluginMetadata Metadata;
};
constexpr auto JSONFields(const InstalledPlugin*) {
    return json::fields(json::field("Location", &InstalledPlugin::Location),
                        json::field("Metadata", &InstalledPlugin::Metadata));
}

// The host's list of installed plug-ins, in the plug-in root's "config.json".
struct PluginRegistry {
    std::map<std::string, InstalledPlugin> Plugins;

    // The plug-in that adds this namespace, if any.
    const InstalledPlugin* byNamespace(const std::string& name) const;
};
constexpr auto JSONFields(const PluginRegistry*) {
    return json::fields(json::field("Plugins", &PluginRegistry::Plugins));
}

std::string pluginRegistryPath();
// An absent file is an empty registry.
Result<PluginRegistry> loadPluginRegistry();
Status savePluginRegistry(const PluginRegistry& registry);

}  // namespace nb
