#include <benchmark/benchmark.h>

#include "plugin/models/command_metadata.h"
#include "plugin/models/help_template.h"
#include "plugin/plugin.h"
#include "sdk/plugin/start.h"

namespace {

// Building the catalogue with its translations, as start-up does.
void BM_BuildCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        models::BuildCatalogue();
        benchmark::DoNotOptimize(models::CLICommands().data());
    }
}
BENCHMARK(BM_BuildCatalogue);

// The handshake's work: the metadata record and its JSON document.
void BM_EncodeCatalogue(benchmark::State& state) {
    models::BuildCatalogue();
    pluginsdk::DynamicBuildNumber = "217";
    pel::PelPlugin plugin;
    for (auto _ : state) benchmark::DoNotOptimize(pluginsdk::MetadataDocument(plugin.GetMetadata()));
}
BENCHMARK(BM_EncodeCatalogue);

// What `<command> -h` renders: the help of the command with the most flags.
void BM_RenderCommandHelp(benchmark::State& state) {
    models::BuildCatalogue();
    const models::CLICommand* command = models::FindCommand("cluster-create");
    if (!command) return state.SkipWithError("no cluster-create in the catalogue");
    for (auto _ : state) benchmark::DoNotOptimize(models::CommandHelp(*command));
}
BENCHMARK(BM_RenderCommandHelp);

}  // namespace
