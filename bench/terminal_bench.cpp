/*
 * Measures how fast tables are laid out and printed to memory, and how fast escape sequences are
 * stripped from a line. The table benchmarks prepare their data first, then build, fill and print
 * a new table on a new stream in each pass, so output never piles up. Colour is a setting shared
 * by the whole process, so both table helpers set it themselves and do not depend on which
 * benchmark ran before.
 */
#include <benchmark/benchmark.h>

#include <sstream>

#include "service_lists.h"

#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/terminal/printable_table.h"

namespace {

// A listing of 10,000 workers, printed to memory.
void printTable(benchmark::State& state, bool colours) {
    terminal::SetColorsEnabled(colours);
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<std::string_view>> rows;
    texts.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        const std::string n = std::to_string(i);
        texts.push_back({"kube-dal10-cr" + n + "-w" + n, "169.47.241." + std::to_string(i % 256), "10.171.8." + n,
                        "u2c.2x4", "normal", "Ready", "dal10", "1.5.6_1500"});
    }
    // The rows are views into the strings of texts, so they are made only once texts is complete,
    // and texts must stay unchanged while they are in use. Moving a short string can move its
    // characters and leave a view dangling.
    for (const auto& row : texts) rows.emplace_back(row.begin(), row.end());
    for (auto _ : state) {
        std::ostringstream out;
        terminal::PrintableTable table(out, {"ID", "Public IP", "Private IP", "Machine Type", "State", "Status",
                                             "Zone", "Version"});
        for (const auto& row : rows) table.Add(row);
        table.Print();
        // str() copies the whole output, so that copy is part of the measured time.
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}

void BM_PrintTable10000Rows(benchmark::State& state) { printTable(state, false); }
void BM_PrintTable10000RowsColoured(benchmark::State& state) { printTable(state, true); }
BENCHMARK(BM_PrintTable10000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintTable10000RowsColoured)->Unit(benchmark::kMillisecond);

// The cluster listing as the clusters command fills it.
void printClusterTable(benchmark::State& state, const std::vector<api::Cluster>& clusters) {
    terminal::SetColorsEnabled(false);
    for (auto _ : state) {
        std::ostringstream out;
        terminal::PrintableTable table(out, {"Name", "ID", "State", "Created", "Workers"});
        for (const auto& c : clusters) table.Add({c.Name, c.ID, c.State, c.CreatedDate, std::to_string(c.WorkerCount)});
        table.Print();
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(clusters.size()));
}

void BM_PrintClusterTable(benchmark::State& state) {
    printClusterTable(state, bench::sampleClusters(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PrintClusterTable)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_PrintNonAsciiClusterTable(benchmark::State& state) { printClusterTable(state, bench::sampleNonAsciiClusters(1000)); }
BENCHMARK(BM_PrintNonAsciiClusterTable)->Unit(benchmark::kMillisecond);

void BM_Decolorize(benchmark::State& state) {
    // Mixes colour sequences with an erase-line one, ESC[K, and plain text between them. Each \x1b
    // escape ends at the bracket, which is not a hex digit.
    const std::string text = "\x1b[1;36mkube-dal10-cr1234-w1\x1b[0m and some plain text \x1b[K";
    for (auto _ : state) benchmark::DoNotOptimize(terminal::Decolorize(text));
}
BENCHMARK(BM_Decolorize);

}  // namespace
