// The GPU renderer when a device call fails, on the recording device: what it
// could not get it never uses, and what it shows for the failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/fake_gpu_renderer.h"
#include "graphics/gpu_layer.h"
#include "graphics/surface.h"

namespace velmora {
namespace {

using namespace platform;

constexpr HRESULT kFailure = E_OUTOFMEMORY;

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The capture over a surface that holds a 2 x 2 picture beforehand: its size and first pixel after.
std::string Capture(CFakeGpuRenderer& renderer) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->Create(2, 2, kFormatOpaque, 0));
    surface->Fill(0xFF112233);
    renderer.CaptureBackBuffer(surface);
    return std::to_string(surface->GetWidth()) + "x" + std::to_string(surface->GetHeight()) + " " +
           Hex(surface->GetPixel(IntPoint(0, 0)));
}

std::string CompileNamedShader(CFakeGpuRenderer& renderer) {
    const std::string error = renderer.CompileShader("tint", "float4 main() : SV_TARGET { return float4(1, 0, 0, 1); }");
    return "\"" + error + "\"" + (renderer.GetShader("tint") ? " kept" : " none");
}

// A resize, then a clear of the back buffer: which texture the clear reached.
std::string ResizeAndClear(CFakeGpuRenderer& renderer) {
    const bool failed = renderer.Resize(nullptr, 0, false);
    renderer.m_context->m_clears.clear();
    renderer.SetRenderTarget(nullptr);
    renderer.Clear();
    const auto& clears = renderer.m_context->m_clears;
    const bool newBuffer = clears.size() == 1 && clears[0] == renderer.m_swapChain->m_buffers[0].get();
    return std::string(failed ? "failed" : "resized") + ", " +
           (clears.empty() ? "nothing cleared" : newBuffer ? "new buffer 0 cleared" : "something else cleared");
}

// Four frames presented while the swap chain answers lost, lost, well, lost.
std::string PresentFourFrames(CFakeGpuRenderer& renderer) {
    renderer.m_swapChain->m_presentResults = {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET, S_OK,
                                              DXGI_ERROR_DEVICE_REMOVED};
    for (int frame = 0; frame < 4; ++frame) renderer.Present();
    return std::to_string(renderer.m_swapChain->m_presents) + " presented";
}

// A layer draws a 4 x 4 image made now in two frames: the draws that reached the device.
// The device is asked for the image's texture and view, then the program,
// the blend, and the quads' index, constant and vertex buffers.
std::string DrawLayerTwice(CFakeGpuRenderer& renderer) {
    auto layer = std::dynamic_pointer_cast<CGpuLayer>(renderer.CreateLayer());
    std::shared_ptr<ISurface> image = renderer.CreateSurface();
    EXPECT_FALSE(image->Create(4, 4, kFormatOpaque, 0));
    layer->SetSurface(image);
    for (int frame = 0; frame < 2; ++frame) {
        layer->Draw(CMatrix2D(), 1.0f, 0xFFFFFFFFu);
        renderer.Present();
    }
    return std::to_string(renderer.m_context->m_draws) + " drawn";
}

