// Our image scaler: the compute shader's HLSL text, its 256-byte constant
// block and the routine that fills it, and its two coefficient tables (a
// Lanczos filter and the sharpening that the sharpness weighs).
#pragma once
#include <cstdint>

namespace velmora {

// Output pixels per thread group, and the group's threads (the shader's macros).
constexpr int kImageScalerBlockWidth = 32;
constexpr int kImageScalerBlockHeight = 24;
constexpr int kImageScalerThreadGroupSize = 256;

// The tables: 64 phases (rows) of 8 taps, each row two RGBA32F texels.
constexpr int kImageScalerPhases = 64;
constexpr int kImageScalerTaps = 8;
using ImageScalerTable = float[kImageScalerPhases][kImageScalerTaps];

const char* ImageScalerShaderText();  // compiled as cs_5_0, entry "main"

// Tap k of phase p weighs the source pixel at distance k - 3 - p / 64 from
// the sampled position. The scaler rows are a 3-lobe Lanczos filter summing
// to 1; the sharpening rows sum to 0 (the Lanczos row less a Gaussian one
// cut to the same window), so that sharpness never changes a flat area.
// Taps 0 and 7 are always 0: the shader reads only taps 1 to 6.
const ImageScalerTable& ImageScalerCoefficients();
const ImageScalerTable& ImageScalerSharpeningCoefficients();

// A rectangle of a texture, in pixels.
struct SImageScalerViewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t textureWidth = 0, textureHeight = 0;
};

// The constant block b0, as the shader's cbuffer "cb" lays it out.
struct SImageScalerConfig {
    float inputViewportOrigin[2];
    float inputViewportSize[2];
    float outputViewportOrigin[2];
    float outputViewportSize[2];
    float scale[2];   // input pixels per output pixel
    float sharpness;  // 0 to 1: the weight of the sharpening rows
    uint32_t reserved[53];
};
static_assert(sizeof(SImageScalerConfig) == 256, "the constant block is 256 bytes");

// Fills the block for one pass from input to output. True when the pass
// cannot be run with them (the block is then left as it was): an empty
// viewport, one outside its texture, or an output smaller than the input
// along either axis (the scaler only enlarges). A sharpness below 0 counts
// as 0 and one above 1 as 1.
[[nodiscard]] bool UpdateImageScalerConfig(SImageScalerConfig& config, float sharpness,
                                           const SImageScalerViewport& input, const SImageScalerViewport& output);

}  // namespace velmora
