// Software drawing of layers: bounds, the resampled copy, the choice of blend,
// mask transitions and the copy made while the render state is 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "display/layer.h"
#include "graphics/gdi_renderer.h"
#include "graphics/surface.h"
#include "graphics/test_pixels.h"

namespace velmora {
namespace {

// A software renderer drawing into an off-screen opaque target of 200 x 150.
class LayerDrawingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_target.Create(200, 150, kFormatOpaque, 0));
        m_target.Fill(0xFF102030u);
        m_renderer->SetRenderTarget(&m_target);
    }

    std::shared_ptr<CLayer> MakeLayer(const std::shared_ptr<ISurface>& surface) {
        auto layer = std::dynamic_pointer_cast<CLayer>(m_renderer->CreateLayer());
        layer->SetSurface(surface);
        return layer;
    }

    // One frame: the draw pass from the screen's identity matrix, then the consumed bits cleared.
    static void Frame(CLayer& layer) {
        layer.Render(CMatrix2D(), 1.0f);
        layer.ClearChangeFlags();
    }

    uint32_t TargetAt(int x, int y) { return m_target.GetPixel(IntPoint(x, y)); }

    // A white 256 x 1 layer whose mask value is its column.
    std::shared_ptr<CLayer> MakeMaskedRow(int format) {
        auto surface = std::make_shared<CSurface>();
        auto mask = std::make_shared<CSurface>();
        if (surface->Create(256, 1, format, 0) || mask->Create(256, 1, kFormat8Bit, 0)) std::abort();
        surface->Fill(0xFFFFFFFFu);
        for (int x = 0; x < 256; ++x) mask->GetRow(0)[x] = static_cast<uint8_t>(x);
        auto layer = MakeLayer(surface);
        layer->SetMask(mask);
        return layer;
    }

    std::shared_ptr<CGdiRenderer> m_renderer = std::make_shared<CGdiRenderer>();
    CSurface m_target;
};

// A surface whose pixel (x, y) is 0xAA000000 | x << 8 | y, so that every pixel says where it came from.
std::shared_ptr<CSurface> MakeCoordinates(int width, int height, int format, uint32_t alpha = 0xFF000000u) {
    auto surface = std::make_shared<CSurface>();
    if (surface->Create(width, height, format, 0)) std::abort();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface->GetRow(y));
        for (int x = 0; x < width; ++x) row[x] = alpha | (x << 8) | y;
    }
    return surface;
}

std::shared_ptr<CSurface> MakeNoise(int width, int height, int format, unsigned seed) {
    auto surface = std::make_shared<CSurface>();
    if (surface->Create(width, height, format, 0)) std::abort();
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < surface->GetPitch(); ++x) surface->GetRow(y)[x] = static_cast<uint8_t>(random());
    }
    return surface;
}

TEST_F(LayerDrawingTest, ATranslatedLayerDrawsStraightFromItsSurface) {
    auto surface = MakeCoordinates(100, 100, kFormatOpaque);
    auto layer = MakeLayer(surface);
    layer->SetX(10), layer->SetY(20);
    Frame(*layer);
    const IntRect& bounds = layer->GetTransformedBounds();
    EXPECT_EQ(bounds.GetLeft(), 10);
    EXPECT_EQ(bounds.GetTop(), 20);
    EXPECT_EQ(bounds.GetRight(), 109);
    EXPECT_EQ(bounds.GetBottom(), 119);
    EXPECT_EQ(layer->GetTransformedSurface(), surface) << "no copy";
    EXPECT_EQ(TargetAt(10, 20), 0xFF000000u);
    EXPECT_EQ(TargetAt(109, 119), 0xFF006363u);
    EXPECT_EQ(TargetAt(9, 20), 0xFF102030u);
    EXPECT_EQ(TargetAt(110, 119), 0xFF102030u);
}

