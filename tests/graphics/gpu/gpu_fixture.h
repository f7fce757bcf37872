// The GPU renderer on an offscreen 64 x 64 window (llvmpipe), with helpers to
// make uniform images, read a whole frame back after Present (of either
// renderer), and show images on a stage.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "display/matrix_2d.h"
#include "graphics/gdi_renderer.h"
#include "graphics/gpu_layer.h"
#include "graphics/gpu_renderer.h"
#include "graphics/gpu_surface.h"
#include "graphics/velmora_layer.h"
#include "platform/window_manager.h"
#include "resources/dynamic_variables.h"
#include "stage/stage.h"

namespace velmora {

// A visible popup window with a client area of the given size, for either renderer.
inline platform::HWND MakeTestWindow(int width, int height) {
    platform::WNDCLASS windowClass;
    windowClass.lpfnWndProc = [](platform::HWND w, uint32_t m, platform::WPARAM wp, platform::LPARAM lp) {
        return platform::DefWindowProc(w, m, wp, lp);
    };
    windowClass.lpszClassName = "VelmoraGpuRendererTest";
    platform::RegisterClass(&windowClass);  // 0 after the first time
    return platform::CreateWindowEx(0, "VelmoraGpuRendererTest", "gpu", platform::WS_POPUP | platform::WS_VISIBLE, 0, 0,
                                    width, height, nullptr, nullptr);
}

// The two renderers, for tests that run one scene on each.
enum class ERendererKind { kSoftware, kGpu };
inline void PrintTo(ERendererKind kind, std::ostream* out) { *out << (kind == ERendererKind::kGpu ? "GPU" : "software"); }
inline std::shared_ptr<IGraphicsRenderer> MakeRenderer(ERendererKind kind) {
    if (kind == ERendererKind::kGpu) return std::make_shared<CGpuRenderer>();
    return std::make_shared<CGdiRenderer>();
}

// A kSize x kSize test window and the renderer of the test's parameter on it.
class CBothRenderersFixture : public ::testing::TestWithParam<ERendererKind> {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        m_window = MakeTestWindow(kSize, kSize);
        ASSERT_TRUE(m_window);
        m_renderer = MakeRenderer(GetParam());
        ASSERT_FALSE(m_renderer->Initialize(m_window));
    }
    void TearDown() override {
        m_renderer.reset();
        if (m_window) platform::DestroyWindow(m_window);
    }

    platform::HWND m_window = nullptr;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
};

// A kSize x kSize stage on the renderer of the test's parameter.
class CStageOnBothRenderersFixture : public CBothRenderersFixture {
protected:
    void SetUp() override {
        CBothRenderersFixture::SetUp();
        if (HasFatalFailure()) return;
        CDynamicVariables::GetInstance()->SetInt("ini.Width", kSize);
        CDynamicVariables::GetInstance()->SetInt("ini.Height", kSize);
        m_stage = std::make_unique<CStage>(nullptr, m_renderer);
    }
    void TearDown() override {
        m_stage.reset();
        CDynamicVariables::DeleteInstance();
        CBothRenderersFixture::TearDown();
    }

    std::unique_ptr<CStage> m_stage;
};

// Presents the frame and reads it back: 0xAARRGGBB per pixel.
inline std::shared_ptr<CSurface> PresentAndCapture(IGraphicsRenderer& renderer) {
    renderer.Present();
    auto shot = std::make_shared<CSurface>();
    renderer.CaptureBackBuffer(shot);
    return shot;
}

// A script layer of the stage showing the surface at (x, y).
inline std::shared_ptr<CVelmoraLayer> ShowingLayer(CStage& stage, const std::shared_ptr<ISurface>& surface, float x,
                                                   float y) {
    std::shared_ptr<IGraphicsRenderer> renderer = stage.GetRenderer();
    std::shared_ptr<ILayer> image = renderer->CreateLayer();
    image->SetSurface(surface);
    auto layer = std::make_shared<CVelmoraLayer>(renderer, stage.GetSurfaceManager(), image);
    layer->SetX(x);
    layer->SetY(y);
    return layer;
}

// One frame of the stage as the main loop runs it; the picture presented.
inline std::shared_ptr<CSurface> StageFrame(CStage& stage) {
    stage.Update();
    stage.Render();
    auto shot = std::make_shared<CSurface>();
    stage.GetRenderer()->CaptureBackBuffer(shot);
    return shot;
}

// The text of a named shader that returns what `result` makes of the image's sample `fore`.
inline std::string ImageShaderText(const std::string& result) {
    return R"(
struct SVertexShaderResult { float4 position : SV_POSITION; float2 texCoord0 : TEXCOORD0; float2 texCoord1 : TEXCOORD1; };
SamplerState samplerState : register(s0);
Texture2D textureFore : register(t1);
float4 main(SVertexShaderResult input) : SV_TARGET {
    float4 fore = textureFore.Sample(samplerState, input.texCoord1);
    return )" + result + "; }";
}

class CGpuFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        m_window = MakeTestWindow(kSize, kSize);
        ASSERT_TRUE(m_window);
        m_renderer = std::make_shared<CGpuRenderer>();
        ASSERT_FALSE(m_renderer->Initialize(m_window));
        m_renderer->BeginScene();
    }

    void TearDown() override {
        m_renderer.reset();
        if (m_window) platform::DestroyWindow(m_window);
    }

    // A width x height image of one 0xAARRGGBB value (or one byte for format 0).
    std::shared_ptr<ISurface> Image(int width, int height, int format, uint32_t value, int flags = 0) {
        std::shared_ptr<ISurface> surface = m_renderer->CreateSurface();
        EXPECT_FALSE(surface->Create(width, height, format, flags));
        if (!(flags & kSurfaceRenderTarget)) surface->Fill(value);
        return surface;
    }

    std::shared_ptr<CGpuLayer> Layer(const std::shared_ptr<ISurface>& surface) {
        auto layer = std::dynamic_pointer_cast<CGpuLayer>(m_renderer->CreateLayer());
        layer->SetSurface(surface);
        return layer;
    }

    static CMatrix2D At(float x, float y) {
        CMatrix2D m;
        m.Translate(x, y);
        return m;
    }

    // Draws the layer at (x, y) with every change bit pending, as its first frame does.
    void Draw(CGpuLayer& layer, float x, float y, float alpha = 1.0f) { layer.Draw(At(x, y), alpha, 0xFFFFFFFFu); }

    std::shared_ptr<CSurface> PresentAndCapture() { return velmora::PresentAndCapture(*m_renderer); }

    static int Channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

    platform::HWND m_window = nullptr;
    std::shared_ptr<CGpuRenderer> m_renderer;
};

}  // namespace velmora
