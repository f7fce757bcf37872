// E-mote surfaces and layers on llvmpipe with a fake player library: the
// target's size from the bounds profiles, progress by the injected clock,
// what the device is given, clones, and a frame read back with a layer
// drawn after the character; and, without a library, nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/emote_layer.h"
#include "graphics/emote_surface.h"
#include "graphics/fake_emote_player.h"
#include "platform/d3dcompiler.h"
#include "gpu_fixture.h"

namespace velmora {
namespace {

using namespace platform;

// Fills whatever target and viewport are bound with a quad at a depth, red
// when near (below 0.6) and blue when far, through shaders, buffers and
// states of its own, as a player draws its character.
class CQuadPainter {
public:
    CQuadPainter(ID3D11Device& device, ID3D11DeviceContext& context) : m_device(device), m_context(context) {
        const std::string vertex = "float4 main(float3 p : POSITION) : SV_POSITION { return float4(p, 1.0); }";
        const std::string pixel = "float4 main(float4 p : SV_POSITION) : SV_TARGET {\n"
                                  "    return p.z < 0.6 ? float4(1, 0, 0, 1) : float4(0, 0, 1, 1);\n"
                                  "}\n";
        std::shared_ptr<ID3DBlob> code, errors;
        EXPECT_TRUE(SUCCEEDED(D3DCompile(vertex.data(), vertex.size(), "quad", nullptr, nullptr, "main", "vs_5_0", 0, 0,
                                         &code, &errors)));
        EXPECT_TRUE(SUCCEEDED(device.CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &m_vs)));
        const D3D11_INPUT_ELEMENT_DESC element{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
                                               D3D11_INPUT_PER_VERTEX_DATA, 0};
        EXPECT_TRUE(SUCCEEDED(
            device.CreateInputLayout(&element, 1, code->GetBufferPointer(), code->GetBufferSize(), &m_layout)));
        EXPECT_TRUE(SUCCEEDED(D3DCompile(pixel.data(), pixel.size(), "colour", nullptr, nullptr, "main", "ps_5_0", 0, 0,
                                         &code, &errors)));
        EXPECT_TRUE(SUCCEEDED(device.CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &m_ps)));
        const uint16_t indices[] = {0, 1, 2, 3};
        m_indices = Buffer(indices, sizeof indices, D3D11_BIND_INDEX_BUFFER);
        D3D11_DEPTH_STENCIL_DESC less;
        less.DepthFunc = D3D11_COMPARISON_LESS;
        EXPECT_TRUE(SUCCEEDED(device.CreateDepthStencilState(&less, &m_depthLess)));
    }

    // With depthTest the quad is drawn only where it is nearer than what the depth buffer holds.
    void Paint(float depth = 0.5f, bool depthTest = false) {
        const float corners[] = {-1, 1, depth, 1, 1, depth, -1, -1, depth, 1, -1, depth};
        const std::shared_ptr<ID3D11Buffer> vertices = Buffer(corners, sizeof corners, D3D11_BIND_VERTEX_BUFFER);
        ID3D11Buffer* bound = vertices.get();
        const uint32_t stride = 12, offset = 0;
        if (depthTest) m_context.OMSetDepthStencilState(m_depthLess.get(), 0);
        m_context.IASetInputLayout(m_layout.get());
        m_context.IASetVertexBuffers(0, 1, &bound, &stride, &offset);
        m_context.IASetIndexBuffer(m_indices.get(), DXGI_FORMAT_R16_UINT, 0);
        m_context.IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        m_context.VSSetShader(m_vs.get());
        m_context.PSSetShader(m_ps.get());
        m_context.DrawIndexed(4, 0, 0);
    }

private:
    std::shared_ptr<ID3D11Buffer> Buffer(const void* data, uint32_t size, uint32_t binding) {
        D3D11_BUFFER_DESC desc;
        desc.ByteWidth = size;
        desc.BindFlags = binding;
        const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
        std::shared_ptr<ID3D11Buffer> buffer;
        EXPECT_TRUE(SUCCEEDED(m_device.CreateBuffer(&desc, &initial, &buffer)));
        return buffer;
    }

