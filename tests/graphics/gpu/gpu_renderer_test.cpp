// The GPU renderer on llvmpipe: profiles, the back buffer and targets, the
// failure texts, named shaders, capture of the presented frame, and the
// layer's clip, colour key and shader bindings read back from the frame.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/gpu_failure.h"
#include "graphics/pixel_shader_table.h"
#include "platform/d3d11.h"
#include "platform/window_placement.h"
#include "gpu_fixture.h"

namespace velmora {
namespace {

using namespace platform;

TEST(GpuRendererProfiles, FollowTheFeatureLevel) {
    const struct { int level; const char* pixel; const char* vertex; } kCases[] = {
        {0xB000, "ps_5_0", "vs_5_0"},
        {0xA100, "ps_4_1", "vs_4_1"},
        {0xA000, "ps_4_0", "vs_4_0"},
        {0x9300, "ps_4_0_level_9_3", "vs_4_0_level_9_3"},
        {0x9200, "ps_4_0_level_9_1", "vs_4_0_level_9_1"},
        {0x9100, "ps_4_0_level_9_1", "vs_4_0_level_9_1"},
        {0xC000, "", ""},
    };
    for (const auto& c : kCases) {
        // The trace prints the level with any failure inside the loop, so the failing row can be
        // found.
        SCOPED_TRACE(c.level);
        EXPECT_EQ(PixelShaderProfile(c.level), c.pixel);
        EXPECT_EQ(VertexShaderProfile(PixelShaderProfile(c.level)), c.vertex);
    }
}

// The code is printed as eight zero-padded upper-case hex digits: 0xABC becomes 0x00000ABC. The
// HRESULT cast keeps 0x887A0004 exactly as written.
TEST(GpuFailureText, IsTheCallAndTheCodeInUpperCaseHex) {
    EXPECT_EQ(GpuFailureText("device.As(&dxgiDevice)", static_cast<HRESULT>(0x887A0004)),
              "device.As(&dxgiDevice) failed. (0x887A0004)");
    EXPECT_EQ(GpuFailureText("x", 0xABC), "x failed. (0x00000ABC)");
}

// The box says why in words: the driver's reason where it gave one, once,
// else what the code means; a renderer that starts says what follows.
TEST(GpuFailureBox, SaysWhyInWords) {
    // ShowGpuFailure writes its box to stderr, which is captured so the whole text can be
    // compared. It returns true in every call here.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ShowGpuFailure("device->CreateSamplerState(&samplerDesc,&sampler)", E_INVALIDARG));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: device->CreateSamplerState(&samplerDesc,&sampler) failed. (0x80070057)\n"
              "The device does not take what it was asked for.\n");

    // Asking for a single feature level above what the device offers makes D3D11CreateDevice fail
    // with DXGI_ERROR_UNSUPPORTED, printed as 0x887A0004.
    const D3D_FEATURE_LEVEL beyond = static_cast<D3D_FEATURE_LEVEL>(0xC000);
    std::shared_ptr<ID3D11Device> device;
    // Capture starts before the device call, so the "velmora gl:" line that the call itself writes
    // is part of the expected text.
    testing::internal::CaptureStderr();
    const HRESULT refused =
        D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &beyond, 1, D3D11_SDK_VERSION, &device, nullptr, nullptr);
    ASSERT_EQ(refused, DXGI_ERROR_UNSUPPORTED);
    // Only this first box repeats the driver's reason. The second box for the same code falls back
    // to the generic meaning of the code. The optional third argument is appended as a line of its
    // own.
    EXPECT_TRUE(ShowGpuFailure("D3D11CreateDevice", refused, "The game goes on with the software renderer."));
    EXPECT_TRUE(ShowGpuFailure("D3D11CreateDevice", refused));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "velmora gl: no Direct3D 11 device: none of the feature levels asked for is offered (11_0 and those "
              "below are)\n"
              "Error: D3D11CreateDevice failed. (0x887A0004)\n"
              "None of the feature levels asked for is offered (11_0 and those below are).\n"
              "The game goes on with the software renderer.\n"
              "Error: D3D11CreateDevice failed. (0x887A0004)\nThe GPU and its driver do not offer it.\n");
}

using GpuRenderer = CGpuFixture;

