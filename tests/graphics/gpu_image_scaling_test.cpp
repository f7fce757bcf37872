// The GPU renderer's image-scaling rules on a recording device: what the
// set-up makes and how it reports failures, and which dispatches an
// enlargement makes through the chain of intermediate surfaces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "graphics/fake_gpu_renderer.h"
#include "graphics/surface.h"

namespace velmora {
namespace {

using namespace platform;

class GpuImageScaling : public ::testing::Test {
protected:
    std::shared_ptr<ISurface> Surface(int width, int height) {
        std::shared_ptr<ISurface> surface = m_renderer->CreateSurface();
        // Each surface is both a render target and open to unordered access; the output needs
        // both, since an output made only as a render target is refused further down.
        EXPECT_FALSE(surface->Create(width, height, kFormatOpaque, kSurfaceRenderTarget | kSurfaceUnorderedRgba));
        return surface;
    }

    // Declared first so it is built before the two references below, which point into its
    // recording device and context; members are initialised in declaration order.
    const std::shared_ptr<CFakeGpuRenderer> m_renderer = std::make_shared<CFakeGpuRenderer>(64, 64, 0xB000);
    CFakeDevice& m_device = *m_renderer->m_device;
    std::vector<CFakeContext::SDispatch>& m_dispatches = m_renderer->m_context->m_dispatches;
};

TEST_F(GpuImageScaling, SetUpMakesTheShaderTablesSamplerAndConstantsOnce) {
    // Creations are counted from here because the renderer may already have made things before
    // set-up.
    const int before = m_device.m_creates;
    ASSERT_FALSE(m_renderer->SetupImageScaling());
    // shader, two tables with a view each, sampler, constant buffer
    EXPECT_EQ(m_device.m_creates - before, 7);
    ASSERT_EQ(m_device.m_floatTables.size(), 2u);
    for (const auto& texture : m_device.m_textures) {
        EXPECT_EQ(texture->m_desc.Width, 2u);
        EXPECT_EQ(texture->m_desc.Height, 64u);
        EXPECT_EQ(texture->m_desc.Format, DXGI_FORMAT_R32G32B32A32_FLOAT);
    }
    // The two float tables must hold the scaler's and the sharpening coefficient tables byte for
    // byte, in that order.
    EXPECT_EQ(std::memcmp(m_device.m_floatTables[0].data(), ImageScalerCoefficients(), sizeof(ImageScalerTable)), 0);
    EXPECT_EQ(std::memcmp(m_device.m_floatTables[1].data(), ImageScalerSharpeningCoefficients(), sizeof(ImageScalerTable)),
              0);
    EXPECT_EQ(m_device.m_lastSampler.Filter, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT);
    EXPECT_EQ(m_device.m_lastSampler.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
    EXPECT_EQ(m_device.m_lastSampler.MaxAnisotropy, 1u);

    // A second set-up succeeds without making anything, so the count since the first call stays at
    // seven.
    ASSERT_FALSE(m_renderer->SetupImageScaling());  // made already
    EXPECT_EQ(m_device.m_creates - before, 7);
}

TEST_F(GpuImageScaling, BelowFeatureLevel11FailsSilently) {
    // This renderer is built with a lower value than the fixture's; its set-up reports failure
    // with nothing printed and nothing made, and scaling then fails too.
    auto renderer = std::make_shared<CFakeGpuRenderer>(64, 64, 0xA100);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(renderer->SetupImageScaling());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(renderer->m_device->m_creates, 0);
    std::vector<std::shared_ptr<ISurface>> chain;
    EXPECT_TRUE(renderer->ApplyImageScaling(renderer->CreateSurface(), renderer->CreateSurface(), chain, 0.5f));
}

TEST_F(GpuImageScaling, EachFailedCreationShowsItsCallAndLeavesNothingHalfMade) {
    // Each call fails with a code of its own, shown with what the code means.
    const struct { const char* call; const char* meaning; } kCalls[] = {
        {"device->CreateComputeShader(byteCode->GetBufferPointer(),byteCode->GetBufferSize(),NULL,&nisShader)",
         "The device cannot do it at this point."},
        {"device->CreateTexture2D(&textureDesc,&subResourceData,&nisScalerCoefficientsTexture)", "The device failed."},
        {"device->CreateShaderResourceView(nisScalerCoefficientsTexture.Get(),&shaderResourceViewDesc,"
         "&nisScalerCoefficientsTextureShaderResourceView)",
         "The device failed."},
        {"device->CreateTexture2D(&textureDesc,&subResourceData,&nisUsmCoefficientsTexture)",
         "The GPU and its driver do not offer it."},
        {"device->CreateShaderResourceView(nisUsmCoefficientsTexture.Get(),&shaderResourceViewDesc,"
         "&nisUsmCoefficientsTextureShaderResourceView)",
         "The GPU was removed, or its driver stopped."},
        {"device->CreateSamplerState(&samplerDesc,&nisSampler)", "The device failed."},
        {"device->CreateBuffer(&bufferDesc,&subResourceData,&nisConstantBuffer)", "The GPU was reset."},
    };
    // Each pass makes the i-th creation of the next set-up fail, counting from the device's
    // current total, so the failing call is the one that follows the i calls that succeed.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(kCalls[i].call);
        m_device.m_failAt = m_device.m_creates + i;
        // Each pass gets its own code, and the message must show it: for i = 2 the code is
        // 0x887A0003, built the same way on the next line.
        m_device.m_failure = static_cast<HRESULT>(0x887A0001 + i);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(m_renderer->SetupImageScaling());
        char code[16];
        std::snprintf(code, sizeof code, "0x887A000%d", 1 + i);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Error: ") + kCalls[i].call + " failed. (" + code + ")\n" + kCalls[i].meaning + "\n");
        // A later set-up starts again from the shader, rather than taking a lone shader for done.
        const int shaders = m_device.m_computeShaders;
        m_device.m_failAt = -1;
        std::vector<std::shared_ptr<ISurface>> chain;
        // With set-up left unfinished, scaling must fail rather than use the objects that were
        // made.
        EXPECT_TRUE(m_renderer->ApplyImageScaling(Surface(20, 20), Surface(10, 10), chain, 0.0f));
        // A clean set-up is tried only after the last case, where every earlier object succeeded,
        // to show it still makes a new shader.
        if (i < 6) continue;
        ASSERT_FALSE(m_renderer->SetupImageScaling());
        EXPECT_EQ(m_device.m_computeShaders, shaders + 1);
    }
}

TEST_F(GpuImageScaling, AFailedMapShowsItsCall) {
    ASSERT_FALSE(m_renderer->SetupImageScaling());
    // Set-up has succeeded, so only the constant buffer's map fails; the scaling must fail before
    // any dispatch.
    m_renderer->m_context->m_mapFailure = E_OUTOFMEMORY;
    std::vector<std::shared_ptr<ISurface>> chain;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m_renderer->ApplyImageScaling(Surface(20, 20), Surface(10, 10), chain, 0.0f));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: context->Map(nisConstantBuffer.Get(),0,D3D11_MAP_WRITE_DISCARD,0,&mappedSubResource) failed. "
              "(0x8007000E)\nThere is not enough memory for it.\n");
    EXPECT_TRUE(m_dispatches.empty());
}