    ID3D11Device& m_device;
    ID3D11DeviceContext& m_context;
    std::shared_ptr<ID3D11VertexShader> m_vs;
    std::shared_ptr<ID3D11PixelShader> m_ps;
    std::shared_ptr<ID3D11InputLayout> m_layout;
    std::shared_ptr<ID3D11Buffer> m_indices;
    std::shared_ptr<ID3D11DepthStencilState> m_depthLess;
};

class EmoteSurface : public CGpuFixture {
protected:
    void SetUp() override {
        CGpuFixture::SetUp();
        m_library.Install();
        m_library.onRender = [this](CFakeEmotePlayer&) {
            Painter().Paint();
        };
    }
    void TearDown() override {
        m_painter.reset();
        CGpuFixture::TearDown();  // the renderer releases the E-mote device
        SetEmoteCreate(nullptr);
    }

    // A surface on the test clock, loaded from one character file.
    std::shared_ptr<CEmoteSurface> Loaded(int width, int height, bool autoProgress, const char* data = "Emote") {
        auto surface = std::make_shared<CEmoteSurface>(m_renderer);
        surface->SetClock([this] { return m_now; });
        EXPECT_FALSE(surface->Load({std::make_shared<CEmoteDataFile>(data)}, width, height, autoProgress));
        return surface;
    }

    std::shared_ptr<CEmoteLayer> EmoteLayer(const std::shared_ptr<CEmoteSurface>& surface) {
        auto layer = std::make_shared<CEmoteLayer>(m_renderer);
        layer->SetEmoteSurface(surface);
        return layer;
    }

    CQuadPainter& Painter() {
        if (!m_painter) m_painter = std::make_unique<CQuadPainter>(*m_library.init.device, *m_library.init.context);
        return *m_painter;
    }

    CFakeEmotePlayer& PlayerOf(const CEmoteSurface& surface) { return *static_cast<CFakeEmotePlayer*>(surface.GetPlayer()); }

    CFakeEmoteDevice m_library;
    std::unique_ptr<CQuadPainter> m_painter;
    uint32_t m_now = 5000;
};

TEST_F(EmoteSurface, TargetTakesTheBoundsProfilesOrTheBackBuffer) {
    const EmoteProfiles kBounds = {{"boundsLeft", -100.0f}, {"boundsRight", 99.5f}, {"boundsTop", 0.0f},
                                   {"boundsBottom", 299.0f}, {"height", 5.0f}};
    const struct { const char* name; EmoteProfiles profiles; int width, height, expectedWidth, expectedHeight; } kCases[] = {
        {"bounds, 200.5 rounded up", kBounds, 0, 0, 201, 300},
        {"a zero height asks the bounds too", kBounds, 50, 0, 201, 300},
        {"a given size wins", kBounds, 50, 40, 50, 40},
        {"no bounds: the back buffer", {{"height", 5.0f}}, 0, 0, kSize, kSize},
        {"bounds with no area: the back buffer", {{"boundsLeft", 10.0f}, {"boundsRight", 5.0f}}, 0, 0, kSize, kSize},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_library.profiles = c.profiles;
        const auto surface = Loaded(c.width, c.height, false);
        EXPECT_EQ(surface->GetWidth(), c.expectedWidth);
        EXPECT_EQ(surface->GetHeight(), c.expectedHeight);
        EXPECT_EQ(surface->GetFormat(), kFormatAlpha);
        EXPECT_EQ(surface->GetFlags(), kSurfaceRenderTarget);
        EXPECT_TRUE(surface->GetRenderTargetView());
        EXPECT_EQ(PlayerOf(*surface).calls.back(), "show");
    }
    // One device for the process, made with the renderer's device and context and set to 1 once.
    EXPECT_EQ(m_library.created, 1);
    EXPECT_EQ(m_library.init.device, m_renderer->GetDevice().get());
    EXPECT_EQ(m_library.init.context, m_renderer->GetContext().get());
    EXPECT_EQ(m_library.configured, std::vector<uint32_t>{1});
    EXPECT_EQ(m_library.loads[0], std::vector<std::vector<uint8_t>>({{'E', 'm', 'o', 't', 'e'}}));
    m_renderer->ReleaseDeviceObjects();
    EXPECT_EQ(m_library.released, 1);
    EXPECT_FALSE(GetEmoteDevice());
}

