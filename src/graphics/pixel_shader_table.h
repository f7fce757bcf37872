// The GPU renderer's 168 layer programs: which one a layer needs, and the
// HLSL text of each, built from its index rather than kept as 168 texts.
#pragma once
#include <string>

namespace velmora {

constexpr int kPixelShaderCount = 168;
// First index of each group of 24 programs.
enum : int {
    kGroupBlend = 0,           // normal, add and colour key, blended by the layer's blend state
    kGroupScreen = 24,         // screen, blended
    kGroupMultiply = 48,       // multiply, blended
    kGroupOver = 72,           // normal and colour key composited over a copy of the target
    kGroupAddOver = 96,
    kGroupScreenOver = 120,
    kGroupMultiplyOver = 144,
};
enum : int { kMaskVariantNone = 0, kMaskVariantMask = 8, kMaskVariantRule = 16 };

struct SPixelShaderChoice {
    int layerMode = 0;
    bool compositeOverTarget = false;  // drawn into an off-screen target with its own alpha
    bool hasMask = false;
    int maskTransitionVague = -1;      // negative: a plain mask, else a rule-image transition
    bool negative = false;
    bool greyscale = false;
    bool colorMultiply = false;        // the layer's colour is not 0xFFFFFF
};

// The index of the program a layer draws with, 0..167.
int PixelShaderIndex(const SPixelShaderChoice& choice);

// The HLSL text of program index (entry "main"); empty outside 0..167.
std::string PixelShaderText(int index);

}  // namespace velmora
