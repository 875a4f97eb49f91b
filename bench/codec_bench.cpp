// The record codec on the largest answers the plug-in reads: the cluster
// and worker lists. Bytes per second are of the JSON text.
#include <benchmark/benchmark.h>

#include "service_lists.h"
#include "sdk/common/json/list_reader.h"
#include "sdk/common/json/record.h"

namespace {

// Works on a fresh vector in each pass, so growing the list and filling its records are timed
// along with the parsing. Callers encode the body before the loop starts, which keeps that cost
// out of the result.
template <class T>
void decodeList(benchmark::State& state, const std::string& body) {
    for (auto _ : state) {
        std::vector<T> list;
        if (!json::Decode(body, list)) state.SkipWithError("the list does not decode");
        benchmark::DoNotOptimize(list.data());
    }
    // Each pass reads the whole body, so the total is passes times body size: 50 passes over 2,000
    // bytes count as 100,000.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

void BM_DecodeClusters(benchmark::State& state) {
    const std::string body = json::Encode(bench::sampleClusters(static_cast<int>(state.range(0))));
    decodeList<api::Cluster>(state, body);
}
BENCHMARK(BM_DecodeClusters)->Arg(10)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The same list read as it arrives, in pieces of 100 KB as the HTTP client
// hands them over, each cluster looked at and dropped.
void BM_DecodeClustersInPieces(benchmark::State& state) {
    const std::string body = json::Encode(bench::sampleClusters(static_cast<int>(state.range(0))));
    constexpr std::size_t piece = 100 * 1024;
    for (auto _ : state) {
        std::size_t names = 0;
        // Adding up the name lengths gives the callback a result that DoNotOptimize can keep alive
        // without storing the clusters.
        json::ListReader<api::Cluster> reader([&names](const api::Cluster& c) { names += c.Name.size(); });
        // A piece may end in the middle of a cluster, so the reader has to carry its state from
        // one Feed to the next. substr shortens the last piece: a body of 250,000 bytes goes in as
        // 102,400, 102,400 and 45,200.
        for (std::size_t at = 0; at < body.size(); at += piece) reader.Feed(std::string_view(body).substr(at, piece));
        if (!reader.Finish()) state.SkipWithError("the list does not decode");
        benchmark::DoNotOptimize(names);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_DecodeClustersInPieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_DecodeNonAsciiClusters(benchmark::State& state) {
    decodeList<api::Cluster>(state, json::Encode(bench::sampleNonAsciiClusters(1000)));
}
BENCHMARK(BM_DecodeNonAsciiClusters)->Unit(benchmark::kMicrosecond);

void BM_DecodeWorkers(benchmark::State& state) {
    const std::string body = json::Encode(bench::sampleWorkers(5000));
    decodeList<api::Worker>(state, body);
}
BENCHMARK(BM_DecodeWorkers)->Unit(benchmark::kMicrosecond);

// The syntax check that runs before any decoding, alone.
void BM_ValidateClusters(benchmark::State& state) {
    const std::string body = json::Encode(bench::sampleClusters(20000));
    for (auto _ : state) benchmark::DoNotOptimize(json::Validate(body, json::Trailing::Reject));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ValidateClusters)->Unit(benchmark::kMicrosecond);

void BM_EncodeClusters(benchmark::State& state) {
    const auto clusters = bench::sampleClusters(20000);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = json::Encode(clusters);
        // The length is known only after encoding. The list does not change between passes, so the
        // size left by the last one holds for all of them.
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_EncodeClusters)->Unit(benchmark::kMicrosecond);

void BM_EncodeNonAsciiClusters(benchmark::State& state) {
    const auto clusters = bench::sampleNonAsciiClusters(1000);
    // The temporary string lives until the end of the full expression, so the pointer is still
    // valid inside DoNotOptimize. No byte count is set, so this one reports times without a
    // throughput.
    for (auto _ : state) benchmark::DoNotOptimize(json::Encode(clusters).data());
}
BENCHMARK(BM_EncodeNonAsciiClusters)->Unit(benchmark::kMicrosecond);

}  // namespace