TEST_F(EmoteSurface, FailedLoadsHoldNoPlayer) {
    auto surface = Loaded(8, 8, true);
    const auto first = PlayerOf(*surface).destroyed;
    // A character the library cannot make: no player, and its profiles are never asked for.
    EXPECT_TRUE(surface->Load({std::make_shared<CEmoteDataFile>("junk")}, 0, 0, true));
    EXPECT_TRUE(*first);
    EXPECT_FALSE(surface->GetPlayer());
    surface->Update();
    // A target larger than any surface may be (and so than any texture) gives the new player back.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(surface->Load({std::make_shared<CEmoteDataFile>("Emote")}, 20000, 8, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(*m_library.ended.back());
    EXPECT_FALSE(surface->GetPlayer());
}

TEST_F(EmoteSurface, ProgressFollowsTheClockAtSixtyFramesASecond) {
    auto surface = Loaded(8, 8, true);
    const struct { uint32_t now; float frames; } kSteps[] = {
        {5000, 0.0f},          // the first update only starts the clock
        {5016, 0.96f},         // 16 ms
        {10016, 60.0f},        // a 5 s pause counts as 1000 ms
        {10017, 0.06f},
        {0xFFFFFFF0u, 60.0f},  // far ahead
        {0x10, 1.92f},         // 32 ms across the wrap
    };
    for (const auto& step : kSteps) {
        m_now = step.now;
        surface->Update();
    }
    const std::vector<float>& progressed = PlayerOf(*surface).progressed;
    ASSERT_EQ(progressed.size(), 6u);
    for (size_t i = 0; i < progressed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(progressed[i], kSteps[i].frames);
    }
    // Without autoProgress the player is rendered but never advanced.
    auto still = Loaded(8, 8, false);
    still->Update();
    m_now += 100;
    still->Update();
    EXPECT_EQ(PlayerOf(*still).calls, (std::vector<std::string>{"show", "render", "render"}));
}

TEST_F(EmoteSurface, UpdateGivesTheDeviceTheTargetAndItsDepthBuffer) {
    auto surface = Loaded(20, 30, false);
    surface->Update();
    EXPECT_EQ(m_library.renderTarget, surface->GetRenderTargetView().get());
    EXPECT_TRUE(m_library.depthStencil);
    EXPECT_EQ(m_library.viewRect, (std::vector<float>{0, 0, 20, 30, 1}));
}

