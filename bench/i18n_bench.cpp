// Start-up cost of localisation: choosing the locale and reading one
// embedded translation file (decompress, parse, index).
#include <benchmark/benchmark.h>

#include "plugin/i18n/asset.h"
#include "plugin/i18n/detection/system_locale_detector.h"
#include "plugin/i18n/i18n.h"

namespace {

void BM_InitFromHostLocale(benchmark::State& state) {
    i18n::SystemLocaleDetector detector;
    // One detector serves all passes, so building it is not part of the measured time.
    for (auto _ : state) benchmark::DoNotOptimize(i18n::Init("de_DE", detector));
}
BENCHMARK(BM_InitFromHostLocale)->Unit(benchmark::kMicrosecond);

void BM_InitFromSystemLocale(benchmark::State& state) {
    i18n::SystemLocaleDetector detector;
    for (auto _ : state) benchmark::DoNotOptimize(i18n::Init("", detector));
}
BENCHMARK(BM_InitFromSystemLocale)->Unit(benchmark::kMicrosecond);

// The largest file, decompression alone.
void BM_AssetJapanese(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(i18n::Asset("plugin/i18n/resources/ja_JA.all.json"));
}
BENCHMARK(BM_AssetJapanese)->Unit(benchmark::kMicrosecond);

void BM_TranslateWithPlaceholder(benchmark::State& state) {
    // T takes no locale and works from the state that Init leaves behind. Without this call the
    // result would depend on which benchmark ran before.
    i18n::Init("de_DE", i18n::SystemLocaleDetector());
    const i18n::Args args{{"Endpoint", "https://pelorin.us-south.nubira.example"}};
    // The name in {{.Endpoint}} matches the key in args, whose value takes its place. args is
    // built once, so the time covers the translation but not the building of its arguments.
    for (auto _ : state) benchmark::DoNotOptimize(i18n::T("Setting api endpoint to {{.Endpoint}}...", args));
}
BENCHMARK(BM_TranslateWithPlaceholder);

}  // namespace