// A parent's new scale that the update pass sees first (the window resized,
// a container scaled) still resamples the copy at the draw that follows.
TEST_F(LayerDrawingTest, AScaleSeenFirstByTheUpdatePassIsDrawn) {
    auto layer = MakeLayer(MakeCoordinates(10, 10, kFormatOpaque));
    CMatrix2D scaled;
    scaled.Scale(0.5f, 0.5f);
    layer->Render(scaled, 1.0f);
    layer->ClearChangeFlags();
    ASSERT_EQ(layer->GetTransformedSurface()->GetWidth(), 5);
    const CMatrix2D doubled;  // the parent grew back to twice the size
    layer->Update(doubled, 1.0f);
    layer->ClearChangeFlags();
    layer->Render(doubled, 1.0f);
    EXPECT_EQ(layer->GetTransformedSurface()->GetWidth(), 10);
    EXPECT_EQ(TargetAt(9, 9), 0xFF000909u);
}

// Pixel centres are rounded down: truncation would make the layer 99 pixels wide.
TEST_F(LayerDrawingTest, ALayerHangingOffTheLeftEdgeDrawsItsRightHalf) {
    auto surface = MakeCoordinates(100, 100, kFormatOpaque);
    auto layer = MakeLayer(surface);
    layer->SetX(-50);
    Frame(*layer);
    EXPECT_EQ(layer->GetTransformedBounds().GetLeft(), -50);
    EXPECT_EQ(layer->GetTransformedBounds().GetWidth(), 100);
    EXPECT_EQ(layer->GetTransformedSurface(), surface);
    EXPECT_EQ(TargetAt(0, 0), 0xFF003200u) << "column 50";
    EXPECT_EQ(TargetAt(49, 99), 0xFF006363u) << "column 99";
    EXPECT_EQ(TargetAt(50, 0), 0xFF102030u);
}

