// The image scaler's compute shader. Each group enlarges one block of output
// pixels: it reads the input pixels under the block into shared memory once,
// filters each of their rows across at the block's columns, then the columns
// down at the block's rows, with 8 taps each way. A tap's weight is the
// Lanczos row of its phase plus the sharpness times the sharpening row.
#include "graphics/image_scaler.h"

namespace velmora {

namespace {

constexpr char kImageScalerShaderText[] = R"(
cbuffer cb : register(b0) {
    float2 kInputViewportOrigin;
    float2 kInputViewportSize;
    float2 kOutputViewportOrigin;
    float2 kOutputViewportSize;
    float2 kScale;
    float2 kInverseInputSize;
    float kSharpness;
};

SamplerState samplerLinearClamp : register(s0);
Texture2D<float4> in_texture : register(t0);
RWTexture2D<unorm float4> out_texture : register(u0);
Texture2D<float4> coef_scaler : register(t1);
Texture2D<float4> coef_usm : register(t2);

#define kTaps 8
#define kCentreTap 3
#define kPhaseBits 6
#define kTileWidth (NIS_BLOCK_WIDTH + kTaps)
#define kTileHeight (NIS_BLOCK_HEIGHT + kTaps)
#define kRowStep (NIS_THREAD_GROUP_SIZE / NIS_BLOCK_WIDTH)
#define kAcrossSteps ((kTileHeight + kRowStep - 1) / kRowStep)
#define kDownSteps ((NIS_BLOCK_HEIGHT + kRowStep - 1) / kRowStep)

groupshared float4 tile[kTileHeight * kTileWidth];

// The input position under an output pixel's centre, rounded to the nearest
// of 64 phases: the input pixel of the first tap, and the phase.
int2 Tap(float outputPixel, float outputOrigin, float inputOrigin, float scale) {
    float position = inputOrigin + (outputPixel - outputOrigin + 0.5) * scale - 0.5;
    int steps = int(floor(position * (1 << kPhaseBits) + 0.5));
    return int2((steps >> kPhaseBits) - kCentreTap, steps & ((1 << kPhaseBits) - 1));
}

void Weights(int phase, out float4 low, out float4 high) {
    low = coef_scaler.Load(int3(0, phase, 0)) + kSharpness * coef_usm.Load(int3(0, phase, 0));
    high = coef_scaler.Load(int3(1, phase, 0)) + kSharpness * coef_usm.Load(int3(1, phase, 0));
}

// Eight tile entries from at, stride apart, weighed.
float4 Filter(uint at, uint stride, float4 low, float4 high) {
    return tile[at] * low.x + tile[at + stride] * low.y + tile[at + 2 * stride] * low.z +
           tile[at + 3 * stride] * low.w + tile[at + 4 * stride] * high.x + tile[at + 5 * stride] * high.y +
           tile[at + 6 * stride] * high.z + tile[at + 7 * stride] * high.w;
}

[numthreads(NIS_THREAD_GROUP_SIZE, 1, 1)]
void main(uint3 group : SV_GroupID, uint thread : SV_GroupIndex) {
    const float2 block = kOutputViewportOrigin + float2(group.xy) * float2(NIS_BLOCK_WIDTH, NIS_BLOCK_HEIGHT);
    const int tileLeft = Tap(block.x, kOutputViewportOrigin.x, kInputViewportOrigin.x, kScale.x).x;
    const int tileTop = Tap(block.y, kOutputViewportOrigin.y, kInputViewportOrigin.y, kScale.y).x;

    // The input pixels under the block; the sampler repeats the edges.
    for (uint i = thread; i < kTileWidth * kTileHeight; i += NIS_THREAD_GROUP_SIZE) {
        float2 pixel = float2(tileLeft + int(i % kTileWidth), tileTop + int(i / kTileWidth)) + 0.5;
        tile[i] = in_texture.SampleLevel(samplerLinearClamp, pixel * kInverseInputSize, 0);
    }
    GroupMemoryBarrierWithGroupSync();

    // Across: every tile row at this thread's column of the block.
    const uint column = thread % NIS_BLOCK_WIDTH;
    const uint firstRow = thread / NIS_BLOCK_WIDTH;
    const int2 across = Tap(block.x + column, kOutputViewportOrigin.x, kInputViewportOrigin.x, kScale.x);
    float4 low, high;
    Weights(across.y, low, high);
    const uint left = uint(clamp(across.x - tileLeft, 0, kTileWidth - kTaps));
    float4 rows[kAcrossSteps];
    [unroll] for (uint a = 0; a < kAcrossSteps; ++a) {
        uint row = min(firstRow + a * kRowStep, kTileHeight - 1);
        rows[a] = Filter(row * kTileWidth + left, 1, low, high);
    }
    GroupMemoryBarrierWithGroupSync();
    [unroll] for (uint b = 0; b < kAcrossSteps; ++b) {
        uint row = firstRow + b * kRowStep;
        if (row < kTileHeight) tile[row * kTileWidth + column] = rows[b];
    }
    GroupMemoryBarrierWithGroupSync();

    // Down: this thread's pixels of the block column.
    [unroll] for (uint d = 0; d < kDownSteps; ++d) {
        uint row = firstRow + d * kRowStep;
        float2 pixel = block + float2(column, row);
        int2 down = Tap(pixel.y, kOutputViewportOrigin.y, kInputViewportOrigin.y, kScale.y);
        Weights(down.y, low, high);
        uint top = uint(clamp(down.x - tileTop, 0, kTileHeight - kTaps));
        float4 colour = Filter(top * kTileWidth + column, kTileWidth, low, high);
        if (row < NIS_BLOCK_HEIGHT && all(pixel < kOutputViewportOrigin + kOutputViewportSize)) {
            out_texture[uint2(pixel)] = float4(saturate(colour.rgb), 1.0);
        }
    }
}
)";

}  // namespace

const char* ImageScalerShaderText() { return kImageScalerShaderText; }

}  // namespace velmora
