/*
 * Assembles what the plug-in tells the host about itself. The texts are translated while
 * GetMetadata runs, so UseTranslation has to be called before it.
 */
#include "plugin/plugin.h"

#include "plugin/models/command_metadata.h"

namespace pel {

pluginsdk::VersionType PluginVersion() { return {0, 1, pluginsdk::BuildNumber()}; }

pluginsdk::PluginMetadata PelPlugin::GetMetadata() {
    pluginsdk::PluginMetadata metadata;
    metadata.Name = PluginName;
    metadata.Version = PluginVersion();
    metadata.MinCliVersion = {0, 4, 9};
    metadata.Namespaces = models::Namespaces();
    metadata.Commands = models::GetPluginCommandDefinition();
    return metadata;
}

}  // namespace pel
