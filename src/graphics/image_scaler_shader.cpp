// The image scaler's compute shader. Each thread enlarges three output pixels
// of one column of its group's block: it filters the input rows under them
// across once, with the column's weights, then each pixel down from those
// rows. A filter has 8 taps, of which the Lanczos window leaves the outer two
// at 0; a tap's weight is the Lanczos row of its phase plus the sharpness
// times the sharpening row. The input is read in whole pixels (exact, and
// cheaper than filtered reads), its edges repeated.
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
    float kSharpness;
};

SamplerState samplerLinearClamp : register(s0);  // bound by the renderer; whole-pixel reads need none
Texture2D<float4> in_texture : register(t0);
RWTexture2D<unorm float4> out_texture : register(u0);
Texture2D<float4> coef_scaler : register(t1);
Texture2D<float4> coef_usm : register(t2);

#define kTaps 8
#define kCentreTap 3
#define kFirstTap 1
#define kLastTap 6
#define kUsedTaps (kLastTap - kFirstTap + 1)
#define kPhaseBits 6
#define kRowsPerThread (NIS_BLOCK_WIDTH * NIS_BLOCK_HEIGHT / NIS_THREAD_GROUP_SIZE)
// Consecutive output pixels are at most one input pixel apart (the scaler
// only enlarges), and rounding to a phase may add one.
#define kSharedRows (kUsedTaps + kRowsPerThread)

// The input position under an output pixel's centre, rounded to the nearest
// of 64 phases: the input pixel of tap 0, and the phase.
int2 Tap(float outputPixel, float outputOrigin, float inputOrigin, float scale) {
    float position = inputOrigin + (outputPixel - outputOrigin + 0.5) * scale - 0.5;
    int steps = int(floor(position * (1 << kPhaseBits) + 0.5));
    return int2((steps >> kPhaseBits) - kCentreTap, steps & ((1 << kPhaseBits) - 1));
}

void Weights(int phase, out float weights[kTaps]) {
    float4 low = coef_scaler.Load(int3(0, phase, 0)) + kSharpness * coef_usm.Load(int3(0, phase, 0));
    float4 high = coef_scaler.Load(int3(1, phase, 0)) + kSharpness * coef_usm.Load(int3(1, phase, 0));
    weights[0] = low.x; weights[1] = low.y; weights[2] = low.z; weights[3] = low.w;
    weights[4] = high.x; weights[5] = high.y; weights[6] = high.z; weights[7] = high.w;
}

[numthreads(NIS_THREAD_GROUP_SIZE, 1, 1)]
void main(uint3 group : SV_GroupID, uint thread : SV_GroupIndex) {
    const float2 block = kOutputViewportOrigin + float2(group.xy) * float2(NIS_BLOCK_WIDTH, NIS_BLOCK_HEIGHT);
    const float x = block.x + thread % NIS_BLOCK_WIDTH;
    const float firstY = block.y + thread / NIS_BLOCK_WIDTH * kRowsPerThread;
    const int2 firstPixel = int2(kInputViewportOrigin);
    const int2 lastPixel = int2(kInputViewportOrigin + kInputViewportSize) - 1;

    const int2 across = Tap(x, kOutputViewportOrigin.x, kInputViewportOrigin.x, kScale.x);
    float wx[kTaps];
    Weights(across.y, wx);
    int xs[kTaps];
    [unroll] for (int i = kFirstTap; i <= kLastTap; ++i) xs[i] = clamp(across.x + i, firstPixel.x, lastPixel.x);

    // Across, once for the input rows under all of this thread's pixels.
    const int top = Tap(firstY, kOutputViewportOrigin.y, kInputViewportOrigin.y, kScale.y).x;
    float4 rows[kSharedRows];
    [unroll] for (int r = 0; r < kSharedRows; ++r) {
        int y = clamp(top + kFirstTap + r, firstPixel.y, lastPixel.y);
        float4 sum = 0;
        [unroll] for (int i = kFirstTap; i <= kLastTap; ++i) sum += in_texture.Load(int3(xs[i], y, 0)) * wx[i];
        rows[r] = sum;
    }

    // Down, for each pixel from the rows under it.
    [unroll] for (int p = 0; p < kRowsPerThread; ++p) {
        const float y = firstY + p;
        const int2 down = Tap(y, kOutputViewportOrigin.y, kInputViewportOrigin.y, kScale.y);
        float wy[kTaps];
        Weights(down.y, wy);
        const int shift = down.x - top;  // 0 to kSharedRows - kUsedTaps
        float4 colour = 0;
        [unroll] for (int j = kFirstTap; j <= kLastTap; ++j) {
            float4 row = rows[j - kFirstTap];  // chosen by selects: an indexed register costs more
            [unroll] for (int k = 1; k <= kSharedRows - kUsedTaps; ++k) row = shift == k ? rows[j - kFirstTap + k] : row;
            colour += row * wy[j];
        }
        if (all(float2(x, y) < kOutputViewportOrigin + kOutputViewportSize)) {
            out_texture[uint2(x, y)] = float4(saturate(colour.rgb), 1.0);
        }
    }
}
)";

}  // namespace

const char* ImageScalerShaderText() { return kImageScalerShaderText; }

}  // namespace velmora
