// Layer drawing as the renderer does it: a textured quad through each of the
// blend setups, constant buffers at HLSL offsets, and a compute pass.
#include <algorithm>
#include <cmath>

#include "platform/gl/gpu_fixture.h"

namespace velmora::platform {
namespace {

using GlDraw = CGpuFixture;

// The table program's steps for one output group (0 normal, 24 screen, 48 multiply).
std::string LayerShader(int group) {
    // Group 0 passes the sampled foreground through unchanged, with its alpha already scaled by
    // the constant buffer's alpha.
    std::string output = "return fore;";
    // Group 24 premultiplies colour by alpha and outputs alpha 0, so a blend of INV_DEST_COLOR and
    // ONE gives screen: src + dst·(1 − src).
    if (group == 24) output = "return float4(fore.rgb * fore.a, 0.0);";
    // Group 48 moves colour toward white as alpha falls and outputs alpha 1, so blending ZERO and
    // SRC_COLOR multiplies the background by it; a clear texel (alpha 0) becomes white and leaves
    // the background as it was.
    if (group == 48) output = "return float4(fore.rgb + (1.0 - fore.rgb) * (1.0 - fore.a), 1.0);";
    return R"(
struct SVertexShaderResult { float4 position : SV_POSITION; float2 texCoord0 : TEXCOORD0; float2 texCoord1 : TEXCOORD1; };
cbuffer ConstantBuffer : register(b0) { float alpha; float3 colorMultiply; float maskTransitionVague; float maskTransitionStep; };
SamplerState samplerState : register(s0);
Texture2D textureBack : register(t0);
Texture2D textureFore : register(t1);
float4 main(SVertexShaderResult input) : SV_TARGET {
    float4 fore = textureFore.Sample(samplerState, input.texCoord1);
    fore.a *= alpha;
    )" + output + "\n}";
}

// 32 bytes, two 16-byte registers: alpha at byte 0, colorMultiply at 4..15 (a float3 fits after a
// float in one register), vague at 16, step at 20, padding filling 24..31.
struct SConstants { float alpha; float colorMultiply[3]; float vague, step; float padding[2]; };

struct SColour { float c[4]; };  // r, g, b, a in 0..1

// Returns one D3D11 blend factor for colour channel 0..2 of src or dst; any other factor fails the
// test and yields 0.
float Factor(D3D11_BLEND blend, const SColour& src, const SColour& dst, int channel) {
    switch (blend) {
    case D3D11_BLEND_ZERO: return 0;
    case D3D11_BLEND_ONE: return 1;
    case D3D11_BLEND_SRC_COLOR: return src.c[channel];
    case D3D11_BLEND_SRC_ALPHA: return src.c[3];
    case D3D11_BLEND_INV_SRC_ALPHA: return 1 - src.c[3];
    case D3D11_BLEND_INV_DEST_COLOR: return 1 - dst.c[channel];
    default: ADD_FAILURE() << "factor not modelled"; return 0;
    }
}

TEST_F(GlDraw, LayerBlendModesMatchTheirFormulas) {
    const struct { const char* mode; int group; bool blend; D3D11_BLEND src, dst; } kModes[] = {
        {"normal", 0, true, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA},
        {"add", 0, true, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_ONE},
        {"multiply", 48, true, D3D11_BLEND_ZERO, D3D11_BLEND_SRC_COLOR},
        {"screen", 24, true, D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_ONE},
        {"off", 0, false, D3D11_BLEND_ONE, D3D11_BLEND_ZERO},
    };
    // 4 x 4 image, B G R A bytes, with opaque, half and clear texels
    uint8_t texels[64];
    // Alpha cycles 255, 128, 0 with i % 3. For example i = 1 gives B 16, G 239, R 77, A 128.
    for (int i = 0; i < 16; ++i) {
        texels[i * 4 + 0] = uint8_t(16 * i);
        texels[i * 4 + 1] = uint8_t(255 - 16 * i);
        texels[i * 4 + 2] = uint8_t((i * 77) % 256);
        texels[i * 4 + 3] = uint8_t(i % 3 == 0 ? 255 : i % 3 == 1 ? 128 : 0);
    }
    // The row pitch is 16 bytes: 4 texels of 4 bytes.
    auto image = Texture(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, texels, 16);
    auto imageView = Resource(image);
    // The alpha of 0.75 scales every texel's alpha in the shader, so an opaque texel blends at
    // 0.75.
    const SConstants constants = {0.75f, {1, 1, 1}, 0, 0, {0, 0}};
    auto constantBuffer = ConstantBuffer(&constants, sizeof constants);
    // The clear colour in RGBA order; it is also the destination colour in the expected blend.
    const SColour background = {{0.2f, 0.4f, 0.6f, 0.5f}};

    for (const auto& m : kModes) {
        SCOPED_TRACE(m.mode);
        // Each mode gets a fresh target, so no earlier mode's output stays in the destination.
        auto texture = Texture(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
        auto target = Target(texture);
        m_context->ClearRenderTargetView(target.get(), background.c);
        D3D11_BLEND_DESC blendDesc;
        blendDesc.RenderTarget[0].BlendEnable = m.blend;
        blendDesc.RenderTarget[0].SrcBlend = m.src;
        blendDesc.RenderTarget[0].DestBlend = m.dst;
        // The alpha blend is SRC_ALPHA and ONE for every mode, which the expected alpha below
        // models as src.a² + dst.a.
        blendDesc.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
        blendDesc.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ONE;
        std::shared_ptr<ID3D11BlendState> blend;
        ASSERT_EQ(m_device->CreateBlendState(&blendDesc, &blend), S_OK);
        auto shader = PixelShader(LayerShader(m.group));
        // Slot t0 stays empty because the layer shader samples only textureFore at t1.
        DrawQuad(target.get(), 4, 4, shader.get(), {nullptr, imageView.get()}, constantBuffer.get(), blend.get());
        const std::vector<uint8_t> pixels = ReadBack(texture);
        // 16 pixels of 4 bytes each.
        ASSERT_EQ(pixels.size(), 64u);

        for (int i = 0; i < 16; ++i) {
            // Texels are stored B G R A, so the bytes are read back in reverse to get r, g, b.
            // Alpha is scaled as the shader's fore.a *= alpha does.
            SColour fore = {{texels[i * 4 + 2] / 255.0f, texels[i * 4 + 1] / 255.0f, texels[i * 4] / 255.0f,
                             texels[i * 4 + 3] / 255.0f * constants.alpha}};
            SColour src = fore;
            // Mirrors the shader's group 24 output.
            if (m.group == 24) src = {{fore.c[0] * fore.c[3], fore.c[1] * fore.c[3], fore.c[2] * fore.c[3], 0}};
            if (m.group == 48) {
                // Mirrors the group 48 output. For example, fore.a 0 gives colour 1 for every
                // channel.
                for (int c = 0; c < 3; ++c) src.c[c] = fore.c[c] + (1 - fore.c[c]) * (1 - fore.c[3]);
                src.c[3] = 1;
            }
            SColour out = src;
            if (m.blend) {
                for (int c = 0; c < 3; ++c) {
                    // Destination = src·Fsrc + dst·Fdst per channel. For "normal" and texel 0
                    // (alpha 1 · 0.75) that is 0.75·src + 0.25·background.
                    out.c[c] = src.c[c] * Factor(m.src, src, background, c) + background.c[c] * Factor(m.dst, src, background, c);
                }
                // With background alpha 0.5 and an opaque texel: 0.75² + 0.5 = 1.0625, which the
                // clamp below brings to 1.
                out.c[3] = src.c[3] * src.c[3] + background.c[3];
            }
            uint8_t expected[4];
            for (int c = 0; c < 4; ++c) {
                // Channel r (c 0) goes to byte 2 and b (c 2) to byte 0, restoring B G R A order.
                // The clamp matches the saturation of a UNORM target.
                expected[c == 3 ? 3 : 2 - c] = uint8_t(std::lround(std::clamp(out.c[c], 0.0f, 1.0f) * 255));
            }
            SCOPED_TRACE(i);
            ExpectPixel(pixels, size_t(i), expected, 2);
        }
    }
}

// Members reach the program at the offsets HLSL gives them: alpha 0,
// colorMultiply 4..15, the two transition values 16 and 20.
TEST_F(GlDraw, ConstantBufferMembersArriveAtHlslOffsets) {
    const char kShader[] = R"(
cbuffer ConstantBuffer : register(b0) { float alpha; float3 colorMultiply; float vague; float step; };
float4 main(float4 position : SV_POSITION) : SV_TARGET { return float4(colorMultiply.r, colorMultiply.g + vague, colorMultiply.b + step, alpha); })";
    // vague 0.25 and step 0.5 land at bytes 16 and 20, where the shader adds them to green and
    // blue.
    const SConstants constants = {0.8f, {0.2f, 0.3f, 0.4f}, 0.25f, 0.5f, {0, 0}};
    auto buffer = ConstantBuffer(&constants, sizeof constants);
    auto texture = Texture(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    auto shader = PixelShader(kShader);
    DrawQuad(Target(texture).get(), 2, 2, shader.get(), {}, buffer.get());
    // The bytes round as 0.9·255 = 229.5 → 230, 0.55·255 = 140.25 → 140, 0.2·255 = 51 and 0.8·255
    // = 204, in B G R A order.
    ExpectPixel(ReadBack(texture), 3, {230, 140, 51, 204});  // b 0.9, g 0.55, r 0.2, a 0.8
}

// HLSL packs what follows an array into the array's last register; types
// other than float and a row_major matrix come through too.
TEST_F(GlDraw, ConstantBufferPacksAfterArraysAsHlslDoes) {
    const char kShader[] = R"(
cbuffer Values : register(b1) { float2 pairs[2]; float afterArray; int count; row_major float2x2 m; uint flags; };
float4 main(float4 position : SV_POSITION) : SV_TARGET {
    float2 t = mul(float2(1, 0), m);
    return float4(pairs[1].y, afterArray, count / 8.0, (flags == 7u ? 0.5 : 0.0) + t.y);
})";
    // pairs[0] c0.xy, pairs[1] c1.xy, afterArray c1.z (byte 24), count c1.w, m c2-c3 (rows), flags c3.z
    uint8_t bytes[64] = {};
    // Each array element takes a whole register, so pairs[1] starts at byte 16 and the two zeros
    // fill c0.zw.
    const float pairs[] = {0.1f, 0.2f, 0, 0, 0.3f, 0.4f};
    std::memcpy(bytes, pairs, sizeof pairs);
    const float afterArray = 0.6f;
    std::memcpy(bytes + 24, &afterArray, 4);
    const int32_t count = 2;
    std::memcpy(bytes + 28, &count, 4);
    // Row 0 starts at byte 32 (c2) and row 1 at byte 48 (c3). The two zeros fill c2.zw.
    // mul(float2(1, 0), m) picks row 0, so t.y is 0.25.
    const float m[] = {0, 0.25f, 0, 0, 1, 1};  // row 0 (0, 0.25) in c2, row 1 (1, 1) in c3
    std::memcpy(bytes + 32, m, sizeof m);
    const uint32_t flags = 7;
    // Byte 56 is c3.z, after the second matrix row at c3.xy.
    std::memcpy(bytes + 56, &flags, 4);
    auto buffer = ConstantBuffer(bytes, sizeof bytes);
    auto texture = Texture(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    auto shader = PixelShader(kShader);
    auto target = Target(texture);
    // The cbuffer is at register b1, so it is bound to slot 1 here, and DrawQuad is given no
    // buffer for b0.
    m_context->PSSetConstantBuffers(1, 1, std::vector<ID3D11Buffer*>{buffer.get()}.data());
    DrawQuad(target.get(), 2, 2, shader.get(), {}, nullptr);
    // r = pairs[1].y 0.4 → 102, g = afterArray 0.6 → 153, b = count / 8 = 0.25 → 64 (63.75
    // rounded), a = 0.5 + t.y = 0.75 → 191.
    ExpectPixel(ReadBack(texture), 0, {64, 153, 102, 191});  // b 0.25, g 0.6, r 0.4, a 0.75
}

// A pixel shader that reads TEXCOORD1 alone gets TEXCOORD1, not the first varying.
TEST_F(GlDraw, PixelShaderReadingOnlyTexcoord1GetsIt) {
    const char kShader[] = R"(
struct SInput { float4 position : SV_POSITION; float2 uv : TEXCOORD1; };
float4 main(SInput input) : SV_TARGET { return float4(input.uv, 0.0, 1.0); })";
    auto texture = Texture(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    auto shader = PixelShader(kShader);
    // texCoord0 is constant (1, 1); texCoord1 spans 0..1, so pixel centres read 0.25 and 0.75
    DrawQuad(Target(texture).get(), 2, 2, shader.get(), {}, nullptr, nullptr, FullQuad(1, 1));
    const std::vector<uint8_t> pixels = ReadBack(texture);
    // Pixel 0's centre reads uv (0.25, 0.25), giving r = g = 64 and b = 0. Pixel 3 reads 0.75,
    // giving 191.
    ExpectPixel(pixels, 0, {0, 64, 64, 255});
    ExpectPixel(pixels, 3, {0, 191, 191, 255});
}

// A mask (R8) reads as (r, 0, 0, 1) and a coefficient table (RGBA32F) keeps
// its floats; drawing with a depth-stencil view bound works as the E-mote surface needs.
TEST_F(GlDraw, MaskAndTableFormatsWithDepthStencil) {
    const char kShader[] = R"(
Texture2D mask : register(t0);
Texture2D table : register(t1);
float4 main(float4 position : SV_POSITION) : SV_TARGET {
    float4 m = mask.Load(int3(int2(position.xy), 0));
    float4 t = table.Load(int3(1, 63, 0));
    return float4(m.r, m.g + m.a * 0.5, t.y - 1000.0, t.w);
})";
    // One byte per R8 texel, so the row pitch is 2.
    const uint8_t maskBytes[4] = {0, 85, 170, 255};
    auto mask = Texture(2, 2, DXGI_FORMAT_R8_UNORM, D3D11_BIND_SHADER_RESOURCE, maskBytes, 2);
    // A 2 × 64 RGBA32F table has a row pitch of 2 · 16 = 32 bytes, and its last four floats are
    // texel (1, 63).
    std::vector<float> table(2 * 64 * 4, 0.0f);
    const float last[4] = {-3.0f, 1000.25f, 7.0f, 0.75f};  // texel (1, 63)
    std::copy(last, last + 4, table.end() - 4);
    auto coefficients = Texture(2, 64, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_BIND_SHADER_RESOURCE, table.data(), 32);
    auto depth = Texture(2, 2, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_BIND_DEPTH_STENCIL);
    std::shared_ptr<ID3D11DepthStencilView> depthView;
    ASSERT_EQ(m_device->CreateDepthStencilView(depth.get(), nullptr, &depthView), S_OK);
    // Depth is cleared to 1.0 so that the repeated draw, at z 0, passes the depth test.
    m_context->ClearDepthStencilView(depthView.get(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);

    auto texture = Texture(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    auto target = Target(texture);
    auto shader = PixelShader(kShader);
    auto maskView = Resource(mask), tableView = Resource(coefficients);
    ID3D11RenderTargetView* targets[] = {target.get()};
    // The first draw runs without a depth-stencil view bound.
    DrawQuad(target.get(), 2, 2, shader.get(), {maskView.get(), tableView.get()}, nullptr);
    m_context->OMSetRenderTargets(1, targets, depthView.get());  // the same draw again, depth-tested at z 0 < 1
    m_context->DrawIndexed(4, 0, 0);
    const std::vector<uint8_t> pixels = ReadBack(texture);
    // R8 reads as (r, 0, 0, 1), so green = 0 + 1·0.5 → 128. Blue = 1000.25 − 1000 = 0.25 → 64,
    // alpha 0.75 → 191, and red is the mask byte, at byte 2.
    for (size_t i = 0; i < 4; ++i) ExpectPixel(pixels, i, {64, 128, maskBytes[i], 191});
}

// The image-scaling pass writes an RGBA8 texture with unordered access from a compute shader.
TEST_F(GlDraw, ComputeShaderWritesRgba8Image) {
    const char kShader[] = R"(
cbuffer cb : register(b0) { float scale; float3 unused; };
Texture2D<float4> in_texture : register(t0);
RWTexture2D<unorm float4> out_texture : register(u0);
[numthreads(4, 4, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    float4 source = in_texture.Load(int3(id.xy, 0));
    out_texture[id.xy] = float4(id.x / 8.0, id.y / 8.0, source.b * scale, 1.0);
})";
    std::shared_ptr<ID3DBlob> code = Compile(kShader, "cs_5_0");
    ASSERT_TRUE(code);
    std::shared_ptr<ID3D11ComputeShader> shader;
    ASSERT_EQ(m_device->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader), S_OK);
    // Every source byte is 200, so the sampled blue is 200/255.
    std::vector<uint8_t> source(8 * 8 * 4, 200);
    auto input = Texture(8, 8, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, source.data(), 32);
    // The output is R G B A, not the B G R A used elsewhere, and is bound for unordered access.
    auto output = Texture(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS);
    std::shared_ptr<ID3D11UnorderedAccessView> unordered;
    ASSERT_EQ(m_device->CreateUnorderedAccessView(output.get(), nullptr, &unordered), S_OK);
    const float constants[4] = {0.5f, 0, 0, 0};
    auto buffer = ConstantBuffer(constants, sizeof constants);
    auto inputView = Resource(input);

    ID3D11ShaderResourceView* views[] = {inputView.get()};
    ID3D11UnorderedAccessView* uavs[] = {unordered.get()};
    ID3D11Buffer* buffers[] = {buffer.get()};
    m_context->CSSetShaderResources(0, 1, views);
    m_context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
    m_context->CSSetConstantBuffers(0, 1, buffers);
    m_context->CSSetShader(shader.get());
    // 2 × 2 groups of 4 × 4 threads cover all 8 × 8 texels once.
    m_context->Dispatch(2, 2, 1);

    const std::vector<uint8_t> pixels = ReadBack(output);  // R G B A this time
    ASSERT_EQ(pixels.size(), 256u);
    for (uint8_t y = 0; y < 8; ++y) {
        for (uint8_t x = 0; x < 8; ++x) {
            // Red and green are x/8 and y/8, so x = 4 gives 127.5 → 128. Blue is (200/255)·0.5·255
            // = 100.
            ExpectPixel(pixels, y * 8u + x, {uint8_t(std::lround(x * 255 / 8.0)), uint8_t(std::lround(y * 255 / 8.0)), 100, 255});
        }
    }
}

} // namespace
} // namespace velmora::platform
