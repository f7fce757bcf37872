// The device on a display-less context: creation, clears, orientation, the
// swap chain and its capture, textures from another thread, argument checks.
#include <sys/resource.h>

#include <cstdio>
#include <thread>

#include "child_process.h"
#include "platform/gl/gpu_fixture.h"
#include "platform/gl/loaded_modules.h"
#include "platform/gl/swap_chain_factory.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

// Pixel shader that returns the float4 in constant register b0 for every pixel. The tests fill
// that buffer with exactly 16 bytes.
constexpr char kColourShader[] = R"(
cbuffer ConstantBuffer : register(b0) { float4 colour; };
float4 main(float4 position : SV_POSITION) : SV_TARGET { return colour; })";

// Pixel shader that samples t0 with s0 at the second coordinate set, TEXCOORD1, not TEXCOORD0. A
// quad whose vertices feed the wrong set would show the texture out of place.
constexpr char kTextureShader[] = R"(
struct SVertexShaderResult { float4 position : SV_POSITION; float2 texCoord0 : TEXCOORD0; float2 texCoord1 : TEXCOORD1; };
SamplerState samplerState : register(s0);
Texture2D textureFore : register(t0);
float4 main(SVertexShaderResult input) : SV_TARGET { return textureFore.Sample(samplerState, input.texCoord1); })";

TEST(GlDeviceCreation, ReportsTheFirstAskedLevelItOffers) {
    // Each row lists the feature levels asked for and the expected result and level. The device
    // reports the first listed level it supports: asking for 11_0 then 10_0 gives 11_0. A list
    // holding only an unknown value fails with DXGI_ERROR_UNSUPPORTED, and the level then reads
    // 9_1, the value it starts with below.
    const struct { std::vector<D3D_FEATURE_LEVEL> asked; HRESULT result; D3D_FEATURE_LEVEL level; } kCases[] = {
        {{D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0}, S_OK, D3D_FEATURE_LEVEL_11_0},
        {{D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_1}, S_OK, D3D_FEATURE_LEVEL_10_0},
        {{static_cast<D3D_FEATURE_LEVEL>(0xC000)}, DXGI_ERROR_UNSUPPORTED, D3D_FEATURE_LEVEL_9_1},
    };
    for (const auto& c : kCases) {
        std::shared_ptr<ID3D11Device> device;
        std::shared_ptr<ID3D11DeviceContext> context;
        D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_9_1;
        EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, c.asked.data(), uint32_t(c.asked.size()),
                                    D3D11_SDK_VERSION, &device, &level, &context),
                  c.result);
        EXPECT_EQ(level, c.level);
        // A device comes back exactly when the call succeeds, and its own reported level matches
        // the out-parameter.
        EXPECT_EQ(device != nullptr, c.result == S_OK);
        if (device) {
            EXPECT_EQ(device->GetFeatureLevel(), c.level);
        }
    }
}

// The driver, once loaded, stays: unloaded with the last device, it would
// lose its one-time tables and be loaded again by the next one.
TEST(GlDeviceCreation, TheDriverStaysLoadedAfterTheLastDeviceGoes) {
    // Holds the modules loaded while the first round's device lives. Both devices are released at
    // the end of their round, since their shared pointers go out of scope there.
    std::set<std::string> withDevice;
    for (int round = 0; round < 2; ++round) {
        std::shared_ptr<ID3D11Device> device;
        std::shared_ptr<ID3D11DeviceContext> context;
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    &device, nullptr, &context),
                  S_OK);
        // Only round 0 is recorded. Round 1 shows that a device can be made again after the first
        // one is gone.
        if (round == 0) withDevice = LoadedModules();
    }
    // ModulesGone gives the modules of the set that are no longer loaded, so an empty set means
    // all of them stayed.
    EXPECT_EQ(ModulesGone(withDevice), std::set<std::string>());
}

using GlDevice = CGpuFixture;

