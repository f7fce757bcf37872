// The device on a game window: an SDL window made drawable by OpenGL, the
// swap chain sized from it, and presents that reach it.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d11.h"
#include "platform/gl/game_window.h"
#include "platform/gl/gl_swap_chain.h"
#include "platform/gl/loaded_modules.h"
#include "platform/sdl/fake_ticks.h"

namespace {
// Where set, each swap of a window's buffers records the clock's reading.
std::vector<uint64_t>* g_swapTimes = nullptr;
const uint64_t* g_clock = nullptr;
// Where set, the swaps and the copies between textures in the order they came.
std::string* g_steps = nullptr;
// Where set, each finish of the drawing moves this clock on by g_finishTakes.
uint64_t* g_finishClock = nullptr;
uint64_t g_finishTakes = 0;
}  // namespace

extern "C" void glFinish() {
    static auto* const real = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glFinish"));
    real();
    if (g_finishClock) *g_finishClock += g_finishTakes;
}

// Every swap in this program passes through here on its way to SDL.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    static auto* const real = reinterpret_cast<void (*)(SDL_Window*)>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (g_swapTimes) g_swapTimes->push_back(*g_clock);
    if (g_steps) *g_steps += "swap ";
    real(window);
}

extern "C" void glCopyImageSubData(GLuint source, GLenum sourceTarget, GLint sourceLevel, GLint sourceX, GLint sourceY,
                                   GLint sourceZ, GLuint destination, GLenum destinationTarget, GLint destinationLevel,
                                   GLint destinationX, GLint destinationY, GLint destinationZ, GLsizei width,
                                   GLsizei height, GLsizei depth) {
    using Copy = void (*)(GLuint, GLenum, GLint, GLint, GLint, GLint, GLuint, GLenum, GLint, GLint, GLint, GLint,
                          GLsizei, GLsizei, GLsizei);
    static auto* const real = reinterpret_cast<Copy>(dlsym(RTLD_NEXT, "glCopyImageSubData"));
    if (g_steps) *g_steps += "copy ";
    real(source, sourceTarget, sourceLevel, sourceX, sourceY, sourceZ, destination, destinationTarget,
         destinationLevel, destinationX, destinationY, destinationZ, width, height, depth);
}

namespace velmora::platform {
namespace {

using testing::MakeGameWindow;

TEST(GlWindow, SwapChainPresentsToTheGameWindow) {
    HWND window = MakeGameWindow("VelmoraGpuTest", 64, 48);
    ASSERT_TRUE(window);

    std::shared_ptr<ID3D11Device> device;
    std::shared_ptr<ID3D11DeviceContext> context;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device,
                                nullptr, &context),
              S_OK);
    std::shared_ptr<IDXGIDevice1> dxgiDevice;
    std::shared_ptr<IDXGIAdapter> adapter;
    std::shared_ptr<IDXGIFactory1> factory;
    ASSERT_EQ(device->As(&dxgiDevice), S_OK);
    ASSERT_EQ(dxgiDevice->GetAdapter(&adapter), S_OK);
    ASSERT_EQ(adapter->GetParent(&factory), S_OK);
    DXGI_SWAP_CHAIN_DESC desc;  // width and height 0: the window's size
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.BufferCount = 2;
    desc.OutputWindow = window;
    std::shared_ptr<IDXGISwapChain> swapChain;
    ASSERT_EQ(factory->CreateSwapChain(device.get(), &desc, &swapChain), S_OK);
    EXPECT_EQ(factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES), S_OK);

    std::shared_ptr<ID3D11Texture2D> backBuffer;
    ASSERT_EQ(swapChain->GetBuffer(0, &backBuffer), S_OK);
    D3D11_TEXTURE2D_DESC size;
    backBuffer->GetDesc(&size);
    EXPECT_EQ(size.Width, 64u);
    EXPECT_EQ(size.Height, 48u);
    std::shared_ptr<ID3D11RenderTargetView> target;
    ASSERT_EQ(device->CreateRenderTargetView(backBuffer.get(), nullptr, &target), S_OK);
    const float colour[4] = {0, 0, 1, 1};
    context->ClearRenderTargetView(target.get(), colour);
    EXPECT_EQ(swapChain->Present(1, 0), S_OK);
    EXPECT_EQ(swapChain->Present(1, 0), S_OK);

    // a handle that is not a window gets no swap chain
    desc.OutputWindow = reinterpret_cast<HWND>(uintptr_t(0x1234));
    std::shared_ptr<IDXGISwapChain> other;
    EXPECT_EQ(factory->CreateSwapChain(device.get(), &desc, &other), E_INVALIDARG);

    // once the window is gone, presenting fails plainly and nothing else breaks
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(swapChain->Present(0, 0), DXGI_ERROR_INVALID_CALL);
    context->ClearRenderTargetView(target.get(), colour);
}