// The fixture's window is kSize square, so the back buffer takes that size. Setting a render
// target makes the target size follow the surface, and passing nullptr returns it to the back
// buffer's size.
TEST_F(GpuRenderer, TakesTheWindowsSizeAndTheTargetsForTheViewport) {
    EXPECT_EQ(m_renderer->GetWidth(), kSize);
    EXPECT_EQ(m_renderer->GetHeight(), kSize);
    EXPECT_EQ(m_renderer->GetFeatureLevel(), 0xB000);
    EXPECT_TRUE(m_renderer->GetDevice());
    std::shared_ptr<ISurface> target = Image(32, 16, kFormatOpaque, 0, kSurfaceRenderTarget);
    m_renderer->SetRenderTarget(target.get());
    EXPECT_EQ(m_renderer->GetRenderTarget(), target.get());
    EXPECT_EQ(m_renderer->GetTargetWidth(), 32);
    EXPECT_EQ(m_renderer->GetTargetHeight(), 16);
    m_renderer->SetRenderTarget(nullptr);
    EXPECT_EQ(m_renderer->GetTargetWidth(), kSize);
    // a render target of format 0 is refused
    EXPECT_TRUE(m_renderer->CreateSurface()->Create(8, 8, kFormat8Bit, kSurfaceRenderTarget));
}