// The copy of a rotated layer against a resampler written from the formula:
// the target pixels whose centres the picture's outer corners enclose, each
// sampled at its centre (16.16 steps of the inverse matrix, source pixels'
// centres at whole numbers), with the weights (256 − fx)·(256 − fy) and so
// on out of 65536, rounded once, and the edge pixels repeated beyond the edges.
TEST_F(LayerDrawingTest, ARotatedCopyMatchesTheReferenceResampler) {
    auto surface = MakeNoise(40, 30, kFormatAlpha, 1);
    auto layer = MakeLayer(surface);
    layer->SetX(70), layer->SetY(50);
    layer->SetAnchorX(20), layer->SetAnchorY(15);
    layer->SetRotate(45);
    Frame(*layer);
    auto copy = layer->GetTransformedSurface();
    ASSERT_NE(copy, surface);

    CMatrix2D world;
    layer->ApplyLocalTransform(world);
    const CMatrix2D inverse = CMatrix2D::InverseOf(world);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const auto& corner : {world.TransformPoint(0.0f, 0.0f), world.TransformPoint(40.0f, 0.0f),
                               world.TransformPoint(0.0f, 30.0f), world.TransformPoint(40.0f, 30.0f)}) {
        minX = std::fmin(minX, corner.GetX()), maxX = std::fmax(maxX, corner.GetX());
        minY = std::fmin(minY, corner.GetY()), maxY = std::fmax(maxY, corner.GetY());
    }
    const IntRect& bounds = layer->GetTransformedBounds();
    ASSERT_EQ(bounds.GetLeft(), static_cast<int>(std::ceil(minX - 0.5f)));
    ASSERT_EQ(bounds.GetRight(), static_cast<int>(std::ceil(maxX - 0.5f)) - 1);
    ASSERT_EQ(bounds.GetTop(), static_cast<int>(std::ceil(minY - 0.5f)));
    ASSERT_EQ(bounds.GetBottom(), static_cast<int>(std::ceil(maxY - 0.5f)) - 1);
    ASSERT_EQ(copy->GetWidth(), bounds.GetWidth());
    ASSERT_EQ(copy->GetHeight(), bounds.GetHeight());

    const auto fixed = [](float value) { return static_cast<int64_t>(value * 65536.0f); };
    const FloatPoint centre = inverse.TransformPoint(bounds.GetLeft() + 0.5f, bounds.GetTop() + 0.5f);
    const FloatPoint start(centre.GetX() - 0.5f, centre.GetY() - 0.5f);
    const auto at = [&](int64_t x, int64_t y) {
        return surface->GetRow(static_cast<int>(std::clamp<int64_t>(y, 0, 29))) + std::clamp<int64_t>(x, 0, 39) * 4;
    };
    int differences = 0, inside = 0;
    for (int i = 0; i < copy->GetHeight(); ++i) {
        for (int j = 0; j < copy->GetWidth(); ++j) {
            const int64_t x = fixed(start.GetX()) + j * fixed(inverse[0]) + i * fixed(inverse[1]);
            const int64_t y = fixed(start.GetY()) + j * fixed(inverse[3]) + i * fixed(inverse[4]);
            uint8_t expected[4] = {0, 0, 0, 0};
            if (x >= -32768 && x < 39 * 65536 + 32768 && y >= -32768 && y < 29 * 65536 + 32768) {
                ++inside;
                const int64_t sx = x >> 16, sy = y >> 16;
                const int fx = static_cast<int>(x >> 8 & 255), fy = static_cast<int>(y >> 8 & 255);
                const int w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
                for (int c = 0; c < 4; ++c) {
                    expected[c] = static_cast<uint8_t>((w00 * at(sx, sy)[c] + w10 * at(sx + 1, sy)[c] +
                                                        w01 * at(sx, sy + 1)[c] + w11 * at(sx + 1, sy + 1)[c] + 32768) >>
                                                       16);
                }
            }
            if (std::memcmp(expected, copy->GetRow(i) + j * 4, 4) != 0) ++differences;
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(inside, 40 * 30 * 9 / 10) << "the copy holds the whole rotated image";
}

// A picture scaled by a factor that is no whole number covers every target
// pixel whose centre it covers, as the GPU draws it: no uncovered rim.
TEST_F(LayerDrawingTest, AScaledPictureReachesItsEdges) {
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(surface->Create(10, 10, kFormatOpaque, 0));
    surface->Fill(0xFF204060u);
    auto layer = MakeLayer(surface);
    layer->SetX(5.0f), layer->SetY(5.0f);
    layer->SetScaleX(7.68f), layer->SetScaleY(7.68f);
    Frame(*layer);
    const IntRect& bounds = layer->GetTransformedBounds();
    EXPECT_EQ(bounds.GetLeft(), 5);
    EXPECT_EQ(bounds.GetRight(), 5 + 77 - 1);  // 76.8 wide: the pixel whose centre is 76.5 in
    EXPECT_EQ(TargetAt(5, 5), 0xFF204060u);
    EXPECT_EQ(TargetAt(81, 81), 0xFF204060u);
    EXPECT_EQ(TargetAt(82, 40), 0xFF102030u) << "nothing beyond the picture";
}

// A flat picture scaled by any factor, with or without rotation, keeps its
// colour and its alpha in every pixel of the copy that the picture covers.
TEST_F(LayerDrawingTest, AFlatPictureKeepsItsColourAndAlphaAtEveryScale) {
    const float kScales[] = {0.37f, 0.5f, 1.25f, 1.5f, 2.0f, 2.75f, 3.3f, 4.0f, 6.4f};
    const uint32_t kColours[] = {0x203040u, 0xC8321Eu, 0xFFFFFFu, 0x000000u, 0x01FE80u, 0x7F7F7Fu};
    const uint32_t kAlphas[] = {0xFFu, 0x80u, 0x01u, 0x64u};
    for (const float scale : kScales) {
        for (const uint32_t colour : kColours) {
            for (const uint32_t alpha : kAlphas) {
                for (const float rotate : {0.0f, 30.0f}) {
                    SCOPED_TRACE(testing::Message() << "scale " << scale << ", colour " << std::hex << colour
                                                    << ", alpha " << alpha << std::dec << ", rotated " << rotate);
                    auto surface = std::make_shared<CSurface>();
                    ASSERT_FALSE(surface->Create(13, 9, kFormatAlpha, 0));
                    const uint32_t pixel = alpha << 24 | colour;
                    surface->Fill(pixel);
                    auto layer = MakeLayer(surface);
                    layer->SetX(3.0f), layer->SetY(2.0f);
                    layer->SetScaleX(scale), layer->SetScaleY(scale);
                    layer->SetRotate(rotate);
                    Frame(*layer);
                    const auto copy = layer->GetTransformedSurface();
                    ASSERT_TRUE(copy && copy != surface);
                    int stray = 0, covered = 0;
                    for (int y = 0; y < copy->GetHeight(); ++y) {
                        for (int x = 0; x < copy->GetWidth(); ++x) {
                            const uint32_t got = copy->GetPixel(IntPoint(x, y));
                            if (got == 0) continue;  // outside the rotated picture
                            ++covered;
                            stray += got != pixel;
                        }
                    }
                    EXPECT_EQ(stray, 0);
                    EXPECT_GT(covered, 0);
                }
            }
        }
    }
}

TEST_F(LayerDrawingTest, ACopyCutAtTheEdgeIsRebuiltWhenItMovesAndAWholeOneIsKept) {
    auto layer = MakeLayer(MakeNoise(60, 60, kFormatAlpha, 2));
    layer->SetRotate(45);
    layer->SetX(170);  // the right half hangs out of the 200-pixel target
    Frame(*layer);
    auto first = layer->GetTransformedSurface();
    EXPECT_EQ(layer->GetTransformedBounds().GetRight(), 199);
    EXPECT_EQ(first->GetWidth(), layer->GetTransformedBounds().GetWidth());
    layer->SetY(1);  // a move alone: a cut copy is resampled for its new place
    Frame(*layer);
    EXPECT_NE(layer->GetTransformedSurface(), first);

    layer->SetX(100);
    Frame(*layer);
    auto whole = layer->GetTransformedSurface();
    layer->SetY(10);  // a whole copy is only drawn elsewhere
    Frame(*layer);
    EXPECT_EQ(layer->GetTransformedSurface(), whole);
    EXPECT_EQ(layer->GetTransformedBounds().GetWidth(), whole->GetWidth());
}

// A picture at half a pixel covers, as on the GPU, the pixel whose centre
// lies on its top or left edge and not the one on its bottom or right edge,
// and shows every row and column of itself there: one cut from a larger
// surface (a glyph's cell) as well as a whole one.
TEST_F(LayerDrawingTest, APictureAtHalfAPixelShowsEveryRowFromItsTopEdge) {
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "cut from a larger surface" : "a whole surface");
        m_target.Fill(0xFF102030u);
        auto layer = MakeLayer(MakeCoordinates(20, 20, kFormatOpaque));
        if (clipped) layer->SetClipRect(FloatRect(0.0f, 0.0f, 10.0f, 10.0f));
        layer->SetX(30.5f), layer->SetY(14.5f);
        Frame(*layer);
        const IntRect& bounds = layer->GetTransformedBounds();
        EXPECT_EQ(bounds.GetLeft(), 30);
        EXPECT_EQ(bounds.GetTop(), 14);
        EXPECT_EQ(TargetAt(30, 14), 0xFF000000u) << "row and column 0 on the edge pixels";
        EXPECT_EQ(TargetAt(39, 23), 0xFF000909u) << "row and column 9";
        EXPECT_EQ(TargetAt(40, 23), clipped ? 0xFF102030u : 0xFF000A09u);
        EXPECT_EQ(TargetAt(29, 14), 0xFF102030u);
        EXPECT_EQ(TargetAt(30, 13), 0xFF102030u);
    }
}

