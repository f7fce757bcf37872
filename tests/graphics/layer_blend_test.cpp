// Golden pixels of every cell of the software layer blend tables, and the
// edge cases of the row routines.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "display/layer.h"
#include "display/layer_blend.h"
#include "display/pixel_routines.h"
#include "graphics/surface.h"
#include "graphics/test_pixels.h"

namespace velmora {
namespace {

// The seven pixels of layer_blend_expected.py, bytes B, G, R, A.
const std::vector<uint8_t> kSource = {200, 100, 50, 128, 10, 250, 128, 0, 0x30, 0x20, 0x10, 77, 255, 255, 255, 255,
                                      0, 0, 0, 255, 90, 180, 33, 200, 17, 240, 99, 1};
// kTarget holds seven pixels in the same B, G, R, A order as kSource. Each test compares the whole
// row after the call, so pixels a routine must not touch have to come back byte for byte.
const std::vector<uint8_t> kTarget = {40, 80, 120, 200, 255, 0, 77, 0, 90, 91, 92, 255, 128, 64, 32, 64,
                                      7, 200, 250, 0, 250, 250, 250, 250, 0, 0, 0, 0};
constexpr int kKey = 0x102030;  // the third source pixel

// Target format, mode, source format, opacity, the seven target pixels after the blend (hex).
const struct {
    // The format and mode numbers go to BlendLayerPixels as they stand, so each row pins one
    // combination of target format, mode, source format and opacity.
    int targetFormat, mode, sourceFormat, opacity;
    // The whole 28-byte target row as hex, eight digits per pixel in memory order, compared with
    // HexOfRow in one piece.
    const char* expected;
} kGolden[] = {
    {1, 0, 1, 100, "66575cc89f61600049433effb18a774004799800bbdea5fa065d2600"},
    {1, 0, 1, 255, "c86432800afa80003020104dffffffff000000ff5ab421c811f06301"},
    {1, 0, 2, 100, "47536ac8ff004d00545352ffb089764004799800c8e4b7fa00000000"},
    {1, 0, 2, 255, "785a55c8ff004d004d4945fffefefe40000000007dc350fa00000000"},
    {1, 1, 1, 100, "76778bc8ff617f006c6762ffe3a3834007c8fa00fffffffa065d2600"},
    {1, 1, 1, 255, "f0b4aac8fffacd008a7b6cffffffff4007c8fa00fffffffa11f06300"},
    {1, 1, 2, 100, "4f6381c8ff004d005f5e5dffe2a2824007c8fa00fffffffa00000000"},
    {1, 1, 2, 255, "8c8291c8ff004d00686460ffffffff4007c8fa00fffffffa00000000"},
    {1, 2, 1, 100, "243c52c89f003d003d3b3aff7f3f1f4004799800badca5fa00000000"},
    {1, 2, 1, 255, "1f1f17c809002600100b05ff7f3f1f400000000057af20fa00000000"},
    {1, 2, 2, 100, "264664c8ff004d00515151ff7f3f1f40047a9900c8e3b7fa00000000"},
    {1, 2, 2, 255, "233747c8ff004d00434242ff7f3f1f40000000007cc050fa00000000"},
    {1, 3, 1, 100, "66575cc89f6160005a5b5cffb18a774004799800bbdea5fa065d2600"},
    {1, 3, 1, 255, "c86432c80afa80005a5b5cffffffff40000000005ab421fa11f06300"},
    {1, 3, 2, 100, "66575cc89f6160005a5b5cffb18a774004799800bbdea5fa065d2600"},
    {1, 3, 2, 255, "c86432c80afa80005a5b5cffffffff40000000005ab421fa11f06300"},
    {1, 4, 1, 100, "6a6b83c8ff617000666360ffb28b774007c8fa00fbfcfbfa065d2600"},
    {1, 4, 1, 255, "d19593c8fffaa7007a7067ffffffff4007c8fa00fdfffbfa11f06300"},
    {1, 4, 2, 100, "495e7dc8ff004d005e5d5dffb18a764007c8fa00fbfcfbfa00000000"},
    {1, 4, 2, 255, "7d7386c8ff004d0064615fffffffff4007c8fa00fcfefbfa00000000"},
    {2, 0, 1, 100, "6e5756dd07f77f6447423dfedac7be8a00000064b8dca1fb0fed6064"},
    {2, 0, 1, 255, "c86432ff0afa80ff302010ffffffffff000000ff5ab421ff11f063ff"},
    {2, 0, 2, 100, "4c5264d2ff004d00535250fed8c5bc8a00000063c6e2b5fa00000000"},
    {2, 0, 2, 255, "815b50e3ff004d004d4945ffffffffff000000ff7bc24ffd11f06301"},
    {2, 1, 1, 100, "7b7280dd05f47c646a6560fed6c3ba8a00000064f7f8f7fb0cea5e64"},
    {2, 1, 1, 255, "e5a18eff09f97fff897a6bfffdfdfdff000000fffafcf9ff10ef62ff"},
    {2, 1, 2, 100, "526179d2ff004d005e5d5bfed6c3ba8a00000063f7f8f7fa00000000"},
    {2, 1, 2, 255, "907b83e3ff004d0066625ffefbfbfbff000000fff8f9f7fd00000001"},
    {2, 2, 1, 100, "313e4cdd05f47c643b3a39fec0a2938a00000064b6d9a0fb0cea5e64"},
    {2, 2, 1, 255, "422d1cff09f97fff100b05ffddcdc5ff000000ff56ae1fff10ef62ff"},
    {2, 2, 2, 100, "2b455ed2ff004d004f504ffec0a2938a00000063c4e0b4fa00000000"},
    {2, 2, 2, 255, "353a43e3ff004d00414140fedcccc4ff000000ff77bc4bfd00000001"},
    {2, 3, 1, 100, "6e5756dd07f77f645a5b5cffdac7be8a00000064b8dca1fb0fed6064"},
    {2, 3, 1, 255, "c86432ff0afa80ff5a5b5cffffffffff000000ff5ab421ff11f063ff"},
    {2, 3, 2, 100, "6e5756dd07f77f645a5b5cffdac7be8a00000064b8dca1fb0fed6064"},
    {2, 3, 2, 255, "c86432ff0afa80ff5a5b5cffffffffff000000ff5ab421ff11f063ff"},
    {2, 4, 1, 100, "726979dd05f47c6464615efedac7be8a00000064f8faf7fb0cea5e64"},
    {2, 4, 1, 255, "ce897cff09f97fff786e65fffefefeff000000fff7fbf5ff10ef62ff"},
    {2, 4, 2, 100, "4e5c77d2ff004d005c5b5bfed8c5bc8a00000063f9faf8fa00000000"},
    {2, 4, 2, 255, "846f79e3ff004d00625f5dfefdfdfdff000000fff8fbf6fd00000001"},
};

TEST(LayerBlend, EveryCellOfTheTablesGivesItsGoldenPixels) {
    for (const auto& cell : kGolden) {
        // All 40 cells run inside one test, so the trace labels any failure with the cell's four
        // parameters.
        SCOPED_TRACE(testing::Message() << "target " << cell.targetFormat << " mode " << cell.mode << " source "
                                        << cell.sourceFormat << " opacity " << cell.opacity);
        // Fresh surfaces for each cell keep one cell's result from leaking into the next.
        CSurface target, source;
        FillRow(target, cell.targetFormat, kTarget);
        FillRow(source, cell.sourceFormat, kSource);
        BlendLayerPixels(target, source, cell.sourceFormat, WholeRow(7), cell.mode, cell.opacity, kKey);
        EXPECT_EQ(HexOfRow(target), cell.expected);
    }
}

// Each case is a pairing of formats or a mode that the tables hold no cell for: an 8-bit source,
// an 8-bit target, mode 5, mode -1. Nothing may change.
TEST(LayerBlend, CombinationsOutsideTheTablesDrawNothing) {
    const struct { int targetFormat, sourceFormat, mode; } kCases[] = {
        {kFormatOpaque, kFormat8Bit, kLayerNormal}, {kFormat8Bit, kFormatOpaque, kLayerNormal},
        {kFormatOpaque, kFormatAlpha, 5}, {kFormatAlpha, kFormatAlpha, -1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        CSurface target, source;
        // When the case asks for an 8-bit target, the blend is aimed at `small`. The row target is
        // then filled opaque and only serves as the reference.
        FillRow(target, c.targetFormat == kFormat8Bit ? kFormatOpaque : c.targetFormat, kTarget);
        FillRow(source, kFormatAlpha, kSource);
        const std::string before = HexOfRow(target);
        CSurface small;  // an 8-bit target of the same width
        // Create reports failure as true, so this case stops at once if the 8-bit surface cannot
        // be made.
        ASSERT_FALSE(small.Create(7, 1, kFormat8Bit, 0));
        ISurface& into = c.targetFormat == kFormat8Bit ? static_cast<ISurface&>(small) : target;
        // The source surface is always filled as alpha format. The call is handed c.sourceFormat
        // instead, so the routine sees the format the case names.
        BlendLayerPixels(into, source, c.sourceFormat, WholeRow(7), c.mode, 255, kKey);
        EXPECT_EQ(HexOfRow(target), before);
    }
}

// A new alpha of 0 (opacity 0 over a clear target) leaves the pixel alone in every routine into a target with alpha.
TEST(PixelRoutines, NoNewAlphaLeavesTheTargetPixel) {
    using Routine = void (*)(ISurface&, ISurface&, const BlitRect&, int);
    // Every routine here takes an opacity and writes into a target with alpha. BlendPixelsOver
    // takes none, so it is checked apart below.
    const Routine kRoutines[] = {BlendPixelsOpacityToAlpha, BlendPixelsOverOpacity, AddPixelsOpacityToAlpha,
                                 AddPixelsAlphaOpacityToAlpha, ScreenPixelsOpacityToAlpha,
                                 ScreenPixelsAlphaOpacityToAlpha, MultiplyPixelsOpacityToAlpha,
                                 MultiplyPixelsAlphaOpacityToAlpha};
    for (Routine routine : kRoutines) {
        CSurface target, source;
        FillRow(target, kFormatAlpha, {9, 8, 7, 0});
        FillRow(source, kFormatAlpha, {200, 100, 50, 255});
        routine(target, source, WholeRow(1), 0);
        EXPECT_EQ(HexOfRow(target), "09080700");
    }
    CSurface target, source;  // BlendPixelsOver with both alphas 0
    FillRow(target, kFormatAlpha, {9, 8, 7, 0});
    // With no opacity argument, a source alpha of 0 is what makes the new alpha 0.
    FillRow(source, kFormatAlpha, {200, 100, 50, 0});
    BlendPixelsOver(target, source, WholeRow(1));
    EXPECT_EQ(HexOfRow(target), "09080700");
}

TEST(PixelRoutines, MultiplyWithWhiteOrNoOpacityStillDarkensByOne) {
    for (int opacity : {0, 200}) {
        CSurface target, source;
        FillRow(target, kFormatOpaque, {0, 1, 200, 33});
        // Opacity 0 pairs with source alpha 90, and opacity 200 with 255. Both must give the same
        // bytes, so neither lifts the white multiply's darkening by one.
        FillRow(source, kFormatAlpha, {255, 255, 255, static_cast<uint8_t>(opacity == 0 ? 90 : 255)});
        MultiplyPixelsAlphaOpacity(target, source, WholeRow(1), opacity);
        // Worked: 255·200 = 51000, and 51000 >> 8 = 199. Likewise 255·1 >> 8 = 0.
        EXPECT_EQ(HexOfRow(target), "0000c721") << "[255·d]: 0, 0, 199; the fourth byte stays";
    }
}

// The four-pixels-at-a-time paths give what the formula gives pixel by pixel.
TEST(PixelRoutines, GroupedBlendsMatchTheFormulaOnEveryPixel) {
    // The fixed seed keeps the noise, and so the expected row, the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // 1003 pixels is 250 groups of four plus three, so the last three pixels go through the
    // one-at-a-time tail.
    std::vector<uint8_t> target(4 * 1003), source(4 * 1003);
    for (uint8_t& b : target) b = static_cast<uint8_t>(byte(random));
    // In every 64 bytes the first 16 are zero, which gives four fully clear source pixels lined up
    // with a group of four. These exercise the skip at sa == 0.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i % 64 < 16 ? 0 : byte(random));
    // 255 takes BlendPixelsAlpha, which has no opacity. 254 and 1 sit next to the ends. At 0 the
    // inner step opacity·(s − d) >> 8 is 0, so every pixel must stay.
    for (int opacity : {255, 254, 128, 1, 0}) {
        SCOPED_TRACE(opacity);
        CSurface into, from;
        FillRow(into, kFormatOpaque, target);
        FillRow(from, kFormatAlpha, source);
        if (opacity == 255) BlendPixelsAlpha(into, from, WholeRow(1003));
        else BlendPixelsAlphaOpacity(into, from, WholeRow(1003), opacity);
        std::vector<uint8_t> expected = target;
        for (size_t p = 0; p < expected.size(); p += 4) {
            const int sa = source[p + 3];
            if (sa == 0) continue;
            for (int c = 0; c < 3; ++c) {
                const int d = expected[p + c], s = source[p + c];
                // Worked: d 100, s 200, sa 128 at opacity 255 gives 100·128 >> 8 = 50, so 150. At
                // opacity 128 it gives 128·100 >> 8 = 50, then 50·128 >> 8 = 25, so 125. Negative
                // steps shift toward minus infinity, for example −1·128 >> 8 = −1.
                const int step = opacity == 255 ? (s - d) * sa >> 8 : (opacity * (s - d) >> 8) * sa >> 8;
                expected[p + c] = static_cast<uint8_t>(d + step);
            }
        }
        // The reference never changes the fourth byte of the opaque target, so the full-row
        // comparison also checks that the routine leaves it.
        EXPECT_EQ(HexOfRow(into), HexOf(expected));
    }
}

TEST(PixelRoutines, RectanglesOutsideEitherSurfaceDrawNothing) {
    CSurface target, source;
    FillRow(target, kFormatOpaque, kTarget);
    FillRow(source, kFormatOpaque, kSource);
    const std::string before = HexOfRow(target);
    // tooWide is 8 pixels on 7-wide surfaces. notValid has a fitting size but is flagged invalid.
    // shifted starts at source x 1, so its 7 pixels run one past the source's end.
    BlitRect tooWide = WholeRow(8), notValid = WholeRow(7), shifted = WholeRow(7);
    notValid.valid = false;
    shifted.sourceX = 1;
    // None of the three is clipped to fit. Each must draw nothing at all and leave the target
    // equal to `before`.
    for (const BlitRect& rect : {tooWide, notValid, shifted}) {
        CopyPixels(target, source, rect);
        EXPECT_EQ(HexOfRow(target), before);
    }
}

}  // namespace
}  // namespace velmora
