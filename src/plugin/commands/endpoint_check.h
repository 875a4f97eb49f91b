#pragma once

#include <string>
#include <string_view>

#include "sdk/common/json/value.h"
#include "sdk/nubira/terminal/ui.h"
#include "sdk/plugin/plugin_context.h"

namespace commands {

struct Services;

// Picks the service endpoint (the given one, else the one that belongs to
// the host's platform endpoint), stores it and checks that it answers; a
// failed check ends the command.
void ValidateHalvoEndpoint(Services& services, const std::string& endpoint);

// Stores a plug-in setting; a setting that cannot be saved ends the
// command, so a later "OK" never hides a lost setting.
void StoreSetting(std::string_view key, const json::Value& value, pluginsdk::PluginContext& context, terminal::UI& ui);

}  // namespace commands
