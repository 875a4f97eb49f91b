#include <benchmark/benchmark.h>

#include "plugin/commands/command.h"
#include "plugin/models/command_metadata.h"
#include "plugin/models/help_template.h"
#include "plugin/plugin.h"
#include "sdk/plugin/start.h"

namespace {

// The handshake records with their translations, built from the rows.
void BM_CommandRecords(benchmark::State& state) {
    models::UseTranslation();
    for (auto _ : state) benchmark::DoNotOptimize(models::GetPluginCommandDefinition());
}
BENCHMARK(BM_CommandRecords);

// The handshake's work: the metadata record and its JSON document.
void BM_EncodeCatalogue(benchmark::State& state) {
    models::UseTranslation();
    pluginsdk::DynamicBuildNumber = "217";
    pel::PelPlugin plugin;
    for (auto _ : state) benchmark::DoNotOptimize(pluginsdk::MetadataDocument(plugin.GetMetadata()));
}
BENCHMARK(BM_EncodeCatalogue);

// What `<command> -h` renders: the help of the command with the most flags.
void BM_RenderCommandHelp(benchmark::State& state) {
    models::UseTranslation();
    const commands::Command* command = commands::FindCommand("cluster-create");
    if (!command) return state.SkipWithError("no cluster-create in the catalogue");
    for (auto _ : state) benchmark::DoNotOptimize(models::CommandHelp(*command));
}
BENCHMARK(BM_RenderCommandHelp);

}  // namespace
