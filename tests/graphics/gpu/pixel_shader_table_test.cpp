// The layer programs on llvmpipe: which program a layer needs, and what each
// group, mask variant and filter computes, against the formulas evaluated
// here. Every case is a 4 x 4 tile of one frame, so one device and one
// read-back serve the whole table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "graphics/pixel_shader_table.h"
#include "gpu_fixture.h"

namespace velmora {
namespace {

using Colour = std::array<double, 3>;

TEST(PixelShaderIndex, FollowsModeTargetMaskAndFilters) {
    const struct { SPixelShaderChoice choice; int index; } kCases[] = {
        {{kLayerNormal, false, false, -1, false, false, false}, 0},
        {{kLayerNormal, false, false, -1, false, true, true}, 3},
        {{kLayerScreen, true, true, -1, false, false, false}, 128},
        {{kLayerMultiply, true, true, 0, true, true, true}, 167},
        {{kLayerAdd, false, true, 5, false, false, false}, 16},
        {{kLayerColorKey, true, false, -1, true, false, false}, 76},
        {{kLayerAdd, true, false, -1, false, false, false}, 96},
        {{kLayerMultiply, false, true, -1, false, false, true}, 57},
        {{kLayerScreen, false, false, -1, false, false, false}, 24},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(PixelShaderIndex(c.choice), c.index);
    }
    EXPECT_EQ(PixelShaderText(-1), "");
    EXPECT_EQ(PixelShaderText(kPixelShaderCount), "");
}

// What a program does to its image before the output of its group.
struct SFore {
    Colour rgb;
    double a;
};

constexpr uint32_t kForeImage = 0xCCC86432;  // a 204, r 200, g 100, b 50
constexpr uint32_t kColourMultiply = 0x80C040;
const Colour kBack{64 / 255.0, 128 / 255.0, 191 / 255.0};
constexpr uint32_t kBackPixel = 0x004080BF;
constexpr int kMaskValue = 153;
constexpr int kRuleValue = 90, kVague = 32, kStep = 100;  // coverage (132 - 90) / 64

SFore Program(int variant, int filters, double alpha) {
    SFore f{{200 / 255.0, 100 / 255.0, 50 / 255.0}, 204 / 255.0};
    if (variant == kMaskVariantMask) f.a *= kMaskValue / 255.0;
    if (variant == kMaskVariantRule) f.a *= std::clamp((kStep + kVague - kRuleValue) / (2.0 * kVague), 0.0, 1.0);
    f.a *= alpha;
    if (filters & 4) for (double& c : f.rgb) c = 1 - c;
    if (filters & 2) {
        const double grey = 0.298912 * f.rgb[0] + 0.586611 * f.rgb[1] + 0.114478 * f.rgb[2];
        f.rgb = {grey, grey, grey};
    }
    if (filters & 1) {
        for (int c = 0; c < 3; ++c) f.rgb[c] *= (kColourMultiply >> (16 - 8 * c) & 0xFF) / 255.0;
    }
    return f;
}

// The program's output blended into an opaque back buffer by the layer's blend state.
Colour Blended(int mode, const SFore& f, const Colour& dst) {
    Colour out;
    for (int c = 0; c < 3; ++c) {
        const double s = f.rgb[c], d = dst[c];
        switch (mode) {
        case kLayerAdd: out[c] = s * f.a + d; break;
        case kLayerScreen: out[c] = s * f.a * (1 - d) + d; break;
        case kLayerMultiply: out[c] = (s + (1 - s) * (1 - f.a)) * d; break;
        default: out[c] = s * f.a + d * (1 - f.a);
        }
        out[c] = std::min(out[c], 1.0);
    }
    return out;
}

// The program's whole result over a target copy with its own alpha: colour and alpha.
std::array<double, 4> Composited(int mode, const SFore& f, const Colour& back, double backAlpha) {
    const double a = backAlpha * (1 - f.a) + f.a;
    std::array<double, 4> out{0, 0, 0, a};
    for (int c = 0; c < 3; ++c) {
        const double b = back[c], s = f.rgb[c];
        double rgb;
        if (mode == kLayerNormal) {
            rgb = b * backAlpha * (1 - f.a) + s * f.a;
        } else {
            const double x = mode == kLayerAdd ? std::min(b + s, 1.0) : mode == kLayerScreen ? 1 - (1 - b) * (1 - s) : b * s;
            rgb = x * backAlpha * f.a + b * backAlpha * (1 - f.a) + s * f.a * (1 - backAlpha);
        }
        out[c] = rgb / a;
    }
    return out;
}

class PixelShaderTable : public CGpuFixture {
protected:
    struct SCase {
        int mode, variant, filters;
        double alpha;
    };