// Through SDL too the driver stays once loaded: SDL lets it go with its last
// OpenGL window, and here the last window and context go, twice.
TEST(GlWindow, TheDriverStaysLoadedAfterTheLastWindowAndContextGo) {
    std::set<std::string> withWindow;
    for (int round = 0; round < 2; ++round) {
        HWND window = MakeGameWindow("VelmoraDriverKept", 16, 16);
        ASSERT_TRUE(window);
        std::string error;
        std::shared_ptr<CGlContext> gl = CGlContext::Create(&error);
        ASSERT_TRUE(gl) << error;
        std::shared_ptr<CGlSwapChain> chain;
        ASSERT_EQ(CGlSwapChain::Create(gl, window, 0, 0, &chain), S_OK);
        if (round == 0) withWindow = LoadedModules();
        chain.reset();
        gl.reset();
        ASSERT_TRUE(DestroyWindow(window));
    }
    EXPECT_EQ(ModulesGone(withWindow), std::set<std::string>());
}

// A game window's swap chain on a pacer whose clock the test sets, with each
// swap's time recorded. The window's swap does not wait for a vertical blank.
class GlSwapTimes : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = MakeGameWindow("VelmoraSwapTimes", 32, 24);
        ASSERT_TRUE(m_window);
        std::string error;
        const std::shared_ptr<CGlContext> gl = CGlContext::Create(&error);
        ASSERT_TRUE(gl) << error;
        ASSERT_EQ(CGlSwapChain::Create(gl, m_window, 0, 0, &m_chain, m_ticks.pacer), S_OK);
        g_swapTimes = &m_swaps;
        g_clock = &m_ticks.now;
    }
    void TearDown() override {
        g_swapTimes = nullptr;
        g_steps = nullptr;
        g_finishClock = nullptr;
        m_chain.reset();
        if (m_window) {
            EXPECT_TRUE(DestroyWindow(m_window));
        }
    }
    // Presents one frame drawn until the clock reads drawn.
    void Present(bool answersInput, uint64_t drawn) {
        m_ticks.pacer.BeginFrame(answersInput);
        m_ticks.now = drawn;
        EXPECT_EQ(m_chain->Present(1, 0), S_OK);
    }

    static constexpr uint64_t kMs = 1000000, kTick1 = 16666667, kTick2 = 33333334, kTick3 = 50000000;
    HWND m_window = nullptr;
    testing::FakeTicks m_ticks;
    std::shared_ptr<CGlSwapChain> m_chain;
    std::vector<uint64_t> m_swaps;
};

// A frame drawn early in its period is shown at the tick, not when its
// drawing ends: the pacer sleeps before the swap.
TEST_F(GlSwapTimes, AFrameIsShownAtItsTickNotWhenItsDrawingEnds) {
    Present(false, 5 * kMs);  // drawn 5 ms into the first period
    Present(false, kTick1 + 3 * kMs);  // and 3 ms into the second
    EXPECT_EQ(m_swaps, (std::vector<uint64_t>{kTick1, kTick2}));
    EXPECT_EQ(m_ticks.sleeps, (std::vector<uint64_t>{kTick1, kTick2}));
    EXPECT_EQ(m_ticks.pacer.GetPresentCount(), 2u);
    EXPECT_EQ(m_ticks.pacer.GetLastPresentStart(), kTick1 + 3 * kMs) << "the lead counts the drawing, not the sleep";
}

// The frame that answers a click is swapped as soon as it is drawn, well
// before the next tick; the frame after it is swapped at its tick again.
TEST_F(GlSwapTimes, AFrameThatAnswersInputIsShownWhenItsDrawingEnds) {
    Present(true, 5 * kMs);
    Present(false, 8 * kMs);
    EXPECT_EQ(m_swaps, (std::vector<uint64_t>{5 * kMs, kTick1}));
    EXPECT_EQ(m_ticks.sleeps, std::vector<uint64_t>{kTick1});
    EXPECT_EQ(m_ticks.pacer.GetPresentCount(), 2u);
}

// The image kept for captures is copied where it delays no picture: before
// the sleep to the tick, and after the swap of a frame shown at once.
TEST_F(GlSwapTimes, TheImageKeptForCapturesIsCopiedOutsideTheWayToTheScreen) {
    std::string steps;
    g_steps = &steps;
    Present(false, 5 * kMs);
    Present(true, kTick1 + 2 * kMs);
    EXPECT_EQ(steps, "copy swap swap copy ");

    // A frame started ahead of tick 3 whose drawing, finished in the
    // present, runs past it: shown at once, and only then copied.
    steps.clear();
    EXPECT_FALSE(m_ticks.pacer.WaitForFrameOrEvent());  // a frame for tick 2 that shows nothing
    EXPECT_FALSE(m_ticks.pacer.WaitForFrameOrEvent());  // and one for tick 3
    ASSERT_EQ(m_ticks.now, kTick3 - CFramePacer::kStartMargin);
    g_finishClock = &m_ticks.now;
    g_finishTakes = 3 * kMs;
    Present(false, kTick3 - 1 * kMs);
    EXPECT_EQ(steps, "swap copy ");
    EXPECT_EQ(m_swaps.back(), kTick3 + 2 * kMs);
}

} // namespace
} // namespace velmora::platform
