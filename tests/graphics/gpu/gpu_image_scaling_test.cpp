// The image scaler on llvmpipe, read back from the frame: a flat image stays
// flat, a 2x enlargement matches the filter computed here on the processor,
// and the stage shows the enlarged scene between its letterbox bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "platform/window_placement.h"
#include "resources/dynamic_variables.h"
#include "gpu_fixture.h"

namespace velmora {
namespace {

using GpuImageScalingOnGl = CGpuFixture;

// A render target of flags 3 (what the stage scales) holding the image.
std::shared_ptr<ISurface> ScalingSourceOf(CGpuRenderer& renderer, const std::shared_ptr<ISurface>& image) {
    std::shared_ptr<ISurface> source = renderer.CreateSurface();
    EXPECT_FALSE(source->Create(image->GetWidth(), image->GetHeight(), kFormatOpaque,
                                kSurfaceRenderTarget | kSurfaceUnorderedRgba));
    renderer.SetRenderTarget(source.get());
    auto layer = std::dynamic_pointer_cast<CGpuLayer>(renderer.CreateLayer());
    layer->SetSurface(image);
    layer->Draw(CMatrix2D(), 1.0f, 0xFFFFFFFFu);
    renderer.SetRenderTarget(nullptr);
    return source;
}

// Enlarges the image to width x height and reads the result back from the back buffer.
std::shared_ptr<CSurface> EnlargedOnGl(CGpuRenderer& renderer, const std::shared_ptr<ISurface>& image, int width, int height,
                                   float sharpness) {
    std::shared_ptr<ISurface> source = ScalingSourceOf(renderer, image);
    std::shared_ptr<ISurface> output = renderer.CreateSurface();
    EXPECT_FALSE(output->Create(width, height, kFormatOpaque, kSurfaceRenderTarget | kSurfaceUnorderedRgba));
    std::vector<std::shared_ptr<ISurface>> chain;
    EXPECT_FALSE(renderer.ApplyImageScaling(output, source, chain, sharpness));
    auto layer = std::dynamic_pointer_cast<CGpuLayer>(renderer.CreateLayer());
    layer->SetSurface(output);
    layer->Draw(CMatrix2D(), 1.0f, 0xFFFFFFFFu);
    renderer.Present();
    auto shot = std::make_shared<CSurface>();
    renderer.CaptureBackBuffer(shot);
    return shot;
}

TEST_F(GpuImageScalingOnGl, AFlatImageStaysFlat) {
    ASSERT_FALSE(m_renderer->SetupImageScaling());
    // 2 x 2 groups of 32 x 24 pixels, at a factor that is no simple fraction
    const struct { int inputWidth, inputHeight, width, height; float sharpness; } kCases[] = {
        {24, 20, 48, 40, 1.0f},
        {31, 26, 55, 47, 0.5f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.width);
        auto frame = EnlargedOnGl(*m_renderer, Image(c.inputWidth, c.inputHeight, kFormatOpaque, 0xFF3C7AB4u), c.width,
                              c.height, c.sharpness);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint32_t pixel = frame->GetPixel(IntPoint(x, y));
                ASSERT_LE(std::abs(Channel(pixel, 16) - 0x3C), 1) << x << "," << y;
                ASSERT_LE(std::abs(Channel(pixel, 8) - 0x7A), 1) << x << "," << y;
                ASSERT_LE(std::abs(Channel(pixel, 0) - 0xB4), 1) << x << "," << y;
            }
        }
        EXPECT_EQ(frame->GetPixel(IntPoint(c.width, 0)) & 0xFFFFFF, 0u);  // nothing beyond the output
    }
}

// The filter as this scaler defines it, straight from its formulas: per axis a
// 3-lobe Lanczos row plus the sharpness times (that row less a Gaussian row of
// sigma 1 cut to the same 3 pixels), over the 8 pixels around the position,
// edges repeated.
std::vector<double> ScalerReferenceWeights(double position, int& first, float sharpness) {
    const double pi = 3.14159265358979323846;
    const auto lanczos = [pi](double d) {
        if (d == 0) return 1.0;
        if (std::fabs(d) >= 3) return 0.0;
        return 3 * std::sin(pi * d) * std::sin(pi * d / 3) / (pi * pi * d * d);
    };
    const auto gaussian = [](double d) { return std::fabs(d) >= 3 ? 0.0 : std::exp(-d * d / 2); };
    const double snapped = std::floor(position * 64 + 0.5) / 64;  // 64 phases
    first = static_cast<int>(std::floor(snapped)) - 3;
    std::vector<double> l(8), g(8), w(8);
    double lSum = 0, gSum = 0;
    for (int k = 0; k < 8; ++k) {
        l[k] = lanczos(first + k - snapped);
        g[k] = gaussian(first + k - snapped);
        lSum += l[k];
        gSum += g[k];
    }
    for (int k = 0; k < 8; ++k) w[k] = l[k] / lSum + sharpness * (l[k] / lSum - g[k] / gSum);
    return w;
}

