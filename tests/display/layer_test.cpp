/*
 * Tests CLayer, the single drawable layer: its extent from the surface and clip, the masks it
 * accepts, the change bits each setter raises, its handler slots, and what Clone copies. Settle
 * runs an update and a render and then clears the flags, so a case begins with no pending bits and
 * GetChangeFlags shows only what the setter under test raised. Most layers get a null renderer.
 * The clone test gives a real one so it can count the holders of that renderer.
 */
#include "display/layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "display/recording_renderer.h"

namespace velmora {
namespace {

// CTestSurface holds only a size and a format, which is all the layer code reads here.
std::shared_ptr<ISurface> Surface(int width, int height, int format) {
    return std::make_shared<CTestSurface>(width, height, format);
}

// A layer whose pending bits have all been consumed, as after a frame.
void Settle(IDisplayObject& layer) {
    layer.Update(CMatrix2D(), 1.0f);
    layer.Render(CMatrix2D(), 1.0f);
    // In colour-key mode the colour-key bit stays pending even after this, as the LayerModeBits
    // test shows.
    layer.ClearChangeFlags();
}

TEST(CLayer, NewLayerHasNoExtentUntilItHasASurface) {
    CLayer layer(nullptr);
    EXPECT_EQ(layer.GetChangeFlags(), 0x05u);
    EXPECT_EQ(layer.GetWidth(), 0.0f);
    // With no surface the width is 0, and the right edge is 0 as well rather than 0 + 0 - 1.
    EXPECT_EQ(layer.GetRight(), 0.0f);
    layer.SetX(10);
    layer.SetSurface(Surface(30, 20, kFormatAlpha));
    EXPECT_EQ(layer.GetWidth(), 30.0f);
    // 10 + 30 - 1 = 39, and 0 + 20 - 1 = 19 for the bottom.
    EXPECT_EQ(layer.GetRight(), 39.0f);
    EXPECT_EQ(layer.GetBottom(), 19.0f);
}

TEST(CLayer, MaskIsAcceptedOnlyWhenItFitsTheSurface) {
    // Together the cases show the rule: a mask is accepted only if it is 8-bit, a surface exists,
    // the surface is not 8-bit, and both sizes match exactly.
    const struct {
        const char* name;
        int surfaceFormat;  // -1: no surface
        int maskWidth, maskHeight, maskFormat;
        bool accepted;
    } kCases[] = {
        {"8-bit mask on 32-bit alpha surface", kFormatAlpha, 64, 32, kFormat8Bit, true},
        {"8-bit mask on opaque surface", kFormatOpaque, 64, 32, kFormat8Bit, true},
        {"32-bit mask", kFormatAlpha, 64, 32, kFormatAlpha, false},
        {"8-bit surface", kFormat8Bit, 64, 32, kFormat8Bit, false},
        {"other width", kFormatAlpha, 63, 32, kFormat8Bit, false},
        {"other height", kFormatAlpha, 64, 33, kFormat8Bit, false},
        {"no surface", -1, 64, 32, kFormat8Bit, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CLayer layer(nullptr);
        if (c.surfaceFormat >= 0) layer.SetSurface(Surface(64, 32, c.surfaceFormat));
        Settle(layer);
        const auto mask = Surface(c.maskWidth, c.maskHeight, c.maskFormat);
        layer.SetMask(mask);
        EXPECT_EQ(layer.GetMask() == mask, c.accepted);
        // An accepted mask raises only the content bit. A refused mask raises nothing and leaves
        // no mask set.
        EXPECT_EQ(layer.GetChangeFlags(), c.accepted ? kChangeContent : 0u);
        Settle(layer);
        layer.SetMask(nullptr);  // clearing always works and always counts
        EXPECT_EQ(layer.GetMask(), nullptr);
        EXPECT_EQ(layer.GetChangeFlags(), kChangeContent);
    }
}

TEST(CLayer, NewSurfaceDropsTheMask) {
    CLayer layer(nullptr);
    layer.SetSurface(Surface(8, 8, kFormatAlpha));
    layer.SetMask(Surface(8, 8, kFormat8Bit));
    ASSERT_NE(layer.GetMask(), nullptr);
    // Any new surface drops the mask, even one of the same size and format.
    layer.SetSurface(Surface(8, 8, kFormatAlpha));
    EXPECT_EQ(layer.GetMask(), nullptr);

    layer.SetLayerMode(kLayerColorKey);
    Settle(layer);
    layer.SetSurface(layer.GetSurface());  // always counts; in colour-key mode the key too
    EXPECT_EQ(layer.GetChangeFlags(), kChangeContent | kChangeColorKey);
}

TEST(CLayer, LayerModeBits) {
    const struct { int from, to; uint32_t bits; } kCases[] = {
        {0, 0, 0x00}, {0, 3, 0x30}, {3, 0, 0x10}, {0, 4, 0x10}, {3, 3, 0x00}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        CLayer layer(nullptr);
        layer.SetLayerMode(c.from);
        Settle(layer);
        // Only bits that are new since Settle are compared, because a colour key from the starting
        // mode stays pending.
        const uint32_t pending = layer.GetChangeFlags();  // a colour key stays pending (below)
        layer.SetLayerMode(c.to);
        EXPECT_EQ(layer.GetChangeFlags() & ~pending, c.bits);
    }
    // A pass consumes the mode bit but leaves the colour key to the renderer that keys the surface.
    CLayer layer(nullptr);
    layer.SetLayerMode(kLayerColorKey);
    Settle(layer);
    EXPECT_EQ(layer.GetChangeFlags(), kChangeColorKey);
}

TEST(CLayer, PropertySettersRaiseTheirBitsOnlyOnAChange) {
    // NaN never compares equal to itself, so setting a NaN constant again always counts as a
    // change.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(ILayer&)> set;
        uint32_t bits;
        bool repeatCounts;  // setting the same value again raises the bits again
    } kCases[] = {
        {"colour key", [](ILayer& l) { l.SetColorKey(0x00FF00); }, 0x20, false},
        {"negative", [](ILayer& l) { l.SetNegative(true); }, 0x04, false},
        {"grayscale", [](ILayer& l) { l.SetGrayscale(true); }, 0x04, false},
        {"colour multiply", [](ILayer& l) { l.SetColorMultiply(0x808080); }, 0x04, false},
        {"shader", [](ILayer& l) { l.SetShader("sepia"); }, 0x04, false},
        {"constants", [](ILayer& l) { l.SetShaderConstants({{"tone", {0.5f, 1.0f}}}); }, 0x04, false},
        {"NaN constant", [nan](ILayer& l) { l.SetShaderConstants({{"tone", {nan}}}); }, 0x04, true},
        {"textures", [](ILayer& l) { l.SetShaderTextures({}); }, 0x04, true},
        {"transition", [](ILayer& l) { l.SetMaskTransition(10, 100); }, 0x04, false},
        {"clip", [](ILayer& l) { l.SetClipRect(FloatRect(1, 2, 3, 4)); }, 0x04, false},
        {"threshold", [](ILayer& l) { l.SetClickableThreshold(128); }, 0x00, false},
        {"draggable", [](ILayer& l) { l.SetDraggable(true); }, 0x00, false},
        {"drag area", [](ILayer& l) { l.SetDragArea(FloatRect(0, 0, 500, 1)); }, 0x00, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CLayer layer(nullptr);
        Settle(layer);
        // The first call changes a default value and should raise exactly the listed bits.
        c.set(layer);
        EXPECT_EQ(layer.GetChangeFlags(), c.bits);
        Settle(layer);
        layer.AddChangeFlags(0);
        c.set(layer);
        // The colour-key bit is masked out because Settle leaves it pending. Only the cases marked
        // repeatCounts may raise their bits for an unchanged value.
        EXPECT_EQ(layer.GetChangeFlags() & ~kChangeColorKey, c.repeatCounts ? c.bits : 0u);
    }
}

TEST(CLayer, ClipSizeReplacesTheSurfaceSizePerAxis) {
    CLayer layer(nullptr);
    layer.SetSurface(Surface(200, 100, kFormatAlpha));
    // A zero clip width falls back to the surface width of 200, while the clip height of 10
    // replaces the surface height.
    layer.SetClipRect(FloatRect(5, 5, 0, 10));  // no width: the surface width
    EXPECT_EQ(layer.GetWidth(), 200.0f);
    EXPECT_EQ(layer.GetHeight(), 10.0f);
    layer.SetClipRect(FloatRect(5, 5, 30, 10));
    EXPECT_EQ(layer.GetWidth(), 30.0f);
    // 5 + 30 - 1 = 34.
    EXPECT_EQ(layer.GetClipRect().GetRight(), 34.0f);
}

TEST(CLayer, HandlersExistForTheSixEventKindsOnly) {
    CLayer layer(nullptr);
    int calls = 0;
    // Only kinds 0 to 5 have slots. Setting or enabling kind -1 or kind 6 stores nothing.
    for (int kind : {-1, 6}) {
        layer.SetHandler(kind, [&] { ++calls; });
        layer.SetHandlerEnabled(kind, true);
        EXPECT_FALSE(layer.GetHandler(kind));
        EXPECT_FALSE(layer.IsHandlerEnabled(kind));
    }
    // Drag-out starts enabled without any call.
    EXPECT_TRUE(layer.IsHandlerEnabled(ILayer::kEventDragOut));
    layer.SetRolloutHandler([&] { ++calls; });
    layer.GetHandler(ILayer::kEventRollout)();
    layer.SetHandlerEnabled(ILayer::kEventRollout, false);
    EXPECT_FALSE(layer.IsHandlerEnabled(ILayer::kEventRollout));
    // Disabling the rollout handler does not call it, so the count stays at the one direct call.
    EXPECT_EQ(calls, 1);
}

TEST(CLayer, DeepCloneSharesSurfacesAndHandlers) {
    auto renderer = std::make_shared<CRecordingRenderer>();
    CLayer layer(renderer);
    layer.SetSurface(Surface(16, 16, kFormatAlpha));
    layer.SetMask(Surface(16, 16, kFormat8Bit));
    layer.SetShaderTextures({Surface(4, 4, kFormatAlpha)});
    layer.SetNegative(true);
    layer.SetX(12);
    int clicks = 0;
    layer.SetHandler(ILayer::kEventClick, [&] { ++clicks; });
    // The renderer's use count is taken before cloning, so each clone's hold on the renderer shows
    // up as one more holder.
    const long holders = renderer.use_count();

    const std::shared_ptr<IDisplayObject> deep = layer.Clone(true);
    auto clone = std::dynamic_pointer_cast<CLayer>(deep);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(renderer.use_count(), holders + 1);  // bound to the same renderer
    EXPECT_EQ(clone->GetSurface(), layer.GetSurface());
    EXPECT_EQ(clone->GetMask(), layer.GetMask());
    // A deep clone shares the surface, mask and texture objects rather than copying them.
    EXPECT_EQ(clone->GetShaderTextures(), layer.GetShaderTextures());
    EXPECT_TRUE(clone->GetNegative());
    EXPECT_EQ(clone->GetX(), 12.0f);
    // The handler is copied, so the clone's click runs the same lambda and increments the same
    // counter.
    clone->GetHandler(ILayer::kEventClick)();
    EXPECT_EQ(clicks, 1);

    auto shallow = std::dynamic_pointer_cast<CLayer>(std::shared_ptr<IDisplayObject>(layer.Clone(false)));
    // A shallow clone gets no surface but is still bound to the renderer.
    EXPECT_EQ(shallow->GetSurface(), nullptr);
    EXPECT_EQ(renderer.use_count(), holders + 2);
}

}  // namespace
}  // namespace velmora
