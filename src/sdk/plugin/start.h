#pragma once

#include <string>
#include <vector>

#include "sdk/plugin/host_settings.h"
#include "sdk/plugin/plugin.h"

namespace pluginsdk {

// The argument with which the host asks for the metadata document.
inline constexpr std::string_view SendMetadataArgument = "SendMetadata";

// Serves one invocation: the handshake for the single argument
// "SendMetadata", the command run for anything else, which takes the host's
// settings. Returns the exit status.
int Start(Plugin& plugin, int argc, const char* const* argv, HostSettings& hostSettings);

// The metadata document: compact JSON, no trailing newline.
std::string MetadataDocument(const PluginMetadata& metadata);

// The command run's outer layer: builds the context and hands the command
// line to the plug-in's Run; returns the exit status (sdk/plugin/run.cpp).
int Run(Plugin& plugin, const std::vector<std::string>& args, HostSettings& hostSettings);

}  // namespace pluginsdk
