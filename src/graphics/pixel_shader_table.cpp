// The layer programs' text: shared declarations, then the steps the index
// selects (mask or rule, opacity, negative, greyscale, colour multiply) and
// the output of its group.
#include "graphics/pixel_shader_table.h"

#include "display/layer.h"

namespace velmora {
namespace {

constexpr char kDeclarations[] = R"(struct SVertexShaderResult {
    float4 position : SV_POSITION;
    float2 texCoord0 : TEXCOORD0;
    float2 texCoord1 : TEXCOORD1;
};
cbuffer ConstantBuffer : register(b0) {
    float alpha;
    float3 colorMultiply;
    float maskTransitionVague;
    float maskTransitionStep;
};
SamplerState samplerState : register(s0);
Texture2D textureBack : register(t0);
Texture2D textureFore : register(t1);
)";

// The rule's coverage. Vague 0 makes the factor infinite and, where the rule
// equals the step, 0 times infinity: Direct3D's saturate turns that NaN into
// 0, which GL does not promise, so the hard edge is written out. Rule and
// step are whole grey levels: half a level apart keeps a rounding of the
// rule's texel from flipping the edge.
constexpr char kRuleStep[] = R"(    float edge = (maskTransitionStep + maskTransitionVague) - textureMask.Sample(samplerState, input.texCoord1).r;
    float ramp = saturate((1.0 / (maskTransitionVague * 2.0)) * edge);
    fore.a *= maskTransitionVague > 0.0 ? ramp : (edge > 0.5 / 255.0 ? 1.0 : 0.0);
)";

// The composite groups: the whole result over the target's copy. Where both
// are clear the division is 0 / 0, which Direct3D writes as 0.
constexpr char kCompositeEnd[] = R"(    float a = back.a * (1.0 - fore.a) + fore.a;
    return a > 0.0 ? float4(rgb / a, a) : float4(0.0, 0.0, 0.0, 0.0);
)";

const char* CompositeColour(int group) {
    switch (group) {
    case kGroupOver:
        return "    float3 rgb = back.rgb * back.a * (1.0 - fore.a) + fore.rgb * fore.a;\n";
    case kGroupAddOver:
        return "    float3 rgb = saturate(back.rgb + fore.rgb) * back.a * fore.a + back.rgb * back.a * (1.0 - fore.a)"
               " + fore.rgb * fore.a * (1.0 - back.a);\n";
    case kGroupScreenOver:
        return "    float3 rgb = (1.0 - (1.0 - back.rgb) * (1.0 - fore.rgb)) * back.a * fore.a"
               " + back.rgb * back.a * (1.0 - fore.a) + fore.rgb * fore.a * (1.0 - back.a);\n";
    default:  // multiply
        return "    float3 rgb = (back.rgb * back.a) * (fore.rgb * fore.a) + back.rgb * back.a * (1.0 - fore.a)"
               " + fore.rgb * fore.a * (1.0 - back.a);\n";
    }
}

}  // namespace

int PixelShaderIndex(const SPixelShaderChoice& c) {
    int group;
    if (c.compositeOverTarget) {
        group = c.layerMode == kLayerAdd        ? kGroupAddOver
                : c.layerMode == kLayerMultiply ? kGroupMultiplyOver
                : c.layerMode == kLayerScreen   ? kGroupScreenOver
                                                : kGroupOver;
    } else {
        group = c.layerMode == kLayerMultiply ? kGroupMultiply : c.layerMode == kLayerScreen ? kGroupScreen : kGroupBlend;
    }
    int mask = kMaskVariantNone;
    if (c.hasMask) mask = c.maskTransitionVague < 0 ? kMaskVariantMask : kMaskVariantRule;
    return group + mask + (c.negative ? 4 : 0) + (c.greyscale ? 2 : 0) + (c.colorMultiply ? 1 : 0);
}

std::string PixelShaderText(int index) {
    if (index < 0 || index >= kPixelShaderCount) return {};
    const int group = index / 24 * 24, mask = index % 24 / 8 * 8;
    std::string text = kDeclarations;
    if (mask != kMaskVariantNone) text += "Texture2D textureMask : register(t2);\n";
    text += "float4 main(SVertexShaderResult input) : SV_TARGET {\n"
            "    float4 fore = textureFore.Sample(samplerState, input.texCoord1);\n";
    if (mask == kMaskVariantMask) text += "    fore.a *= textureMask.Sample(samplerState, input.texCoord1).r;\n";
    if (mask == kMaskVariantRule) text += kRuleStep;
    text += "    fore.a *= alpha;\n";
    if (index & 4) text += "    fore.rgb = 1.0 - fore.rgb;\n";
    if (index & 2) {
        text += "    float grey = 0.298912 * fore.r + 0.586611 * fore.g + 0.114478 * fore.b;\n"
                "    fore.rgb = float3(grey, grey, grey);\n";
    }
    if (index & 1) text += "    fore.rgb *= colorMultiply;\n";
    switch (group) {
    case kGroupBlend: text += "    return fore;\n"; break;
    case kGroupScreen: text += "    return float4(fore.rgb * fore.a, 0.0);\n"; break;
    case kGroupMultiply: text += "    return float4(fore.rgb + (1.0 - fore.rgb) * (1.0 - fore.a), 1.0);\n"; break;
    default:
        text += "    float4 back = textureBack.Sample(samplerState, input.texCoord0);\n";
        text += CompositeColour(group);
        text += kCompositeEnd;
    }
    return text + "}\n";
}

}  // namespace velmora
