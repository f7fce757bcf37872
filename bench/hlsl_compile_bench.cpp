// Run-time HLSL compilation of the 168 small layer programs (every group,
// mask variant and filter combination), timed per shader after warm-up.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/d3dcompiler.h"

namespace {

using namespace velmora::platform;

// One program of the table: group 0..6, mask variant 0..2, three filter bits.
std::string LayerProgram(int index) {
    const int group = index / 24, mask = (index % 24) / 8;
    const bool negative = index & 4, greyscale = index & 2, multiply = index & 1;
    std::string text = R"(
struct SVertexShaderResult { float4 position : SV_POSITION; float2 texCoord0 : TEXCOORD0; float2 texCoord1 : TEXCOORD1; };
cbuffer ConstantBuffer : register(b0) { float alpha; float3 colorMultiply; float maskTransitionVague; float maskTransitionStep; };
SamplerState samplerState : register(s0);
Texture2D textureBack : register(t0);
Texture2D textureFore : register(t1);
Texture2D textureMask : register(t2);
float4 main(SVertexShaderResult input) : SV_TARGET {
    float4 fore = textureFore.Sample(samplerState, input.texCoord1);
)";
    if (mask == 1) text += "    fore.a *= textureMask.Sample(samplerState, input.texCoord1).r;\n";
    if (mask == 2) {
        text += "    float m = textureMask.Sample(samplerState, input.texCoord1).r;\n"
                "    fore.a *= saturate((1.0 / (maskTransitionVague * 2.0)) * ((maskTransitionStep + maskTransitionVague) - m));\n";
    }
    text += "    fore.a *= alpha;\n";
    if (negative) text += "    fore.rgb = 1.0 - fore.rgb;\n";
    if (greyscale) text += "    float grey = 0.298912 * fore.r + 0.586611 * fore.g + 0.114478 * fore.b;\n    fore.rgb = float3(grey, grey, grey);\n";
    if (multiply) text += "    fore.rgb *= colorMultiply;\n";
    static const char* const kOutputs[] = {
        "return fore;",
        "return float4(fore.rgb * fore.a, 0.0);",
        "return float4(fore.rgb + (1.0 - fore.rgb) * (1.0 - fore.a), 1.0);",
        "float a = back.a * (1.0 - fore.a) + fore.a;\n    return float4((back.rgb * back.a * (1.0 - fore.a) + fore.rgb * fore.a) / a, a);",
        "float3 x = saturate(back.rgb + fore.rgb);",
        "float3 x = 1.0 - (1.0 - back.rgb) * (1.0 - fore.rgb);",
        "float3 x = back.rgb * fore.rgb;",
    };
    if (group >= 3) text += "    float4 back = textureBack.Sample(samplerState, input.texCoord0);\n";
    text += std::string("    ") + kOutputs[group] + "\n";
    if (group >= 4) {
        text += "    float a = back.a * (1.0 - fore.a) + fore.a;\n"
                "    return float4((x * back.a * fore.a + back.rgb * back.a * (1.0 - fore.a) + fore.rgb * fore.a * (1.0 - back.a)) / a, a);\n";
    }
    return text + "}\n";
}

bool CompileOne(const std::string& text, int index) {
    const std::string name = "ps[" + std::to_string(index) + "]";
    std::shared_ptr<ID3DBlob> code, errors;
    return FAILED(D3DCompile(text.data(), text.size(), name.c_str(), nullptr, nullptr, "main", "ps_5_0", 0, 0, &code, &errors));
}

void BM_CompileLayerPrograms(benchmark::State& state) {
    std::vector<std::string> programs;
    for (int i = 0; i < 168; ++i) programs.push_back(LayerProgram(i));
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
