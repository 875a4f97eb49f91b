/*
 * Turns the command table into the records the host reads, passing each description and flag help
 * through one process-wide translation function. Texts are looked up when the records are built,
 * so a later UseTranslation doesn't change records already returned.
 */
#include "plugin/models/command_metadata.h"

#include "plugin/commands/command.h"

namespace models {

namespace {

constexpr std::string_view Category = "pel";
constexpr std::string_view NamespaceDescriptionId = "Plug-in for the Korvane Nubira Pelorin Service";

// Being a static inside a function, the translation is set to Untranslated before its first use,
// whichever caller comes first.
Translate& installed() {
    static Translate translate = Untranslated;
    return translate;
}

}  // namespace

std::string Untranslated(std::string_view id) { return std::string(id); }

void UseTranslation(Translate translate) { installed() = translate; }

std::string Translated(std::string_view id) { return installed()(id); }

std::vector<pluginsdk::Namespace> Namespaces() { return {{std::string(Category), Translated(NamespaceDescriptionId)}}; }

std::vector<pluginsdk::Command> GetPluginCommandDefinition() {
    const std::span<const commands::Command* const> rows = commands::AllCommands();
    std::vector<pluginsdk::Command> records;
    records.reserve(rows.size());
    for (const commands::Command* row : rows) {
        pluginsdk::Command record;
        record.Namespace = Category;
        record.Name = row->name;
        record.Description = Translated(row->descriptionId);
        record.Usage = row->usage;
        record.Flags.reserve(row->flags.size());
        for (const commands::cli::Flag& flag : row->flags) {
            // Flag names, like command names and usage lines, are copied untranslated, since users
            // type them as they stand.
            record.Flags.push_back({std::string(flag.name), Translated(flag.helpId), flag.takesValue});
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace models
