#include "plugin/models/command_metadata.h"
#include "plugin/plugin.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/plugin/start.h"

int main(int argc, char** argv) {
    terminal::InitColorSupport();
    models::BuildCatalogue();
    plugin::DynamicBuildNumber = plugin::PluginBuildNumber;
    pel::PelPlugin plugin;
    return plugin::Start(plugin, argc, argv);
}