TEST_F(EmoteSurface, LayerDrawnAfterTheCharacterIsRight) {
    auto character = EmoteLayer(Loaded(20, 30, false));
    auto after = Layer(Image(8, 8, kFormatOpaque, 0xFF00FF00));
    m_renderer->Clear();
    Draw(*character, 4, 4);
    Draw(*after, 40, 40);  // outside the character's target, viewport and scissor
    auto shot = PresentAndCapture();
    EXPECT_EQ(shot->GetPixel(IntPoint(5, 5)) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot->GetPixel(IntPoint(23, 33)) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot->GetPixel(IntPoint(24, 10)) & 0xFFFFFF, 0u);
    EXPECT_EQ(shot->GetPixel(IntPoint(41, 41)) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(shot->GetPixel(IntPoint(47, 47)) & 0xFFFFFF, 0x00FF00u);
    // Each frame starts from a transparent target: a player that draws nothing shows nothing.
    m_library.onRender = nullptr;
    PlayerOf(*std::static_pointer_cast<CEmoteSurface>(character->GetSurface())).onRender = nullptr;
    m_renderer->Clear();
    Draw(*character, 4, 4);
    Draw(*after, 40, 40);
    shot = PresentAndCapture();
    EXPECT_EQ(shot->GetPixel(IntPoint(5, 5)) & 0xFFFFFF, 0u);
    EXPECT_EQ(shot->GetPixel(IntPoint(41, 41)) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(EmoteSurface, CharacterDrawsOverADepthBufferClearedEachFrame) {
    // Near, then far behind it: with the depth buffer the near quad stays in front.
    m_library.onRender = [this](CFakeEmotePlayer&) {
        Painter().Paint(0.5f, true);
        Painter().Paint(0.7f, true);
    };
    auto character = EmoteLayer(Loaded(16, 16, false));
    for (int frame = 0; frame < 2; ++frame) {  // the second frame finds the buffer at 1.0 again
        SCOPED_TRACE(frame);
        m_renderer->Clear();
        Draw(*character, 0, 0);
        EXPECT_EQ(PresentAndCapture()->GetPixel(IntPoint(8, 8)) & 0xFFFFFF, 0xFF0000u);
    }
}

TEST_F(EmoteSurface, LayerAlwaysReportsContentAndTakesNoOtherImage) {
    auto surface = Loaded(8, 8, false);
    auto layer = EmoteLayer(surface);
    auto plain = Layer(Image(4, 4, kFormatOpaque, 0xFF00FF00));
    for (ILayer* drawn : {static_cast<ILayer*>(layer.get()), static_cast<ILayer*>(plain.get())}) {
        drawn->Render(At(0, 0), 1.0f);  // the pass takes the bits into account; the stage then clears them
        drawn->ClearChangeFlags();
    }
    EXPECT_EQ(plain->GetChangeFlags() & kChangeContent, 0u);
    EXPECT_NE(layer->GetChangeFlags() & kChangeContent, 0u);
    layer->SetSurface(Image(4, 4, kFormatOpaque, 0xFF00FF00));
    EXPECT_EQ(layer->GetSurface(), surface);
}

TEST_F(EmoteSurface, DeepCloneCarriesAnIndependentPlayerShallowOneNothing) {
    auto surface = Loaded(20, 30, true);
    m_now = 5000;
    surface->Update();  // the clock starts
    auto layer = EmoteLayer(surface);
    layer->SetAlpha(0.5f);
    std::unique_ptr<IDisplayObject> deep = layer->Clone(true);
    auto* deepLayer = dynamic_cast<CEmoteLayer*>(deep.get());
    ASSERT_TRUE(deepLayer);
    auto copy = std::dynamic_pointer_cast<CEmoteSurface>(deepLayer->GetSurface());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, surface);
    EXPECT_EQ(copy->GetPlayer(), PlayerOf(*surface).lastClone);
    EXPECT_EQ(copy->GetWidth(), 20);
    EXPECT_EQ(copy->GetHeight(), 30);
    EXPECT_TRUE(copy->IsAutoProgress());
    EXPECT_FLOAT_EQ(deepLayer->GetAlpha(), 0.5f);
    // The clone goes on from the original's time, on its own player.
    m_now = 5016;
    copy->Update();
    EXPECT_EQ(PlayerOf(*copy).progressed, std::vector<float>{0.96f});
    EXPECT_EQ(PlayerOf(*surface).progressed.size(), 1u);
    surface.reset();
    layer.reset();
    m_renderer->Clear();
    Draw(*deepLayer, 0, 0, 1.0f);
    EXPECT_EQ(PresentAndCapture()->GetPixel(IntPoint(10, 10)) & 0xFFFFFF, 0xFF0000u);

    std::unique_ptr<IDisplayObject> shallow = deepLayer->Clone(false);
    auto* shallowLayer = dynamic_cast<CEmoteLayer*>(shallow.get());
    ASSERT_TRUE(shallowLayer);
    EXPECT_FALSE(shallowLayer->GetSurface());
}

TEST_F(EmoteSurface, WithoutTheLibraryNothingLoadsOrDraws) {
    SetEmoteCreate(nullptr);
    testing::internal::CaptureStderr();
    auto surface = std::make_shared<CEmoteSurface>(m_renderer);
    EXPECT_TRUE(surface->Load({std::make_shared<CEmoteDataFile>("Emote")}, 0, 0, true));
    EXPECT_TRUE(surface->Load({std::make_shared<CEmoteDataFile>("Emote")}, 8, 8, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "E-mote: no player library is installed; E-mote characters do not load\n");
    EXPECT_FALSE(surface->GetPlayer());
    auto layer = EmoteLayer(surface);
    m_renderer->Clear();
    Draw(*layer, 0, 0);
    auto shot = PresentAndCapture();
    for (const IntPoint& at : {IntPoint(0, 0), IntPoint(32, 32), IntPoint(63, 63)}) {
        EXPECT_EQ(shot->GetPixel(at) & 0xFFFFFF, 0u);
    }
}

}  // namespace
}  // namespace velmora