// Whatever places, scales and turns a layer passed through, its own or a
// parent's (one ending a hair's breadth from 1), the frame drawn with its
// last pose shows what a new layer drawn once in that pose shows, to the
// bit: the copy kept between frames never shows an earlier place's
// resampling or rounding. Over random walks of each kind of picture.
TEST_F(LayerDrawingTest, ALayerAtRestShowsWhatANewOneShowsWhereverItCameFrom) {
    const struct {
        const char* what;
        bool clipped, masked;
        float clipWidth;  // of a cut picture
        bool opaque;      // a picture without alpha, where a column sampled beyond the cut shows
        float scale, rotate;  // of the last pose; the walk scales and turns too
    } kCases[] = {
        {"whole", false, false, 0.0f, false, 1.0f, 0.0f},
        {"cut", true, false, 16.0f, false, 1.0f, 0.0f},
        {"cut to a fraction of a pixel", true, false, 15.5f, true, 1.0f, 0.0f},
        {"masked", false, true, 0.0f, false, 1.0f, 0.0f},
        {"scaled", false, false, 0.0f, false, 1.5f, 0.0f},
        {"cut and scaled", true, false, 16.0f, false, 0.75f, 0.0f},
        {"turned", false, false, 0.0f, false, 1.0f, 30.0f},
        {"cut, scaled and turned", true, false, 16.0f, false, 1.25f, -45.0f},
    };
    std::mt19937 random(7);
    const auto place = [&random] {  // whole pixels, halves and quarters, and any fraction
        const float whole = static_cast<float>(random() % 60 + 40);
        switch (random() % 4) {
        case 0: return whole;
        case 1: return whole + 0.5f;
        case 2: return whole + 0.25f;
        default: return whole + static_cast<float>(random() % 1000) / 1000.0f;
        }
    };
    const auto surface = MakeNoise(24, 18, kFormatAlpha, 3);
    const auto opaqueSurface = MakeNoise(24, 18, kFormatOpaque, 4);
    auto mask = std::make_shared<CSurface>();
    ASSERT_FALSE(mask->Create(24, 18, kFormat8Bit, 0));
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x) mask->GetRow(y)[x] = static_cast<uint8_t>(x * 10 + y);
    const auto makeLayer = [&](const auto& c) {
        auto layer = MakeLayer(c.opaque ? opaqueSurface : surface);
        if (c.clipped) layer->SetClipRect(FloatRect(2.0f, 3.0f, c.clipWidth, 12.0f));
        if (c.masked) layer->SetMask(mask);
        layer->SetAnchorX(8.0f), layer->SetAnchorY(6.0f);
        return layer;
    };
    const auto pose = [](CLayer& layer, float x, float y, float scale, float rotate) {
        layer.SetX(x), layer.SetY(y);
        layer.SetScaleX(scale), layer.SetScaleY(scale);
        layer.SetRotate(rotate);
    };
    CSurface fresh;
    ASSERT_FALSE(fresh.Create(200, 150, kFormatOpaque, 0));
    for (const auto& c : kCases) {
        for (int walk = 0; walk < 40; ++walk) {
            SCOPED_TRACE(testing::Message() << c.what << ", walk " << walk);
            auto walked = makeLayer(c);
            // Some steps turn or scale on the way, the layer or its parent,
            // most only move, as a tween's last frames do.
            const float kParentScales[] = {1.0f, std::nextafter(1.0f, 0.0f), 1.1f};
            for (int step = 0; step < 6; ++step) {
                const bool reshaped = random() % 3 == 0;
                pose(*walked, place(), place(), reshaped ? 1.1f : c.scale, reshaped ? 10.0f : c.rotate);
                CMatrix2D parent;
                const float parentScale = kParentScales[random() % 3];
                parent.Scale(parentScale, parentScale);
                walked->Render(parent, 1.0f);
                walked->ClearChangeFlags();
            }
            pose(*walked, place(), place(), c.scale, c.rotate);  // the last frames only move
            Frame(*walked);
            const float x = place(), y = place();
            pose(*walked, x, y, c.scale, c.rotate);
            m_target.Fill(0xFF102030u);
            Frame(*walked);

            auto once = makeLayer(c);
            pose(*once, x, y, c.scale, c.rotate);
            fresh.Fill(0xFF102030u);
            m_renderer->SetRenderTarget(&fresh);
            Frame(*once);
            m_renderer->SetRenderTarget(&m_target);
            int differing = 0;
            for (int row = 0; row < 150; ++row)
                differing += std::memcmp(m_target.GetRow(row), fresh.GetRow(row), 200 * 4) != 0;
            ASSERT_EQ(differing, 0) << "rows differ at " << x << ", " << y;
        }
    }
}

