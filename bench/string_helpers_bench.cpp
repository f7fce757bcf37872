// Walking Shift_JIS text by characters, the inner loop of every script scanner.
#include <benchmark/benchmark.h>

#include "resources/string_helpers.h"

static void BM_CountCharactersShiftJis(benchmark::State& state) {
    std::string text;
    while (text.size() < (1u << 20)) text += "abc\x83\x5C\x93\xFA\x96\x7B[tag]\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(velmora::CountCharacters(text, velmora::kCharsetShiftJis));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CountCharactersShiftJis);