TEST_F(GpuImageScalingOnGl, TwiceTheSizeMatchesTheFilterComputedHere) {
    ASSERT_FALSE(m_renderer->SetupImageScaling());
    constexpr int kIn = 24, kInHeight = 20, kOut = 48, kOutHeight = 40;
    constexpr float kSharpness = 0.6f;
    // Noise, a hard vertical edge and a dark dot: ringing and sharpening both show.
    std::shared_ptr<ISurface> image = Image(kIn, kInHeight, kFormatOpaque, 0);
    image->MarkDirty();
    uint32_t seed = 12345;
    for (int y = 0; y < kInHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->GetRow(y));
        for (int x = 0; x < kIn; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = x < 12 ? 0xFF000000u | (seed >> 8 & 0xFFFFFFu) : 0xFFE0E0E0u;
        }
    }
    reinterpret_cast<uint32_t*>(image->GetRow(10))[18] = 0xFF000000u;
    auto frame = EnlargedOnGl(*m_renderer, image, kOut, kOutHeight, kSharpness);

    for (int y = 0; y < kOutHeight; ++y) {
        int top;
        const std::vector<double> down = ScalerReferenceWeights((y + 0.5) * kInHeight / kOutHeight - 0.5, top, kSharpness);
        for (int x = 0; x < kOut; ++x) {
            int left;
            const std::vector<double> across = ScalerReferenceWeights((x + 0.5) * kIn / kOut - 0.5, left, kSharpness);
            for (int shift = 0; shift < 24; shift += 8) {
                double value = 0;
                for (int j = 0; j < 8; ++j) {
                    const int sy = std::clamp(top + j, 0, kInHeight - 1);
                    for (int i = 0; i < 8; ++i) {
                        const int sx = std::clamp(left + i, 0, kIn - 1);
                        value += down[j] * across[i] * Channel(image->GetPixel(IntPoint(sx, sy)), shift);
                    }
                }
                const int expected = static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
                const int got = Channel(frame->GetPixel(IntPoint(x, y)), shift);
                ASSERT_LE(std::abs(got - expected), 1) << x << "," << y << " channel " << shift;
            }
        }
    }
}

TEST_F(GpuImageScalingOnGl, TheStageShowsTheEnlargedSceneBetweenItsBars) {
    ASSERT_TRUE(platform::SetWindowPos(m_window, nullptr, 0, 0, 1920, 1080, platform::SWP_NOMOVE | platform::SWP_NOZORDER));
    ASSERT_FALSE(m_renderer->Resize(m_window, 0, false));
    CDynamicVariables::GetInstance()->SetInt("ini.Width", 800);
    CDynamicVariables::GetInstance()->SetInt("ini.Height", 600);
    {
        CStage stage(nullptr, m_renderer);
        ASSERT_TRUE(stage.GetScalingSource());
        // a dark left half and a bright right half
        std::shared_ptr<ISurface> scene = Image(800, 600, kFormatOpaque, 0xFFC0C0C0u);
        for (int y = 0; y < 600; ++y) std::fill_n(reinterpret_cast<uint32_t*>(scene->GetRow(y)), 400, 0xFF404040u);
        std::shared_ptr<ILayer> layer = m_renderer->CreateLayer();
        layer->SetSurface(scene);
        stage.GetRootLayer()->SetChild("bg", std::make_shared<CVelmoraLayer>(m_renderer, stage.GetSurfaceManager(), layer));
        stage.GetRootLayer()->Flip();
        ASSERT_FALSE(stage.SetSharpness(0.0f));
        stage.Update();
        stage.Render();
        auto frame = std::make_shared<CSurface>();
        m_renderer->CaptureBackBuffer(frame);
        ASSERT_EQ(frame->GetWidth(), 1920);
        const struct { int x, grey; } kColumns[] = {
            {0, 0}, {239, 0}, {240, 0x40}, {900, 0x40}, {1020, 0xC0}, {1679, 0xC0}, {1680, 0}, {1919, 0},
        };
        for (const auto& c : kColumns) {
            for (int y : {0, 540, 1079}) {
                const uint32_t pixel = frame->GetPixel(IntPoint(c.x, y));
                EXPECT_LE(std::abs(Channel(pixel, 8) - c.grey), 1) << c.x << "," << y;
            }
        }
        // Stretching blends the edge at x 960; the scaler's Lanczos lobes ring beside it.
        int darkest = 255, brightest = 0;
        for (int x = 940; x < 980; ++x) {
            const int grey = Channel(frame->GetPixel(IntPoint(x, 540)), 8);
            darkest = std::min(darkest, grey);
            brightest = std::max(brightest, grey);
        }
        EXPECT_LT(darkest, 0x40 - 4);
        EXPECT_GT(brightest, 0xC0 + 4);
        EXPECT_EQ(stage.GetScalingChain().size(), 0u);  // 1.8 is one step
    }
    CDynamicVariables::DeleteInstance();
}

}  // namespace
}  // namespace velmora