// A parent's tween that ends a hair's breadth from 1 (within 2^-23, what
// counts as no change of shape) and then at 1, or the other way round: the child
// keeps its place on the target, at a fraction of a pixel, so only the
// scale tells the copy made in the first frame from the one the second needs
// (one resampled there, the other the picture itself). The second frame
// shows what a new layer drawn once there shows.
TEST_F(LayerDrawingTest, AParentsScaleAHairFromOneIsNotTakenForOne) {
    const float below = std::nextafter(1.0f, 0.0f);  // 1 - 2^-24
    const struct {
        const char* what;
        float first, last;  // the parent's scale in the two frames
        bool masked;
    } kCases[] = {
        {"ending at 1 from below", below, 1.0f, false},
        {"ending a hair below 1", 1.0f, below, false},
        {"masked, ending at 1", below, 1.0f, true},
        {"masked, ending a hair below 1", 1.0f, below, true},
    };
    const auto surface = MakeNoise(24, 18, kFormatAlpha, 5);
    auto mask = std::make_shared<CSurface>();
    ASSERT_FALSE(mask->Create(24, 18, kFormat8Bit, 0));
    mask->Fill(0xFFFFFFFFu);
    // The parent holds the place: the child's own is its origin, so the
    // child's place on the target stays the same at any scale.
    const auto parentAt = [](float scale) { return CMatrix2D(scale, 0.0f, 40.25f, 0.0f, scale, 30.5f); };
    CSurface fresh;
    ASSERT_FALSE(fresh.Create(200, 150, kFormatOpaque, 0));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto walked = MakeLayer(surface);
        if (c.masked) walked->SetMask(mask);
        walked->Render(parentAt(c.first), 1.0f);
        walked->ClearChangeFlags();
        m_target.Fill(0xFF102030u);
        walked->Render(parentAt(c.last), 1.0f);

        auto once = MakeLayer(surface);
        if (c.masked) once->SetMask(mask);
        fresh.Fill(0xFF102030u);
        m_renderer->SetRenderTarget(&fresh);
        once->Render(parentAt(c.last), 1.0f);
        m_renderer->SetRenderTarget(&m_target);
        int differing = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) differing += TargetAt(x, y) != fresh.GetPixel(IntPoint(x, y));
        EXPECT_EQ(differing, 0);
    }
}

