#include "plugin/plugin.h"

namespace pel {

// The command run proper; until it exists a command line is refused by the
// runtime (sdk/plugin/run.cpp) before it gets here.
void PelPlugin::Run(plugin::PluginContext&, const std::vector<std::string>&) {}

}  // namespace pel
