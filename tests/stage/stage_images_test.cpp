// The stage's image loaders: each image kind by its extension.
#include <gtest/gtest.h>

#include "graphics/image_loaders.h"
#include "stage/stage_fixture.h"
#include "graphics/surface.h"

namespace velmora {
namespace {

// PSD documents load through the stage with their white matte taken out.
TEST_F(StageTest, LoadersReadPngJpegAndPsd) {
    const struct {
        const char* path;
        int format;
        uint32_t secondPixel;
    } kCases[] = {
        {VELMORA_FIXTURES "/graphics/rgba_2x2.png", kFormatAlpha, 0},
        {VELMORA_FIXTURES "/graphics/colour_8x8.jpg", kFormatOpaque, 0},
        {VELMORA_FIXTURES "/graphics/psd/merged_rgba_raw.psd", kFormatAlpha, 0x80010101u},
    };
    CImageLoaders& loaders = *MakeStage(10, 10, 10, 10).GetImageLoaders();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        auto surface = MakeSurface();
        ASSERT_FALSE(loaders.LoadFile(surface, c.path, EImageUse::kPicture));
        EXPECT_EQ(surface->GetFormat(), c.format);
        if (c.secondPixel != 0) {
            EXPECT_EQ(surface->GetPixel(IntPoint(1, 0)), c.secondPixel);
        }
    }
}

}  // namespace
}  // namespace velmora
