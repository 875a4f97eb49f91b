#pragma once

// The command catalogue: every declared command of the namespace "pel" with
// its texts translated. The handshake, the command-line parser and the help
// texts are all derived from it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/plugin/plugin.h"

namespace commands {
struct Command;
}

namespace models {

// Looks up the text shown for a message id (the English text). Used once,
// at start-up, for every description, flag help text and help label.
using Translate = std::string (*)(std::string_view id);
std::string Untranslated(std::string_view id);

enum class FlagKind { Switch, Value };

struct FlagDefinition {
    std::string_view Name;  // without dashes
    FlagKind Kind;
    std::string Usage;  // the translated help text

    bool TakesValue() const { return Kind == FlagKind::Value; }
};

struct CLICommand {
    const commands::Command* Declaration;
    std::string_view Name;
    std::string_view Usage;  // the usage line
    std::string Description;  // translated
    std::string_view Category;
    std::vector<FlagDefinition> Flags;
};

// Builds the catalogue, the namespace list and the help labels with the
// given translation. The entry point calls it once, after the locale is
// chosen; readers that come first get the untranslated catalogue.
void BuildCatalogue(Translate translate = Untranslated);

// The catalogue. Sorted by name in place by GetPluginCommandDefinition.
std::vector<CLICommand>& CLICommands();
// The entry of that name, or null.
const CLICommand* FindCommand(std::string_view name);

// The namespaces the plug-in adds: just "pel".
const std::vector<pluginsdk::Namespace>& Namespaces();

// Orders catalogue entries by name, byte by byte.
class NameSorter {
public:
    explicit NameSorter(std::vector<CLICommand>& commands) : commands_(commands) {}
    std::size_t Len() const { return commands_.size(); }
    bool Less(std::size_t i, std::size_t j) const { return commands_[i].Name < commands_[j].Name; }
    void Swap(std::size_t i, std::size_t j) { std::swap(commands_[i], commands_[j]); }

private:
    std::vector<CLICommand>& commands_;
};

// Sorts the catalogue with NameSorter and converts it to handshake records.
std::vector<pluginsdk::Command> GetPluginCommandDefinition();

}  // namespace models