// Far-off places and scales from a script: corners beyond the int range are
// rounded to a far edge, the bounds between two far edges are held to int,
// and what lies on the target is still drawn, pixel for pixel.
TEST_F(LayerDrawingTest, AFarOffLayerDrawsOnlyWhatCrossesTheTarget) {
    constexpr int kFar = 1 << 30, kMaxInt = std::numeric_limits<int>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        float x, y, scaleX, scaleY;
        int left, top, width, height;  // the bounds after the frame
        int drawn;                     // target pixels changed
    } kCases[] = {
        {"spanning every column", -2e9f, 0, 1e9f, 1, 0, 0, 200, 10, 200 * 10},
        {"spanning every row", 0, -2e9f, 1, 1e9f, 0, 0, 10, 150, 10 * 150},
        {"spanning both, from further off", -1e12f, -3e9f, 1e12f, 1e9f, 0, 0, 200, 150, 200 * 150},
        {"spanning the columns below the target", -2e9f, 500, 1e9f, 1, -kFar, 500, kMaxInt, 10, 0},
        {"spanning the rows left of the target", -500, -2e9f, 1, 1e9f, -500, -kFar, 10, kMaxInt, 0},
        {"beyond the right", 3e9f, 0, 1, 1, kFar, 0, 1, 10, 0},
        {"not a number", nan, 0, 1, 1, -kFar, -kFar, 1, 1, 0},  // NaN spreads to both axes
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        m_target.Fill(0xFF102030u);
        auto layer = MakeLayer(MakeCoordinates(10, 10, kFormatOpaque));
        layer->SetX(c.x), layer->SetY(c.y);
        layer->SetScaleX(c.scaleX), layer->SetScaleY(c.scaleY);
        Frame(*layer);
        const IntRect& bounds = layer->GetTransformedBounds();
        EXPECT_EQ(bounds.GetLeft(), c.left);
        EXPECT_EQ(bounds.GetTop(), c.top);
        EXPECT_EQ(bounds.GetWidth(), c.width);
        EXPECT_EQ(bounds.GetHeight(), c.height);
        int drawn = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) drawn += TargetAt(x, y) != 0xFF102030u;
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(LayerDrawingTest, OpacityChoosesTheBlend) {
    const uint32_t target = 0xFF102030u, source = 0x40C08040u;
    const auto blended = [&](int w) {  // d + (w·(s − d) >> 8) on each colour byte, the fourth byte kept
        uint32_t out = target & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = target >> shift & 255, s = source >> shift & 255;
            out |= static_cast<uint32_t>(d + (w * (s - d) >> 8)) << shift;
        }
        return out;
    };
    const struct { float alpha; uint32_t expected; } kCases[] = {
        {1.0f, source},                        // CopyPixels: all four bytes
        {254.0f / 255.0f, blended(254)},
        {0.5f, blended(128)},                  // w = floor(0.5 · 255 + 0.5)
        {2.0f, source},                        // above 1 counts as full
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.alpha);
        m_target.Fill(target);
        auto surface = std::make_shared<CSurface>();
        ASSERT_FALSE(surface->Create(4, 4, kFormatOpaque, 0));
        surface->Fill(source);
        auto layer = MakeLayer(surface);
        layer->SetAlpha(c.alpha);
        Frame(*layer);
        EXPECT_EQ(TargetAt(0, 0), c.expected);
        EXPECT_EQ(TargetAt(3, 3), c.expected);
    }
}