    // A layer of the fore image set up for the case, its mask of the right kind.
    std::shared_ptr<CGpuLayer> CaseLayer(const SCase& c) {
        auto layer = Layer(Image(4, 4, kFormatAlpha, kForeImage));
        layer->SetLayerMode(c.mode);
        if (c.variant != kMaskVariantNone) {
            layer->SetMask(Image(4, 4, kFormat8Bit, c.variant == kMaskVariantMask ? kMaskValue : kRuleValue));
        }
        if (c.variant == kMaskVariantRule) layer->SetMaskTransition(kVague, kStep);
        layer->SetNegative(c.filters & 4);
        layer->SetGrayscale(c.filters & 2);
        if (c.filters & 1) layer->SetColorMultiply(kColourMultiply);
        return layer;
    }

    static void ExpectColour(uint32_t pixel, const double* expected, int channels, const std::string& what) {
        for (int c = 0; c < channels; ++c) {
            const int shift = c < 3 ? 16 - 8 * c : 24;
            EXPECT_NEAR(Channel(pixel, shift), expected[c] * 255.0, 2.0) << what << " channel " << c;
        }
    }

    static std::string Describe(const SCase& c) {
        return "mode " + std::to_string(c.mode) + " variant " + std::to_string(c.variant) + " filters " +
               std::to_string(c.filters) + " alpha " + std::to_string(c.alpha);
    }
};

TEST_F(PixelShaderTable, BlendedGroupsMatchTheirFormulasOverTheBackBuffer) {
    std::vector<SCase> cases;
    for (int mode : {kLayerNormal, kLayerAdd, kLayerScreen, kLayerMultiply}) {
        for (int variant : {kMaskVariantNone, kMaskVariantMask, kMaskVariantRule}) {
            for (int filters = 0; filters < 8; ++filters) {
                for (double alpha : {1.0, 0.5}) cases.push_back({mode, variant, filters, alpha});
            }
        }
    }
    ASSERT_LE(cases.size(), 256u);
    auto background = Layer(Image(kSize, kSize, kFormatOpaque, 0xFF000000u | kBackPixel));
    Draw(*background, 0, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        Draw(*CaseLayer(cases[i]), float(i % 16 * 4), float(i / 16 * 4), float(cases[i].alpha));
    }
    auto frame = PresentAndCapture();
    for (size_t i = 0; i < cases.size(); ++i) {
        const SCase& c = cases[i];
        const Colour expected = Blended(c.mode, Program(c.variant, c.filters, c.alpha), kBack);
        ExpectColour(frame->GetPixel(IntPoint(int(i % 16 * 4) + 1, int(i / 16 * 4) + 1)), expected.data(), 3, Describe(c));
    }
}

TEST_F(PixelShaderTable, CompositeGroupsComputeTheWholeResultInATargetWithAlpha) {
    // Named shaders that write what they make of the image's sample: its colour, its alpha, or all of it.
    ASSERT_EQ(m_renderer->CompileShader("colour", ImageShaderText("float4(fore.rgb, 1)")), "");
    ASSERT_EQ(m_renderer->CompileShader("alpha", ImageShaderText("fore.aaaa + float4(0, 0, 0, 1)")), "");
    ASSERT_EQ(m_renderer->CompileShader("copy", ImageShaderText("fore")), "");
    std::vector<SCase> cases;
    for (int mode : {kLayerNormal, kLayerAdd, kLayerScreen, kLayerMultiply}) {
        for (int variant : {kMaskVariantNone, kMaskVariantMask, kMaskVariantRule}) {
            for (int filters : {0, 7}) {
                for (double alpha : {1.0, 0.5}) cases.push_back({mode, variant, filters, alpha});
            }
        }
    }
    // Bands of 16 rows whose pixels have the back colour at these alphas; every case in each band.
    constexpr int kBackAlphas[] = {153, 0, 128, 255};
    constexpr int kBand = 16;
    ASSERT_LE((cases.size() + 15) / 16 * 4, size_t{kBand});
    std::shared_ptr<ISurface> target = Image(kSize, kSize, kFormatAlpha, 0, kSurfaceRenderTarget);
    m_renderer->SetRenderTarget(target.get());
    m_renderer->SetRenderState(1);  // the first layer clears the target: the back colour lands as it is
    Draw(*Layer(Image(kSize, kBand, kFormatAlpha, uint32_t(kBackAlphas[0]) << 24 | kBackPixel)), 0, 0);
    EXPECT_EQ(m_renderer->GetRenderState(), 0);
    for (int band = 1; band < 4; ++band) {  // alpha 0 would divide 0 by 0 in a table program: copied as it is
        auto back = Layer(Image(kSize, kBand, kFormatAlpha, uint32_t(kBackAlphas[band]) << 24 | kBackPixel));
        back->SetShader("copy");
        Draw(*back, 0, float(band * kBand));
    }
    const auto tile = [&](int band, size_t i) { return IntPoint(int(i % 16 * 4), band * kBand + int(i / 16 * 4)); };
    for (int band = 0; band < 4; ++band) {
        for (size_t i = 0; i < cases.size(); ++i) {
            Draw(*CaseLayer(cases[i]), float(tile(band, i).GetX()), float(tile(band, i).GetY()), float(cases[i].alpha));
        }
    }
    m_renderer->SetRenderTarget(nullptr);
    auto reader = Layer(target);
    reader->SetShader("colour");
    Draw(*reader, 0, 0);
    auto colours = PresentAndCapture();
    reader->SetShader("alpha");
    Draw(*reader, 0, 0);
    auto alphas = PresentAndCapture();
    for (int band = 0; band < 4; ++band) {
        for (size_t i = 0; i < cases.size(); ++i) {
            const SCase& c = cases[i];
            const std::string what = Describe(c) + " over alpha " + std::to_string(kBackAlphas[band]);
            const std::array<double, 4> expected =
                Composited(c.mode, Program(c.variant, c.filters, c.alpha), kBack, kBackAlphas[band] / 255.0);
            const IntPoint at(tile(band, i).GetX() + 1, tile(band, i).GetY() + 1);
            ExpectColour(colours->GetPixel(at), expected.data(), 3, what);
            const double alpha[] = {expected[3]};
            ExpectColour(alphas->GetPixel(at), alpha, 1, what + " alpha");
        }
    }

    // a clear layer over a clear target: 0 / 0, which every driver must write as nothing
    std::shared_ptr<ISurface> clear = Image(4, 4, kFormatAlpha, 0, kSurfaceRenderTarget);
    m_renderer->SetRenderTarget(clear.get());
    m_renderer->Clear();
    Draw(*Layer(Image(4, 4, kFormatAlpha, 0x00FFFFFF)), 0, 0);
    m_renderer->SetRenderTarget(nullptr);
    auto clearReader = Layer(clear);
    for (const char* shader : {"colour", "alpha"}) {
        clearReader->SetShader(shader);
        Draw(*clearReader, 0, 0);
        EXPECT_EQ(PresentAndCapture()->GetPixel(IntPoint(1, 1)) & 0xFFFFFF, 0u) << shader;
    }
}

TEST_F(PixelShaderTable, RuleTransitionEdges) {
    const struct { int vague, step, rule; bool shown; } kCases[] = {
        {32, -32, 0, false},   // the start of the tween: even the darkest rule value is hidden
        {32, 287, 255, true},  // its end: even the lightest is shown
        {0, 100, 100, false},  // a hard edge exactly at the rule value: 0 times infinity counts as hidden
        {0, 100, 99, true},
        {0, 100, 101, false},
    };
    auto background = Layer(Image(kSize, kSize, kFormatOpaque, 0xFF000000));
    Draw(*background, 0, 0);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        auto layer = Layer(Image(4, 4, kFormatOpaque, 0xFFFFFFFF));
        layer->SetMask(Image(4, 4, kFormat8Bit, uint32_t(kCases[i].rule)));
        layer->SetMaskTransition(kCases[i].vague, kCases[i].step);
        Draw(*layer, float(i * 4), 0);
    }
    auto frame = PresentAndCapture();
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame->GetPixel(IntPoint(int(i * 4) + 1, 1)) & 0xFFFFFF, kCases[i].shown ? 0xFFFFFFu : 0u);
    }
}

}  // namespace
}  // namespace velmora