TEST(GpuRendererFailures, WhatACallCouldNotGiveIsNeverUsedAndIsShownAsItsPlaceSays) {
    using Renderer = CFakeGpuRenderer;
    const auto nextCreate = [](Renderer& r) { r.m_device->m_failAt = r.m_device->m_creates; };
    const auto createAt = [](int offset) {
        return [offset](Renderer& r) { r.m_device->m_failAt = r.m_device->m_creates + offset; };
    };
    const auto nothing = [](Renderer&) {};
    const struct {
        const char* what;
        std::function<void(Renderer&)> fail;
        std::function<std::string(Renderer&)> act;
        std::string outcome;
        std::string shown;  // on standard error, where message boxes also go
    } kCases[] = {
        // The capture takes buffer 1 (the image last presented), or leaves the surface as it was.
        {"nothing fails", nothing, Capture, "8x4 ff0000ff", ""},
        {"the staging texture", nextCreate, Capture, "2x2 ff112233", ""},
        {"buffer 1", [](Renderer& r) { r.m_swapChain->m_getBufferFailure = kFailure; }, Capture, "2x2 ff112233", ""},
        {"the map of the copy", [](Renderer& r) { r.m_context->m_mapFailure = kFailure; }, Capture, "2x2 ff112233", ""},
        // A script's shader that the device refuses is an error text, and no shader of that name.
        {"nothing fails", nothing, CompileNamedShader, "\"\" kept", ""},
        {"the named pixel shader", nextCreate, CompileNamedShader,
         "\"device->CreatePixelShader failed. (0x8007000E)\" none", ""},
        // A resize keeps no view of buffers it could not get; only a lost device is shown.
        {"nothing fails", nothing, ResizeAndClear, "resized, new buffer 0 cleared", ""},
        {"the new buffers", [](Renderer& r) { r.m_swapChain->m_resizeFailure = kFailure; }, ResizeAndClear,
         "failed, nothing cleared", ""},
        {"the new buffer 0", [](Renderer& r) { r.m_swapChain->m_getBufferFailure = kFailure; }, ResizeAndClear,
         "failed, nothing cleared", ""},
        {"the view of the new buffer 0", nextCreate, ResizeAndClear, "failed, nothing cleared", ""},
        {"the device, while resizing", [](Renderer& r) { r.m_swapChain->m_resizeFailure = DXGI_ERROR_DEVICE_REMOVED; },
         ResizeAndClear, "failed, nothing cleared", "Error: Device Lost!\n"},
        // A lost device is shown once per loss, not once per frame.
        {"the device, twice, then again after a good frame", nothing, PresentFourFrames, "4 presented",
         "Error: Device Lost!\nError: Device Lost!\n"},
        // A quad without its program, blend or buffers is not drawn; each is asked for again next frame.
        {"nothing fails", nothing, DrawLayerTwice, "2 drawn", ""},
        {"the layer's program, once", [](Renderer& r) { r.m_device->m_pixelShaderFailures = 1; }, DrawLayerTwice,
         "1 drawn", "Error: device->CreatePixelShader failed. (0x8007000E)\nThere is not enough memory for it.\n"},
        {"the blend, once", createAt(3), DrawLayerTwice, "1 drawn", ""},
        {"the quads' index buffer, once", createAt(4), DrawLayerTwice, "1 drawn", ""},
        {"the quads' constant buffer, once", createAt(5), DrawLayerTwice, "1 drawn", ""},
        {"the quads' vertex buffer, once", createAt(6), DrawLayerTwice, "1 drawn", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto renderer = std::make_shared<CFakeGpuRenderer>(8, 4, 0xB000);
        ASSERT_FALSE(renderer->Start());
        std::vector<uint8_t>& presented = renderer->m_swapChain->m_buffers[1]->m_bytes;
        for (size_t i = 0; i < presented.size(); i += 4) presented[i] = presented[i + 3] = 0xFF;  // B, G, R, A: blue
        c.fail(*renderer);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.act(*renderer), c.outcome);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
    }
}

// A start whose device call fails shows that call's box; one whose device
// or compiler throws instead (a library at a limit of memory or threads) is a
// failed start all the same, which says why, so that the stage draws with
// the software renderer rather than ending the game.
TEST(GpuRendererFailures, AStartThatFailsOrThrowsAtAnyCallFailsSayingWhy) {
    int creates = 0;  // the device's Create calls in a whole start
    {
        CFakeGpuRenderer renderer(8, 4, 0xB000);
        ASSERT_FALSE(renderer.Start());
        creates = renderer.m_device->m_creates;
    }
    ASSERT_GT(creates, 2);
    for (int at = 0; at < creates; ++at) {
        for (const bool throws : {false, true}) {
            SCOPED_TRACE(std::to_string(at) + (throws ? " throws" : " fails"));
            CFakeGpuRenderer renderer(8, 4, 0xB000);
            (throws ? renderer.m_device->m_throwAt : renderer.m_device->m_failAt) = at;
            testing::internal::CaptureStderr();
            EXPECT_TRUE(renderer.Start());
            const std::string shown = testing::internal::GetCapturedStderr();
            if (throws) {
                EXPECT_EQ(shown, "velmora: the GPU renderer cannot start: there is not enough memory for its device or "
                                 "shaders\n");
            } else {
                // the call, why in words, and what follows: the software renderer draws
                EXPECT_NE(shown.find(" failed. (0x8007000E)\nThere is not enough memory for it.\n"
                                     "The game goes on with the software renderer.\n"),
                          std::string::npos)
                    << shown;
            }
        }
    }
}

}  // namespace
}  // namespace velmora