TEST_F(LayerDrawingTest, AMaskedOpaqueImageBlendsAsAnImageWithAlpha) {
    auto layer = MakeMaskedRow(kFormatOpaque);
    m_target.Fill(0xFF000000u);
    Frame(*layer);
    for (int m : {0, 1, 100, 199}) {  // the target is 200 wide
        // alpha (m + 1)·255 >> 8 = m, then BlendPixelsAlpha of white over black: [255·m]
        EXPECT_EQ(TargetAt(m, 0), 0xFF000000u | 0x010101u * static_cast<uint32_t>(255 * m >> 8)) << m;
    }
}

// Drawn with render state 1 into a target with alpha, the copy's alpha is the transition alpha itself.
TEST_F(LayerDrawingTest, MaskTransitionAlphaFollowsVagueAndStep) {
    auto layer = MakeMaskedRow(kFormatAlpha);
    CSurface target;
    ASSERT_FALSE(target.Create(256, 1, kFormatAlpha, 0));
    m_renderer->SetRenderTarget(&target);
    const auto alphaAt = [&](int m) { return target.GetRow(0)[m * 4 + 3]; };

    layer->SetMaskTransition(10, 100);
    m_renderer->SetRenderState(1);
    Frame(*layer);
    for (int m = 0; m <= 90; ++m) EXPECT_EQ(alphaAt(m), 255) << m;
    for (int m = 91; m < 110; ++m) EXPECT_EQ(alphaAt(m), static_cast<int>(std::floor((110 - m) * 12.8f))) << m;
    EXPECT_EQ(alphaAt(100), 128);
    for (int m = 110; m < 256; ++m) EXPECT_EQ(alphaAt(m), 0) << m;

    layer->SetMaskTransition(0, 100);  // vague 0: a hard edge, no division
    m_renderer->SetRenderState(1);
    Frame(*layer);
    EXPECT_EQ(alphaAt(100), 255);
    EXPECT_EQ(alphaAt(101), 0);
}

TEST_F(LayerDrawingTest, RenderStateOneReplacesTheTargetOnce) {
    auto cover = std::make_shared<CSurface>();
    ASSERT_FALSE(cover->Create(200, 150, kFormatAlpha, 0));
    cover->Fill(0x00ABCDEFu);  // clear alpha: blending would leave the target as it was
    auto layer = MakeLayer(cover);
    m_renderer->SetRenderState(1);
    Frame(*layer);
    EXPECT_EQ(TargetAt(0, 0), 0x00ABCDEFu) << "copied, whatever the alpha";
    EXPECT_EQ(m_renderer->GetRenderState(), 0);

    m_target.Fill(0xFF102030u);
    auto small = MakeCoordinates(10, 10, kFormatAlpha);
    auto corner = MakeLayer(small);
    corner->SetX(5);
    m_renderer->SetRenderState(1);
    Frame(*corner);
    EXPECT_EQ(TargetAt(0, 0), 0u) << "cleared first";
    EXPECT_EQ(TargetAt(5, 0), 0xFF000000u);
    EXPECT_EQ(TargetAt(199, 149), 0u);
}

}  // namespace
}  // namespace velmora
