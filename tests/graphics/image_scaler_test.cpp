// The image scaler's coefficient tables and its configuration routine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/image_scaler.h"

namespace velmora {
namespace {

// For every phase, the plain table's taps sum to 1, so a flat area keeps its value, and the
// sharpening table's taps sum to 0, so it adds nothing there.
TEST(ImageScalerTables, KeepFlatAreasFlatAndPassPixelsThroughAtPhaseZero) {
    const ImageScalerTable& scaler = ImageScalerCoefficients();
    const ImageScalerTable& sharpening = ImageScalerSharpeningCoefficients();
    for (int phase = 0; phase < kImageScalerPhases; ++phase) {
        SCOPED_TRACE(phase);
        double scalerSum = 0, sharpeningSum = 0;
        for (int tap = 0; tap < kImageScalerTaps; ++tap) {
            scalerSum += scaler[phase][tap];
            sharpeningSum += sharpening[phase][tap];
        }
        EXPECT_NEAR(scalerSum, 1.0, 1e-6);
        EXPECT_NEAR(sharpeningSum, 0.0, 1e-6);
        // the window leaves the outermost taps at 0: the shader skips them
        for (int tap : {0, 7}) {
            EXPECT_EQ(scaler[phase][tap], 0.0f);
            EXPECT_EQ(sharpening[phase][tap], 0.0f);
        }
    }
    // At phase 0 all weight sits on tap 3, so the source pixel comes through unchanged.
    for (int tap = 0; tap < kImageScalerTaps; ++tap) EXPECT_NEAR(scaler[0][tap], tap == 3 ? 1.0 : 0.0, 1e-7);
    // Halfway between two pixels the filter is symmetric, and sharpening takes
    // weight from the near pixels' neighbours.
    for (int tap = 0; tap < kImageScalerTaps / 2; ++tap) {
        // For t from 0 to 3 this pairs taps 1 and 6, 2 and 5, 3 and 4; taps 0 and 7 were already
        // shown to be 0.
        EXPECT_NEAR(scaler[32][1 + tap], scaler[32][6 - tap], 1e-6) << tap;
    }
    EXPECT_GT(sharpening[32][3], 0.0f);
    EXPECT_LT(sharpening[32][2], 0.0f);
}

// The viewport covers its whole texture; x is left as SImageScalerViewport sets it.
SImageScalerViewport WholeViewport(uint32_t width, uint32_t height) {
    SImageScalerViewport viewport;
    viewport.width = viewport.textureWidth = width;
    viewport.height = viewport.textureHeight = height;
    return viewport;
}

TEST(ImageScalerConfig, FillsTheBlockFromTheViewportsAndTheSharpness) {
    SImageScalerConfig config;
    // Filling with 0xFF bytes makes every field differ from its expected value, so each check
    // below proves the routine wrote it; reserved[52] reading 0 shows the reserved words are
    // cleared too.
    std::memset(&config, 0xFF, sizeof config);
    SImageScalerViewport output = WholeViewport(1440, 1080);
    // A texture wider than the viewport: the scale must come from the viewport's 1440, giving
    // 800/1440, about 0.556, not from the texture's 1500.
    output.textureWidth = 1500;
    // False means the block was filled; true means the viewports were refused.
    ASSERT_FALSE(UpdateImageScalerConfig(config, 0.25f, WholeViewport(800, 600), output));
    EXPECT_EQ(config.inputViewportSize[0], 800.0f);
    EXPECT_EQ(config.inputViewportSize[1], 600.0f);
    EXPECT_EQ(config.outputViewportSize[0], 1440.0f);
    EXPECT_EQ(config.outputViewportOrigin[0], 0.0f);
    EXPECT_FLOAT_EQ(config.scale[0], 800.0f / 1440.0f);
    EXPECT_FLOAT_EQ(config.scale[1], 600.0f / 1080.0f);
    EXPECT_EQ(config.sharpness, 0.25f);
    EXPECT_EQ(config.reserved[52], 0u);

    // Sharpness is clamped to 0..1, so 7.5 stores 1 and -1 stores 0; NaN also stores 0.
    const struct { float given, stored; } kSharpness[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {7.5f, 1.0f},
                                                          {std::nanf(""), 0.0f}};
    for (const auto& s : kSharpness) {
        ASSERT_FALSE(UpdateImageScalerConfig(config, s.given, WholeViewport(10, 10), WholeViewport(20, 20)));
        EXPECT_EQ(config.sharpness, s.stored) << s.given;
    }
}

TEST(ImageScalerConfig, RefusesViewportsItCannotScaleAndKeepsTheBlock) {
    SImageScalerViewport outside = WholeViewport(20, 20);
    outside.x = 1;
    // The output must be at least as wide and as tall as the input: 9 against 10 is refused.
    const struct {
        const char* name;
        SImageScalerViewport input, output;
    } kCases[] = {
        {"empty input", WholeViewport(0, 10), WholeViewport(20, 20)},
        {"empty output", WholeViewport(10, 10), WholeViewport(20, 0)},
        {"output beyond its texture", WholeViewport(10, 10), outside},
        {"narrower output", WholeViewport(10, 10), WholeViewport(9, 40)},
        {"lower output", WholeViewport(10, 10), WholeViewport(40, 9)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SImageScalerConfig config;
        // After a refusal, reserved[0] still holding the 0x5A fill shows nothing in the block was
        // written.
        std::memset(&config, 0x5A, sizeof config);
        EXPECT_TRUE(UpdateImageScalerConfig(config, 0.5f, c.input, c.output));
        EXPECT_EQ(config.reserved[0], 0x5A5A5A5Au);
    }
}

}  // namespace
}  // namespace velmora
