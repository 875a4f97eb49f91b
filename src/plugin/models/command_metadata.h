#pragma once

// The commands as the host sees them: the namespace and a handshake record
// per row of commands::AllCommands(), with their texts translated when they
// are asked for (the handshake translates them all, a help one command's,
// every other run none).

#include <string>
#include <string_view>
#include <vector>

#include "sdk/plugin/plugin.h"

namespace models {

// Looks up the text shown for a message id (the English text).
using Translate = std::string (*)(std::string_view id);
std::string Untranslated(std::string_view id);

// Sets the translation of the handshake and the help. The entry point calls
// it once, after the locale is chosen; until then texts are their ids.
void UseTranslation(Translate translate = Untranslated);
// The text shown for a message id in that translation.
std::string Translated(std::string_view id);

// The namespaces the plug-in adds: just "pel".
std::vector<pluginsdk::Namespace> Namespaces();

// Every command as a handshake record, in name order.
std::vector<pluginsdk::Command> GetPluginCommandDefinition();

}  // namespace models
