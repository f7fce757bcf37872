/*
 * Exercises the change bits and local-transform geometry of CDisplayObject through CProbe, which
 * has a fixed extent and logs the bits each update and draw pass receives. RunFrame follows the
 * stage's order of update, clear, render, clear, and the tests show that clearing removes only
 * bits a pass has already taken into account, so a pending bit survives until the matching pass
 * runs. Setters are checked for raising bits only on a real change, and rotation for being kept
 * within one turn. Collapsed, hidden and transparent objects are checked for skipping their
 * passes, and parent matrix changes for reaching the pass without entering the stored bits.
 * Bounds, quads and cloning round it out.
 */
#include "display/display_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace velmora {
namespace {

// A default-constructed matrix, used as the identity parent throughout.
const CMatrix2D kIdentity;

// An object with an extent that records the bits its passes receive.
class CProbe : public CDisplayObject {
public:
    float GetWidth() override { return m_width; }
    float GetHeight() override { return m_height; }
    // The bits logged here are those the pass saw, which can differ from GetChangeFlags when the
    // parent matrix changed.
    void OnUpdate(const CMatrix2D&, float, uint32_t bits) override { m_updates.push_back(bits); }
    void Draw(const CMatrix2D&, float alpha, uint32_t bits) override { m_draws.push_back(bits); }

    // A 100 x 50 extent gives inclusive bounds ending at 99 and 49.
    float m_width = 100.0f, m_height = 50.0f;
    std::vector<uint32_t> m_updates, m_draws;
};

// One frame as the stage runs it.
void RunFrame(IDisplayObject& object, const CMatrix2D& parent = kIdentity, float alpha = 1.0f) {
    object.Update(parent, alpha);
    // Each clear follows its own pass, so the update can drop only the bits it consumes.
    object.ClearChangeFlags();
    object.Render(parent, alpha);
    object.ClearChangeFlags();
}

TEST(CDisplayObject, ChangeBitsStayUntilAPassTakesThemIntoAccount) {
    CProbe object;
    EXPECT_EQ(object.GetChangeFlags(), kChangeTransform | kChangeContent);
    object.Update(kIdentity, 1.0f);
    object.ClearChangeFlags();
    // The update consumes the transform bit only; content waits for a draw.
    EXPECT_EQ(object.GetChangeFlags(), kChangeContent);  // not drawn yet
    object.Render(kIdentity, 1.0f);
    object.ClearChangeFlags();
    EXPECT_EQ(object.GetChangeFlags(), 0u);

    // An opacity change waits for the next draw pass.
    object.SetAlpha(0.5f);
    // An update leaves the opacity bit alone; only the render below consumes it.
    object.Update(kIdentity, 1.0f);
    object.ClearChangeFlags();
    EXPECT_EQ(object.GetChangeFlags(), kChangeAlpha);
    object.Render(kIdentity, 1.0f);
    object.ClearChangeFlags();
    EXPECT_EQ(object.GetChangeFlags(), 0u);
}

TEST(CDisplayObject, TransparentContentChangesDoNotCount) {
    CProbe object;
    RunFrame(object);
    object.SetAlpha(0.0f);
    object.AddChangeFlags(kChangeContent);
    EXPECT_EQ(object.GetChangeFlags(), kChangeAlpha | kChangeContent);
    RunFrame(object);  // alpha 0: not drawn, so 0x04 stays pending
    EXPECT_EQ(object.GetChangeFlags(), 0u);
    EXPECT_EQ(object.m_draws.size(), 1u);
    // Restoring opacity reports the content change held back while the object was transparent,
    // alongside the alpha bit.
    object.SetAlpha(1.0f);
    EXPECT_EQ(object.GetChangeFlags(), kChangeAlpha | kChangeContent);
}

TEST(CDisplayObject, SettersRaiseTheirBitsOnlyOnAChange) {
    // A NaN never compares equal, so setting it twice raises the bit both times.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(IDisplayObject&)> set;
        uint32_t bits;
    } kCases[] = {
        {"x", [](IDisplayObject& o) { o.SetX(3); }, 0x01},
        {"y", [](IDisplayObject& o) { o.SetY(3); }, 0x01},
        {"anchor", [](IDisplayObject& o) { o.SetAnchorX(3); }, 0x01},
        {"alpha", [](IDisplayObject& o) { o.SetAlpha(0.5f); }, 0x02},
        {"scale", [](IDisplayObject& o) { o.SetScaleY(2); }, 0x05},
        {"rotate", [](IDisplayObject& o) { o.SetRotate(30); }, 0x05},
        {"reverse", [](IDisplayObject& o) { o.SetReverseX(true); }, 0x05},
        {"visible", [](IDisplayObject& o) { o.SetVisible(false); }, 0x08},
        {"x NaN", [nan](IDisplayObject& o) { o.SetX(nan); }, 0x01},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CProbe object;
        RunFrame(object);
        c.set(object);
        EXPECT_EQ(object.GetChangeFlags(), c.bits);
        RunFrame(object);
        c.set(object);  // the same value again; a NaN never equals itself
        // Non-NaN values set again must raise nothing.
        EXPECT_EQ(object.GetChangeFlags(), std::isnan(object.GetX()) ? c.bits : 0u);
    }
}