TEST_F(GpuImageScaling, EnlargesInStepsOfTwoAtMost) {
    // Group counts follow the output size: for 1440 x 1080 they are 1440 / 32 = 45 and 1080 / 24 =
    // 45, and for 200 x 100 they are 6.25 and 4.17, rounded up to 7 and 5.
    struct SStep { int groupsX, groupsY, inputWidth, outputWidth, outputHeight; float sharpness; };
    const struct {
        const char* name;
        int inputWidth, inputHeight, outputWidth, outputHeight;
        bool failed;
        std::vector<SStep> steps;
        // From 640 x 360 to 3840 x 2160 the steps are 1280 x 720, then 2560 x 1440, then the last
        // 1.5 times; only the last step gets the sharpness, and the two intermediate surfaces
        // remain in the chain.
        std::vector<std::pair<int, int>> chainSizes;  // first to last
    } kCases[] = {
        {"1.8", 800, 600, 1440, 1080, false, {{45, 45, 800, 1440, 1080, 0.75f}}, {}},
        {"exactly 2", 100, 50, 200, 100, false, {{7, 5, 100, 200, 100, 0.75f}}, {}},
        {"1 along one axis", 100, 100, 150, 100, false, {{5, 5, 100, 150, 100, 0.75f}}, {}},
        {"6, twice split", 640, 360, 3840, 2160, false,
         {{40, 30, 640, 1280, 720, 0.0f}, {80, 60, 1280, 2560, 1440, 0.0f}, {120, 90, 2560, 3840, 2160, 0.75f}},
         {{2560, 1440}, {1280, 720}}},
        {"shrinking", 100, 100, 99, 99, true, {}, {}},
        // Factor 2 by width but the height shrinks: the scaler refuses it.
        {"shrinking along one axis", 100, 100, 200, 90, true, {}, {}},
        // The second step would shrink the height: the whole fails, and the chain keeps its surface.
        {"a step that fails", 100, 100, 300, 150, true, {{7, 9, 100, 200, 200, 0.0f}}, {{200, 200}}},
    };
    ASSERT_FALSE(m_renderer->SetupImageScaling());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_dispatches.clear();
        std::shared_ptr<ISurface> input = Surface(c.inputWidth, c.inputHeight);
        std::shared_ptr<ISurface> output = Surface(c.outputWidth, c.outputHeight);
        std::vector<std::shared_ptr<ISurface>> chain;
        // The call returns true on failure, so it must match each case's failed flag.
        EXPECT_EQ(m_renderer->ApplyImageScaling(output, input, chain, 0.75f), c.failed);
        // A failing case still records any step made before the failure, so the dispatch count is
        // checked in every case.
        ASSERT_EQ(m_dispatches.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const CFakeContext::SDispatch& d = m_dispatches[i];
            const SStep& step = c.steps[i];
            EXPECT_EQ(d.x, uint32_t(step.groupsX)) << i;
            EXPECT_EQ(d.y, uint32_t(step.groupsY)) << i;
            EXPECT_EQ(d.z, 1u);
            EXPECT_EQ(d.config.inputViewportSize[0], step.inputWidth) << i;
            EXPECT_EQ(d.config.outputViewportSize[0], step.outputWidth) << i;
            EXPECT_EQ(d.config.outputViewportSize[1], step.outputHeight) << i;
            EXPECT_EQ(d.config.sharpness, step.sharpness) << i;
            EXPECT_TRUE(d.tablesAndSamplerBound) << i;
        }
        if (!c.steps.empty()) {
            // The first step must read the caller's input directly, not a copy.
            EXPECT_EQ(m_dispatches.front().input, TextureOf(*input));
        }
        if (!c.failed) {
            // Only a case that succeeds reaches the output; in the case that fails part-way, the
            // last dispatch wrote the 200 x 200 chain surface instead.
            EXPECT_EQ(m_dispatches.back().output, TextureOf(*output));
        }
        ASSERT_EQ(chain.size(), c.chainSizes.size());
        for (size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(chain[i]->GetWidth(), c.chainSizes[i].first);
            EXPECT_EQ(chain[i]->GetHeight(), c.chainSizes[i].second);
            // Chain surfaces get the same flags as the fixture's, so each can be a later step's
            // input and output.
            EXPECT_EQ(chain[i]->GetFlags(), kSurfaceRenderTarget | kSurfaceUnorderedRgba);
        }
        // t0 and u0 are unbound afterwards: the output is read by a layer next.
        EXPECT_EQ(m_renderer->m_context->m_resources[0], nullptr);
        EXPECT_EQ(m_renderer->m_context->m_unordered, nullptr);
    }
}

