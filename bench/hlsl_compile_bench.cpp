// Run-time HLSL compilation of the 168 small layer programs (every group,
// mask variant and filter combination), timed per shader after warm-up.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/pixel_shader_table.h"
#include "platform/d3dcompiler.h"

namespace {

using namespace velmora::platform;

bool CompileOne(const std::string& text, int index) {
    const std::string name = "ps[" + std::to_string(index) + "]";
    std::shared_ptr<ID3DBlob> code, errors;
    return FAILED(D3DCompile(text.data(), text.size(), name.c_str(), nullptr, nullptr, "main", "ps_5_0", 0, 0, &code, &errors));
}

void BM_CompileLayerPrograms(benchmark::State& state) {
    std::vector<std::string> programs;
    for (int i = 0; i < 168; ++i) programs.push_back(velmora::PixelShaderText(i));
    if (CompileOne(programs[0], 0)) {  // warm-up: the compiler's built-ins load once per process
        state.SkipWithError("the warm-up program does not compile");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 168; ++i) {
            if (CompileOne(programs[i], i)) {
                state.SkipWithError(("ps[" + std::to_string(i) + "] does not compile").c_str());
                return;
            }
        }
    }
    state.counters["per_shader"] =
        benchmark::Counter(168, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompileLayerPrograms)->Unit(benchmark::kMillisecond)->MinTime(2.0);  // long enough to leave warm-up behind

} // namespace