TEST(CDisplayObject, RotationIsKeptWithinOneTurn) {
    // The sign is kept, so -370 becomes -10; 360 reduces to 0, equal to the starting rotation.
    const struct { float in, stored; } kCases[] = {{370, 10}, {-370, -10}, {720.5f, 0.5f}, {-45, -45}, {360, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        CProbe object;
        RunFrame(object);
        object.SetRotate(c.in);
        EXPECT_FLOAT_EQ(object.GetRotate(), c.stored);
        // A stored 0 matches the old value, so no bits are raised.
        EXPECT_EQ(object.GetChangeFlags(), c.stored == 0 ? 0u : 0x05u);
    }
}

TEST(CDisplayObject, CollapsedObjectIsSkippedEntirely) {
    // Zero and negative scales both count as collapsed.
    for (float scale : {0.0f, -1.0f}) {
        CProbe object;
        object.SetScaleX(scale);
        RunFrame(object);
        EXPECT_TRUE(object.m_updates.empty());
        EXPECT_TRUE(object.m_draws.empty());
        EXPECT_EQ(object.GetChangeFlags(), 0x05u);  // nothing consumed
    }
}

TEST(CDisplayObject, ParentChangesReachThePassOnly) {
    CProbe object;
    RunFrame(object);
    object.m_updates.clear();

    // A moved parent reports the transform bit; adding a scale also reports content (0x05); the
    // same parent again reports nothing.
    CMatrix2D moved;
    moved.Translate(5, 0);
    object.Update(moved, 1.0f);
    CMatrix2D scaled = moved;
    scaled.Scale(2, 2);
    object.Update(scaled, 1.0f);
    object.Update(scaled, 1.0f);
    EXPECT_EQ(object.m_updates, (std::vector<uint32_t>{0x01, 0x05, 0x00}));
    EXPECT_EQ(object.GetChangeFlags(), 0u);  // the stored bits never saw them
}

TEST(CDisplayObject, NearlyTransparentPassDrawsNothing) {
    CProbe object;
    object.Update(kIdentity, 1.0f);
    object.ClearChangeFlags();
    object.SetAlpha(0.5f);
    // Hiding then showing again still leaves the visibility bit raised.
    object.SetVisible(false);
    object.SetVisible(true);
    // Multiplied by the object's 0.5, this parent alpha is close enough to zero that nothing is
    // drawn.
    object.Render(kIdentity, 1e-8f);
    object.ClearChangeFlags();
    EXPECT_TRUE(object.m_draws.empty());
    EXPECT_EQ(object.GetChangeFlags(), kChangeContent);  // 0x08 and the opacity were consumed
}

TEST(CDisplayObject, HiddenObjectConsumesVisibilityOnly) {
    CProbe object;
    object.SetVisible(false);
    // Both passes are skipped while hidden, yet the initial transform bit is not reported again on
    // showing.
    RunFrame(object);
    EXPECT_TRUE(object.m_updates.empty());
    EXPECT_TRUE(object.m_draws.empty());
    // Its content change waits, unreported, until it is shown again.
    EXPECT_EQ(object.GetChangeFlags(), 0u);
    object.SetVisible(true);
    EXPECT_EQ(object.GetChangeFlags(), kChangeVisibility | kChangeContent);
}

TEST(CDisplayObject, BoundsAndQuadFollowTheLocalTransform) {
    CProbe object;
    FloatRect bounds;
    // With false, the object's own transform is applied to the parent matrix.
    object.UnionTransformedBounds(bounds, kIdentity, false);
    EXPECT_EQ(bounds.GetLeft(), 0.0f);
    EXPECT_EQ(bounds.GetTop(), 0.0f);
    EXPECT_EQ(bounds.GetRight(), 99.0f);
    EXPECT_EQ(bounds.GetBottom(), 49.0f);

    // A quarter turn about the anchor (50, 25), then moved by (10, 0).
    object.SetX(10);
    object.SetAnchorX(50);
    object.SetAnchorY(25);
    object.SetRotate(90);
    std::vector<FloatPolygon> quads;
    object.AppendTransformedQuad(quads, kIdentity, false);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0][0].GetX(), 85.0f);  // (0, 0) -> (10 + 50 + 25, 25 - 50)
    EXPECT_FLOAT_EQ(quads[0][0].GetY(), -25.0f);
    // Index 2 is the corner at the inclusive right edge, untransformed because the local transform
    // is taken as already applied.
    object.AppendTransformedQuad(quads, kIdentity, true);  // the matrix already holds the transform
    EXPECT_FLOAT_EQ(quads[1][2].GetX(), 99.0f);

    // A zero-height object adds no quad and leaves the bounds untouched, whatever the matrix.
    CProbe empty;
    empty.m_height = 0;
    empty.AppendTransformedQuad(quads, kIdentity, false);
    empty.UnionTransformedBounds(bounds, CMatrix2D(1, 0, 500, 0, 1, 500), false);
    EXPECT_EQ(quads.size(), 2u);
    EXPECT_EQ(bounds.GetRight(), 99.0f);
}

TEST(CDisplayObject, DeepCloneCopiesPropertiesAndBits) {
    CDisplayObject source;
    source.SetX(7);
    source.SetAlpha(0.25f);
    source.SetReverseY(true);
    const auto deep = source.Clone(true);
    EXPECT_EQ(deep->GetX(), 7.0f);
    EXPECT_EQ(deep->GetAlpha(), 0.25f);
    EXPECT_TRUE(deep->GetReverseY());
    EXPECT_EQ(deep->GetChangeFlags(), source.GetChangeFlags());
    // A shallow clone keeps none of the set properties and starts with the bits of a fresh object.
    const auto shallow = source.Clone(false);
    EXPECT_EQ(shallow->GetX(), 0.0f);
    EXPECT_EQ(shallow->GetChangeFlags(), 0x05u);
}

}  // namespace
}  // namespace velmora
