#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "plugin/update_check.h"
#include "sdk/plugin/plugin_config.h"
#include "support/fake_plugin_context.h"
#include "support/memory_persistor.h"
#include "support/raw_server.h"

namespace {

// The check of the command after the one that found the plug-in repository
// silent: a loopback socket accepts the connection and never answers. The
// first check waits out its time limit once (outside the measurement); every
// later one in the same day must answer from the remembered failure.
void BM_UpdateCheckAfterSilentRepository(benchmark::State& state) {
    testsupport::RawServer silent("", testsupport::RawServer::Mode::Hang);
    ::setenv("PELORIN_PLUGIN_REPO_URL", (silent.URL() + "/nb/list/pelorin-service").c_str(), 1);
    ::unsetenv("latest-version");
    ::unsetenv("latest-version-checked");
    auto settings = pluginsdk::NewPluginConfigFromPersistor(std::make_shared<testsupport::MemoryPersistor>("{}"));
    testsupport::FakePluginContext context(settings.get());
    context.apiEndpoint = "http://api.localhost:1";
    const Runtime runtime;
    pel::getLatestPluginVersion(context, runtime);
    const std::size_t firstRequests = silent.Requests().size();
    for (auto _ : state) benchmark::DoNotOptimize(pel::getLatestPluginVersion(context, runtime));
    if (silent.Requests().size() != firstRequests) state.SkipWithError("the repository was asked again");
    ::unsetenv("latest-version");
    ::unsetenv("latest-version-checked");
    ::unsetenv("PELORIN_PLUGIN_REPO_URL");
}
BENCHMARK(BM_UpdateCheckAfterSilentRepository)->Unit(benchmark::kMicrosecond);

}  // namespace
