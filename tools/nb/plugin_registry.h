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
    return json::Fields(json::Field("Location", &InstalledPlugin::Location),
                        json::Field("Metadata", &InstalledPlugin::Metadata));
}

// The host's list of installed plug-ins, in the plug-in root's "config.json".
struct PluginRegistry {
    std::map<std::string, InstalledPlugin> Plugins;

    // The plug-in that adds this namespace, if any.
    const InstalledPlugin* ByNamespace(const std::string& name) const;
};
constexpr auto JSONFields(const PluginRegistry*) {
    return json::Fields(json::Field("Plugins", &PluginRegistry::Plugins));
}

std::string PluginRegistryPath();
// An absent file is an empty registry.
Result<PluginRegistry> LoadPluginRegistry();
Status SavePluginRegistry(const PluginRegistry& registry);

}  // namespace nb