TEST_F(GpuImageScaling, TheChainsSurfacesServeTheNextFrameInTheSameOrder) {
    ASSERT_FALSE(m_renderer->SetupImageScaling());
    std::shared_ptr<ISurface> input = Surface(640, 360), output = Surface(3840, 2160);
    std::vector<std::shared_ptr<ISurface>> chain;
    // The first call builds two intermediate surfaces; the second call, with the same sizes and
    // the same chain, must reuse them.
    ASSERT_FALSE(m_renderer->ApplyImageScaling(output, input, chain, 0.5f));
    const std::vector<std::shared_ptr<ISurface>> first = chain;
    const size_t textures = m_device.m_textures.size();
    const std::vector<CFakeContext::SDispatch> firstDispatches = m_dispatches;
    m_dispatches.clear();
    ASSERT_FALSE(m_renderer->ApplyImageScaling(output, input, chain, 0.5f));
    EXPECT_EQ(chain, first);
    EXPECT_EQ(m_device.m_textures.size(), textures);  // nothing made again
    ASSERT_EQ(m_dispatches.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The same textures, in the same order, must be read and written as in the first call.
        EXPECT_EQ(m_dispatches[i].input, firstDispatches[i].input) << i;
        EXPECT_EQ(m_dispatches[i].output, firstDispatches[i].output) << i;
    }
    // A chain whose last surface is too small keeps it, and gains a new one.
    std::vector<std::shared_ptr<ISurface>> small{Surface(100, 100)};
    // 100 to 300 takes one step to 200 and one of 1.5 times, so one 200-wide surface is needed
    // beyond the 100-wide one given.
    ASSERT_FALSE(m_renderer->ApplyImageScaling(Surface(300, 300), Surface(100, 100), small, 0.5f));
    ASSERT_EQ(small.size(), 2u);
    EXPECT_EQ(small[0]->GetWidth(), 100);
    EXPECT_EQ(small[1]->GetWidth(), 200);
}

TEST_F(GpuImageScaling, NothingWithoutTheShaderOrWithSurfacesItCannotUse) {
    std::vector<std::shared_ptr<ISurface>> chain;
    // Scaling before set-up fails, even with usable surfaces.
    EXPECT_TRUE(m_renderer->ApplyImageScaling(Surface(20, 20), Surface(10, 10), chain, 0.0f));  // not set up
    ASSERT_FALSE(m_renderer->SetupImageScaling());
    // an empty input, an output without unordered access
    EXPECT_TRUE(m_renderer->ApplyImageScaling(Surface(20, 20), m_renderer->CreateSurface(), chain, 0.0f));
    std::shared_ptr<ISurface> plain = m_renderer->CreateSurface();
    ASSERT_FALSE(plain->Create(20, 20, kFormatOpaque, kSurfaceRenderTarget));
    EXPECT_TRUE(m_renderer->ApplyImageScaling(plain, Surface(10, 10), chain, 0.0f));
    // None of these three failures may reach a dispatch.
    EXPECT_TRUE(m_dispatches.empty());
}

}  // namespace
}  // namespace velmora