TEST_F(GlDevice, ClearFillsTheTargetInBgraOrder) {
    auto texture = Texture(4, 3, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    // The clear colour is in RGBA float order, but the texture stores bytes in BGRA order.
    const float colour[4] = {1.0f, 0.5f, 0.25f, 0.75f};
    m_context->ClearRenderTargetView(Target(texture).get(), colour);
    const std::vector<uint8_t> pixels = ReadBack(texture);
    // Each float is scaled by 255 and rounded: blue 0.25 gives 64, green 0.5 gives 128, red 1.0
    // gives 255 and alpha 0.75 gives 191. These come back in B, G, R, A order for all 12 pixels.
    for (size_t i = 0; i < 12; ++i) ExpectPixel(pixels, i, {64, 128, 255, 191});
}

// Rectangles count rows from the top, and an empty one clears nothing.
TEST_F(GlDevice, ClearViewFillsOnlyItsRectangles) {
    auto texture = Texture(4, 3, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    auto target = Target(texture);
    const float black[4] = {0, 0, 0, 0}, red[4] = {1, 0, 0, 1};
    m_context->ClearRenderTargetView(target.get(), black);
    // D3D11_RECT is left, top, right, bottom, with right and bottom exclusive. {1,0,3,2} covers
    // columns 1 and 2 of rows 0 and 1, while {3,2,3,3} has zero width.
    const D3D11_RECT rects[] = {{1, 0, 3, 2}, {3, 2, 3, 3}};  // columns 1..2 of rows 0..1; nothing
    m_context->ClearView(target.get(), red, rects, 2);
    const std::vector<uint8_t> pixels = ReadBack(texture);
    for (size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Pixel i is at column i % 4 and row i / 4. For example, i = 6 is column 2, row 1, inside
        // the first rectangle, while i = 11 is column 3, row 2, outside both.
        const bool inside = i % 4 >= 1 && i % 4 <= 2 && i / 4 <= 1;
        // Red in BGRA bytes is {0, 0, 255, 255}; pixels outside keep the transparent black of the
        // first clear.
        if (inside) ExpectPixel(pixels, i, {0, 0, 255, 255}); else ExpectPixel(pixels, i, {0, 0, 0, 0});
    }
}

// Top row first, as Direct3D: clip-space y = 1 is row 0, and a clockwise quad
// survives the default rasterizer's back-face culling.
TEST_F(GlDevice, TopOfClipSpaceIsRowZero) {
    auto texture = Texture(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    auto target = Target(texture);
    const float black[4] = {0, 0, 0, 0};
    m_context->ClearRenderTargetView(target.get(), black);
    const float red[4] = {1, 0, 0, 1};
    // Sixteen bytes, one float4, is the whole of the colour shader's constant buffer.
    auto constants = ConstantBuffer(red, 16);
    auto shader = PixelShader(kColourShader);
    // Clip-space corners top-left, top-right, bottom-left and bottom-right span x -1 to 1 and y 0
    // to 1, the upper half of the target. The remaining fields of each vertex are zero.
    const std::vector<SVertex> topHalf = {{-1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}};
    DrawQuad(target.get(), 4, 4, shader.get(), {}, constants.get(), nullptr, topHalf);
    const std::vector<uint8_t> pixels = ReadBack(texture);
    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // With four pixels per row, indices below 8 are rows 0 and 1, so only the top half may be
        // red.
        if (i < 8) ExpectPixel(pixels, i, {0, 0, 255, 255}); else ExpectPixel(pixels, i, {0, 0, 0, 0});
    }
}

TEST_F(GlDevice, TexturedQuadShowsEveryTexelInPlace) {
    uint8_t texels[4 * 4 * 4];
    // Byte i holds i * 4 + 3, giving 3, 7 and so on up to 255. No two bytes are equal, so a
    // misplaced texel, a swapped channel or a flipped row would show.
    for (int i = 0; i < 64; ++i) texels[i] = uint8_t(i * 4 + 3);
    // The last argument is the row pitch: 4 texels of 4 bytes each.
    auto image = Texture(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, texels, 16);
    auto texture = Texture(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    auto target = Target(texture);
    auto shader = PixelShader(kTextureShader);
    auto view = Resource(image);
    // No constant buffer is bound; the texture shader reads only t0.
    DrawQuad(target.get(), 4, 4, shader.get(), {view.get()}, nullptr);
    const std::vector<uint8_t> pixels = ReadBack(texture);
    ASSERT_EQ(pixels.size(), sizeof texels);
    // Every output pixel must equal the texel at the same index, so the quad maps the image one to
    // one, with no flip or offset.
    for (size_t i = 0; i < 16; ++i) ExpectPixel(pixels, i, {texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2], texels[i * 4 + 3]});
}

// Rows whose pitch is no whole number of pixels (GL counts row lengths in
// pixels) still land each in its place.
TEST_F(GlDevice, AnUpdateOfRowsOfAnyPitchLandsInPlace) {
    // The pitch is 14 bytes per row: 12 bytes for 3 pixels plus 2 of padding. This is not a whole
    // number of 4-byte pixels.
    const uint32_t kPitch = 3 * 4 + 2;
    uint8_t rows[2 * kPitch] = {};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t i = 0; i < 12; ++i) rows[y * kPitch + i] = uint8_t(y * 12 + i + 1);
    auto texture = Texture(3, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    m_context->UpdateSubresource(texture.get(), 0, nullptr, rows, kPitch, 0);
    const std::vector<uint8_t> pixels = ReadBack(texture);
    ASSERT_EQ(pixels.size(), 24u);
    // The readback packs rows tightly into 24 bytes, so byte i must be i + 1.
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(pixels[i], i + 1) << "byte " << i;
}

// Buffer 1 holds the image last presented, not the one being drawn.
TEST_F(GlDevice, CaptureReadsTheLastPresentedFrame) {
    std::shared_ptr<IDXGIDevice1> dxgiDevice;
    std::shared_ptr<IDXGIAdapter> adapter;
    std::shared_ptr<IDXGIFactory1> factory;
    // The factory is reached the way DXGI exposes it: device to IDXGIDevice1, to its adapter, to
    // the adapter's parent.
    ASSERT_EQ(m_device->As(&dxgiDevice), S_OK);
    ASSERT_EQ(dxgiDevice->SetMaximumFrameLatency(1), S_OK);
    ASSERT_EQ(dxgiDevice->GetAdapter(&adapter), S_OK);
    ASSERT_EQ(adapter->GetParent(&factory), S_OK);
    DXGI_SWAP_CHAIN_DESC desc;
    desc.BufferDesc.Width = 8;
    desc.BufferDesc.Height = 6;
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // With two buffers and the sequential effect, drawing goes to buffer 0 and buffer 1 holds the
    // image last presented.
    desc.BufferCount = 2;
    desc.SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
    std::shared_ptr<IDXGISwapChain> swapChain;
    ASSERT_EQ(factory->CreateSwapChain(m_device.get(), &desc, &swapChain), S_OK);
    std::shared_ptr<ID3D11Texture2D> backBuffer, presented;
    ASSERT_EQ(swapChain->GetBuffer(0, &backBuffer), S_OK);
    // The same view is used after each Present. The green frame, cleared after the first Present,
    // is the one found presented, so the view keeps drawing into buffer 0.
    auto target = Target(backBuffer);

    const float frames[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    m_context->ClearRenderTargetView(target.get(), frames[0]);
    ASSERT_EQ(swapChain->Present(1, 0), S_OK);
    m_context->ClearRenderTargetView(target.get(), frames[1]);
    ASSERT_EQ(swapChain->Present(1, 0), S_OK);
    m_context->ClearRenderTargetView(target.get(), frames[2]);  // the next frame, not shown yet

    ASSERT_EQ(swapChain->GetBuffer(1, &presented), S_OK);
    const std::vector<uint8_t> pixels = ReadBack(presented);
    ASSERT_EQ(pixels.size(), 8u * 6 * 4);
    // All 8 × 6 = 48 pixels must be green, the second frame. Red is the older frame, and blue was
    // drawn but never presented.
    for (size_t i = 0; i < 48; ++i) ExpectPixel(pixels, i, {0, 255, 0, 255});
    // With a buffer count of 2, only indices 0 and 1 exist.
    EXPECT_EQ(swapChain->GetBuffer(2, &presented), DXGI_ERROR_INVALID_CALL);

    // After ResizeBuffers, buffer 0 is fetched again, and its description reports the new 16 by 10
    // size.
    ASSERT_EQ(swapChain->ResizeBuffers(2, 16, 10, DXGI_FORMAT_B8G8R8A8_UNORM, 0), S_OK);
    ASSERT_EQ(swapChain->GetBuffer(0, &backBuffer), S_OK);
    D3D11_TEXTURE2D_DESC resized;
    backBuffer->GetDesc(&resized);
    EXPECT_EQ(resized.Width, 16u);
    EXPECT_EQ(resized.Height, 10u);
}

// Present(1, 0) with no display paces to 60 Hz instead of spinning.
TEST_F(GlDevice, PresentWaitsForTheNextTick) {
    DXGI_SWAP_CHAIN_DESC desc;
    desc.BufferDesc.Width = 4;
    desc.BufferDesc.Height = 4;
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    std::shared_ptr<IDXGISwapChain> swapChain;
    ASSERT_EQ(testing::MakeSwapChain(m_device, desc, &swapChain), S_OK);
    // The first Present is left out of the timing, so the measurement starts just after a tick.
    ASSERT_EQ(swapChain->Present(1, 0), S_OK);
    const auto start = std::chrono::steady_clock::now();
    // Six more presents at 60 Hz would span about 100 ms. The check asks only for 80 ms, so a
    // first tick that comes early still passes.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(swapChain->Present(1, 0), S_OK);
    // past at least five more 16.7 ms ticks; a loose lower bound only, the upper one is the machine's
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
}

// The surface loader thread asks for textures; the main thread draws them.
TEST_F(GlDevice, TextureMadeOnAnotherThreadDrawsOnTheOwnerThread) {
    const uint8_t texels[2 * 2 * 4] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    std::shared_ptr<ID3D11Texture2D> image;
    std::shared_ptr<ID3D11ShaderResourceView> view;
    // The loader thread only creates the texture and its view. Drawing happens on the main thread
    // after join, so the two threads never use the context at once.
    std::thread loader([&] {
        D3D11_TEXTURE2D_DESC desc;
        desc.Width = 2;
        desc.Height = 2;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        // The row pitch is 8 bytes: 2 texels of 4 bytes each.
        D3D11_SUBRESOURCE_DATA data{texels, 8, 0};
        EXPECT_EQ(m_device->CreateTexture2D(&desc, &data, &image), S_OK);
        EXPECT_EQ(m_device->CreateShaderResourceView(image.get(), nullptr, &view), S_OK);
    });
    loader.join();
    ASSERT_TRUE(view);
    auto texture = Texture(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    auto target = Target(texture);
    auto shader = PixelShader(kTextureShader);
    DrawQuad(target.get(), 2, 2, shader.get(), {view.get()}, nullptr);
    const std::vector<uint8_t> pixels = ReadBack(texture);
    ASSERT_EQ(pixels.size(), sizeof texels);
    // All four pixels must equal the texels made on the other thread, in the same order.
    for (size_t i = 0; i < 4; ++i) ExpectPixel(pixels, i, {texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2], texels[i * 4 + 3]});

    // and released there: its GL texture goes when the owner thread next works
    std::thread releaser([&] {
        view.reset();
        image.reset();
    });
    // The last references are dropped on the releaser thread. Flush then gives the owner thread
    // work, so the release of the GL texture can run there before the fixture goes.
    releaser.join();
    m_context->Flush();
}

// Textures made on another thread that cannot be made on the owner thread
// (there is no memory for them) say so once, then with the count of the
// rest, not once each: a game that asks for such a picture every frame
// would fill standard error.
TEST_F(GlDevice, TexturesThatCannotBeMadeAreSaidOnce) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    TempFolder folder;
    const std::string log = folder.Path() + "/stderr.log";
    // The address-space limit and the stderr redirect stay in a child process, and the result
    // comes back as "exit N". Each failing step returns its own code, so the code shows which step
    // failed.
    const std::string end = RunInFreshChild([&] {
        constexpr int kTextures = 20;
        std::vector<std::shared_ptr<ID3D11Texture2D>> textures(kTextures);
        std::vector<std::shared_ptr<ID3D11RenderTargetView>> targets(kTextures);
        bool made = true;
        std::thread loader([&] {
            D3D11_TEXTURE2D_DESC desc;
            // Each texture is 4096 × 4096 × 4 bytes, or 64 MiB, so twenty of them need 1280 MiB in
            // all.
            desc.Width = desc.Height = 4096;  // 64 MiB each
            desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
            desc.BindFlags = D3D11_BIND_RENDER_TARGET;
            for (int i = 0; i < kTextures; ++i) {
                // After the first failure, made is false, and the && chain skips every later call.
                made = made && m_device->CreateTexture2D(&desc, nullptr, &textures[i]) == S_OK &&
                       m_device->CreateRenderTargetView(textures[i].get(), nullptr, &targets[i]) == S_OK;
            }
        });
        loader.join();
        if (!made) return 2;
        // stderr is sent to a file in the temporary folder, so the child can count what the device
        // said.
        if (!std::freopen(log.c_str(), "w", stderr)) return 3;
        rlimit before{};
        // Address space may then grow by only 16 MiB. This is too little for any 64 MiB texture,
        // so every texture asked for on the loader thread cannot be made on the owner thread.
        if (getrlimit(RLIMIT_AS, &before) != 0 || !LimitAddressSpaceGrowth(16u << 20)) return 4;
        const float colour[4] = {};
        // Each clear reaches one of the twenty textures that cannot be made, giving twenty chances
        // to print.
        for (const auto& target : targets) m_context->ClearRenderTargetView(target.get(), colour);
        std::fflush(stderr);
        if (setrlimit(RLIMIT_AS, &before) != 0) return 5;
        const std::string said = folder.Read("stderr.log");
        size_t lines = 0;
        // The count advances one byte past each match, so every occurrence is counted once.
        for (size_t at = 0; (at = said.find("texture could not be made", at)) != std::string::npos; ++at) ++lines;
        // The test passes only if the phrase appears exactly once, whatever else was printed.
        return lines == 1 ? 0 : 6;
    });
    EXPECT_EQ(end, "exit 0");
}

TEST_F(GlDevice, RefusesDescriptionsItCannotServe) {
    // Each row is one texture description the device must refuse with E_INVALIDARG and a null
    // texture. Examples are a zero width, a width of 16385, a format that cannot be sampled,
    // colour bound as depth, a staging texture with a binding, and immutable usage with no initial
    // data.
    const struct { const char* what; uint32_t width, height; DXGI_FORMAT format; uint32_t bind; D3D11_USAGE usage; uint32_t cpu; } kCases[] = {
        {"zero width", 0, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0},
        {"too large", 16385, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0},
        {"unknown format", 4, 4, DXGI_FORMAT_UNKNOWN, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0},
        {"vertex-only format", 4, 4, DXGI_FORMAT_R32G32_FLOAT, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0},
        {"colour as depth", 4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_DEPTH_STENCIL, D3D11_USAGE_DEFAULT, 0},
        {"bound staging", 4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ},
        {"immutable without data", 4, 4, DXGI_FORMAT_R8_UNORM, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_IMMUTABLE, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        D3D11_TEXTURE2D_DESC desc;
        desc.Width = c.width;
        desc.Height = c.height;
        desc.Format = c.format;
        desc.BindFlags = c.bind;
        desc.Usage = c.usage;
        desc.CPUAccessFlags = c.cpu;
        std::shared_ptr<ID3D11Texture2D> texture;
        EXPECT_EQ(m_device->CreateTexture2D(&desc, nullptr, &texture), E_INVALIDARG);
        EXPECT_FALSE(texture);
    }
    // views need the binding they view
    auto plain = Texture(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    std::shared_ptr<ID3D11RenderTargetView> target;
    // The texture is bound only as a shader resource, so neither a render-target view nor an
    // unordered-access view may be made of it.
    EXPECT_EQ(m_device->CreateRenderTargetView(plain.get(), nullptr, &target), E_INVALIDARG);
    std::shared_ptr<ID3D11UnorderedAccessView> unordered;
    EXPECT_EQ(m_device->CreateUnorderedAccessView(plain.get(), nullptr, &unordered), E_INVALIDARG);
    // byte code that is not ours, or of another stage
    const char junk[] = "DXBC not really";
    std::shared_ptr<ID3D11PixelShader> pixel;
    EXPECT_EQ(m_device->CreatePixelShader(junk, sizeof junk, nullptr, &pixel), E_INVALIDARG);
    // Code compiled for vs_5_0 is valid, but it is of the wrong stage for CreatePixelShader.
    std::shared_ptr<ID3DBlob> vertexCode = Compile(kVertexShader, "vs_5_0");
    EXPECT_EQ(m_device->CreatePixelShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr, &pixel), E_INVALIDARG);
    // Prefixes of length 0, 7, 14 and so on, each shorter than the whole code, must all be
    // refused.
    for (size_t cut = 0; cut < vertexCode->GetBufferSize(); cut += 7) {  // every truncation is refused
        std::shared_ptr<ID3D11VertexShader> vertex;
        EXPECT_EQ(m_device->CreateVertexShader(vertexCode->GetBufferPointer(), cut, nullptr, &vertex), E_INVALIDARG);
    }
    // an input layout must feed every input of the vertex shader
    const D3D11_INPUT_ELEMENT_DESC positionOnly[] = {{"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    std::shared_ptr<ID3D11InputLayout> layout;
    // The layout names POSITION alone, and this is refused for the vertex code compiled above.
    EXPECT_EQ(m_device->CreateInputLayout(positionOnly, 1, vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), &layout),
              E_INVALIDARG);
    // constant buffers come in whole registers
    D3D11_BUFFER_DESC buffer;
    // Twenty bytes is not a multiple of the 16-byte register, so a 20-byte constant buffer is
    // refused.
    buffer.ByteWidth = 20;
    buffer.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    std::shared_ptr<ID3D11Buffer> constants;
    EXPECT_EQ(m_device->CreateBuffer(&buffer, nullptr, &constants), E_INVALIDARG);
}

TEST_F(GlDevice, DynamicConstantBufferMapsForWriteDiscard) {
    D3D11_BUFFER_DESC desc;
    desc.ByteWidth = 16;
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    std::shared_ptr<ID3D11Buffer> constants;
    ASSERT_EQ(m_device->CreateBuffer(&desc, nullptr, &constants), S_OK);
    auto texture = Texture(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    auto target = Target(texture);
    auto shader = PixelShader(kColourShader);
    D3D11_MAPPED_SUBRESOURCE mapped;
    // The buffer allows CPU writes only, so a map for reading is refused before any draw.
    EXPECT_EQ(m_context->Map(constants.get(), 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
    // The map is done twice, with blue at 0 then 1. The second draw must see the newly written
    // colour, not the contents of the first map.
    for (const float blue : {0.0f, 1.0f}) {  // the second map must reach the program too
        ASSERT_EQ(m_context->Map(constants.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
        const float colour[4] = {1, 0, blue, 1};
        std::memcpy(mapped.pData, colour, sizeof colour);
        m_context->Unmap(constants.get(), 0);
        DrawQuad(target.get(), 2, 2, shader.get(), {}, constants.get());
        // Pixel 0 in BGRA order: blue is 0 or 255, green is 0, red is 255 and alpha is 255.
        ExpectPixel(ReadBack(texture), 0, {uint8_t(blue * 255), 0, 255, 255});
    }
}

} // namespace
} // namespace velmora::platform