TEST_F(GpuRenderer, ResizeFollowsTheWindowAndDrawsAtTheNewSize) {
    ASSERT_TRUE(SetWindowPos(m_window, nullptr, 0, 0, 96, 80, SWP_NOMOVE | SWP_NOZORDER));
    // Resize reports failure with true, so false means the back buffer was rebuilt. Its width and
    // height then follow the window's new 96 x 80 size.
    ASSERT_FALSE(m_renderer->Resize(m_window, 0, false));
    EXPECT_EQ(m_renderer->GetWidth(), 96);
    EXPECT_EQ(m_renderer->GetHeight(), 80);
    m_renderer->BeginScene();
    // BeginScene resets the target size to the new back buffer.
    EXPECT_EQ(m_renderer->GetTargetWidth(), 96);
    Draw(*Layer(Image(96, 80, kFormatOpaque, 0xFF00FF00)), 0, 0);
    auto frame = PresentAndCapture();
    ASSERT_EQ(frame->GetWidth(), 96);
    // The bottom-right pixel (95, 79) is green only if the viewport covers the whole new size.
    EXPECT_EQ(frame->GetPixel(IntPoint(95, 79)) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(GpuRenderer, AnEmptyWindowFailsWithoutABox) {
    // A zero-size child window has an empty client area.
    HWND hidden = CreateWindowEx(0, "VelmoraGpuRendererTest", "", WS_CHILD, 0, 0, 0, 0, m_window, nullptr);
    ASSERT_TRUE(hidden);
    auto renderer = std::make_shared<CGpuRenderer>();
    testing::internal::CaptureStderr();
    // Initialize signals failure with true. Unlike the device failures above, this one writes
    // nothing to stderr.
    EXPECT_TRUE(renderer->Initialize(hidden));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    DestroyWindow(hidden);
}

// The blend state follows a change of mode made between frames, through the pass that draws the tree.
TEST_F(GpuRenderer, ModeChangedBetweenFramesBlendsTheNewWay) {
    // A full-screen grey layer lies under a 4 x 4 grey one. Each frame renders both with the
    // identity matrix and full opacity, then clears the change flags, so the next frame sees only
    // the mode change.
    auto grey = Layer(Image(kSize, kSize, kFormatOpaque, 0xFF808080));
    auto layer = Layer(Image(4, 4, kFormatOpaque, 0xFF808080));
    const auto frameWith = [&](int mode) {
        layer->SetLayerMode(mode);
        // The opaque background is drawn first in every frame, so earlier blends cannot accumulate
        // under the small layer.
        for (auto* drawn : {grey.get(), layer.get()}) {
            drawn->Render(CMatrix2D(), 1.0f);
            drawn->ClearChangeFlags();
        }
        // Only the low byte is compared. It stands for all three channels, since the colours are
        // grey.
        return PresentAndCapture()->GetPixel(IntPoint(1, 1)) & 0xFF;
    };
    EXPECT_NEAR(frameWith(kLayerNormal), 0x80, 1);
    EXPECT_NEAR(frameWith(kLayerAdd), 0xFF, 1);
    // Add saturates 0x80 + 0x80 at 0xFF. Multiply gives 128 * 128 / 255 ≈ 64, which is 0x40 within
    // the tolerance of 1.
    EXPECT_NEAR(frameWith(kLayerMultiply), 0x40, 1);
}

TEST_F(GpuRenderer, CompilesTableProgramsOnceAndOnlyInsideTheTable) {
    // Indices -1 and kPixelShaderCount lie outside the table and give null. Index 0 is compiled on
    // the first request, and the same object is returned afterwards.
    EXPECT_FALSE(m_renderer->GetPixelShader(-1));
    EXPECT_FALSE(m_renderer->GetPixelShader(kPixelShaderCount));
    const auto first = m_renderer->GetPixelShader(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(m_renderer->GetPixelShader(0), first);
}

TEST_F(GpuRenderer, NamedShadersReportErrorsAndReplaceOlderOnes) {
    EXPECT_FALSE(m_renderer->GetShader("never"));
    const char kRed[] = "float4 main() : SV_TARGET { return float4(1, 0, 0, 1); }";
    const char kGreen[] = "float4 main() : SV_TARGET { return float4(0, 1, 0, 1); }";
    // CompileShader returns an empty string on success and the compiler's error text otherwise.
    // Compiling under an existing name replaces that name's shader object.
    EXPECT_EQ(m_renderer->CompileShader("tint", kRed), "");
    const auto red = m_renderer->GetShader("tint");
    ASSERT_TRUE(red);
    EXPECT_EQ(m_renderer->CompileShader("tint", kGreen), "");
    EXPECT_NE(m_renderer->GetShader("tint"), red);
    const std::string error = m_renderer->CompileShader("broken", "float4 main() : SV_TARGET { return nothing; }");
    EXPECT_NE(error, "");
    // A failed compile registers nothing under its name.
    EXPECT_FALSE(m_renderer->GetShader("broken"));
}

TEST_F(GpuRenderer, CaptureGivesTheFrameLastPresentedNotTheOneBeingDrawn) {
    auto red = Layer(Image(kSize, kSize, kFormatOpaque, 0xFFFF0000));
    auto blue = Layer(Image(kSize, kSize, kFormatOpaque, 0xFF0000FF));
    Draw(*red, 0, 0);
    m_renderer->Present();
    Draw(*blue, 0, 0);  // not presented
    auto shot = std::make_shared<CSurface>();
    // CaptureBackBuffer reads the last presented frame, so the red shows, not the unpresented
    // blue. The copy is opaque and has the back buffer's size.
    m_renderer->CaptureBackBuffer(shot);
    ASSERT_EQ(shot->GetWidth(), kSize);
    EXPECT_EQ(shot->GetFormat(), kFormatOpaque);
    EXPECT_EQ(shot->GetPixel(IntPoint(5, 60)) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(GpuRenderer, ClipDrawsItsPartAtTheLayersPlace) {
    // each pixel's red is its column and green its row, so the part drawn shows where it came from
    std::shared_ptr<ISurface> image = Image(kSize, kSize, kFormatOpaque, 0);
    // The texture is filled when the layer is drawn, so marking the surface dirty before writing
    // still sends these pixels.
    image->MarkDirty();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The column times 4 goes in red and the row times 4 in green.
            const uint32_t pixel = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8;
            std::memcpy(image->GetRow(y) + x * 4, &pixel, 4);
        }
    }
    auto layer = Layer(image);
    // The clip starts at (10, 10), is 100 wide and 50 high, and its part is drawn at the layer's
    // origin. (0, 0) shows source (10, 10), and (53, 49) shows source (63, 59). (54, 10) would
    // need source column 64, past the image, and (10, 50) lies below the clip's 50 rows. Both stay
    // black from Clear.
    layer->SetClipRect(FloatRect(10, 10, 100, 50));
    m_renderer->Clear();
    Draw(*layer, 0, 0);
    auto frame = PresentAndCapture();
    const struct { int x, y; bool drawn; int sourceX, sourceY; } kCases[] = {
        {0, 0, true, 10, 10}, {53, 49, true, 63, 59}, {54, 10, false, 0, 0}, {10, 50, false, 0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const uint32_t pixel = frame->GetPixel(IntPoint(c.x, c.y));
        // The expected value rebuilds the same red/green encoding from the source coordinate, or
        // black where nothing is drawn.
        EXPECT_EQ(pixel & 0xFFFFFF, c.drawn ? uint32_t(c.sourceX * 4) << 16 | uint32_t(c.sourceY * 4) << 8 : 0u);
    }

    layer->SetClipRect(FloatRect(64, 0, 10, 10));  // wholly right of the image
    auto white = Layer(Image(kSize, kSize, kFormatOpaque, 0xFFFFFFFF));
    Draw(*white, 0, 0);
    // The clip lies outside the image, so the layer draws nothing and the white below survives at
    // (0, 0).
    Draw(*layer, 0, 0);
    frame = PresentAndCapture();
    EXPECT_EQ(frame->GetPixel(IntPoint(0, 0)) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GpuRenderer, ColourKeyClearsTheKeyedPixelsOnce) {
    std::shared_ptr<ISurface> image = Image(2, 1, kFormatOpaque, 0xFF00FF00);
    const uint32_t other = 0x00FF0000;  // alpha 0 in memory, shown opaque
    image->MarkDirty();
    // The second pixel is written directly into memory with alpha 0. The opaque format still shows
    // it red.
    std::memcpy(image->GetRow(0) + 4, &other, 4);
    auto layer = Layer(image);
    // Drawing in colour-key mode rewrites the surface's own pixels. The keyed green loses its
    // alpha (0x0000FF00), and the other pixel gains alpha 0xFF, checked before anything is
    // presented.
    layer->SetLayerMode(kLayerColorKey);
    layer->SetColorKey(0x00FF00);
    auto grey = Layer(Image(kSize, kSize, kFormatOpaque, 0xFF808080));
    Draw(*grey, 0, 0);
    Draw(*layer, 0, 0);
    EXPECT_EQ(image->GetPixel(IntPoint(0, 0)), 0x0000FF00u);
    EXPECT_EQ(image->GetPixel(IntPoint(1, 0)), 0xFFFF0000u);
    auto frame = PresentAndCapture();
    // The grey background shows through the keyed pixel.
    EXPECT_EQ(frame->GetPixel(IntPoint(0, 0)) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(frame->GetPixel(IntPoint(1, 0)) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(GpuRenderer, NamedShaderReadsItsConstantsAndTextures) {
    const char kShader[] = R"(
struct SVertexShaderResult { float4 position : SV_POSITION; float2 texCoord0 : TEXCOORD0; float2 texCoord1 : TEXCOORD1; };
cbuffer ConstantBuffer : register(b0) { float alpha; float3 colorMultiply; float vague; float step; };
cbuffer LayerConstants : register(b1) { float2 scale; float blue; };
SamplerState samplerState : register(s0);
Texture2D textureFore : register(t1);
Texture2D extra : register(t3);
float4 main(SVertexShaderResult input) : SV_TARGET {
    float4 fore = textureFore.Sample(samplerState, input.texCoord1);
    float4 more = extra.Sample(samplerState, input.texCoord1);
    return float4(fore.r * scale.x, more.g * scale.y, blue, alpha);
})";
    ASSERT_EQ(m_renderer->CompileShader("mix", kShader), "");
    auto layer = Layer(Image(4, 4, kFormatOpaque, 0xFFFF0000));
    // The layer's red image is read as textureFore and the extra texture as t3. With scale 0.5 and
    // 1 and blue 0.25, the pixel becomes 1 * 0.5 → 128 red, 1 * 1 → 255 green and 0.25 * 255 ≈ 64
    // blue.
    layer->SetShader("mix");
    layer->SetShaderConstants({{"scale", {0.5f, 1.0f}}, {"blue", {0.25f}}});
    layer->SetShaderTextures({Image(4, 4, kFormatOpaque, 0xFF00FF00)});
    m_renderer->Clear();
    Draw(*layer, 0, 0);
    auto frame = PresentAndCapture();
    const uint32_t pixel = frame->GetPixel(IntPoint(1, 1));
    EXPECT_NEAR(Channel(pixel, 16), 128, 1);
    EXPECT_NEAR(Channel(pixel, 8), 255, 1);
    EXPECT_NEAR(Channel(pixel, 0), 64, 1);
}

TEST_F(GpuRenderer, ClonesShareBuffersYetEachDrawsAtItsOwnPlace) {
    auto layer = Layer(Image(4, 4, kFormatOpaque, 0xFF0000FF));
    // Clone(true) gives a CGpuLayer that shares the original's surface.
    std::unique_ptr<IDisplayObject> clone = layer->Clone(true);
    auto* copy = dynamic_cast<CGpuLayer*>(clone.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetSurface(), layer->GetSurface());
    m_renderer->Clear();
    Draw(*layer, 0, 0);
    Draw(*copy, 20, 20);
    auto frame = PresentAndCapture();
    EXPECT_EQ(frame->GetPixel(IntPoint(1, 1)) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(frame->GetPixel(IntPoint(21, 21)) & 0xFFFFFF, 0x0000FFu);
    // Each 4 x 4 square covers only its own place, 0..3 and 20..23, so (10, 10) between them stays
    // black.
    EXPECT_EQ(frame->GetPixel(IntPoint(10, 10)) & 0xFFFFFF, 0u);
}

TEST_F(GpuRenderer, MaskOfFormatZeroOrTwoAndTheImagesSize) {
    auto layer = Layer(Image(4, 4, kFormatAlpha, 0xFFFFFFFF));
    const struct { int width, format; bool accepted; } kCases[] = {
        {4, kFormat8Bit, true}, {4, kFormatAlpha, true}, {4, kFormatOpaque, false}, {5, kFormat8Bit, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        // Clearing first makes each case start without a mask, so a refused mask reads back as
        // null rather than as the previous one. Only format 0 or 2 at the image's width is kept.
        layer->SetMask(nullptr);
        layer->SetMask(Image(c.width, 4, c.format, 0));
        EXPECT_EQ(layer->GetMask() != nullptr, c.accepted);
    }
}

}  // namespace
}  // namespace velmora
