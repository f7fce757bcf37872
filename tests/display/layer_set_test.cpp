/*
 * Tests how CLayerSet orders, stores and draws its named children. The cases cover the name
 * comparison that orders the child map, the back state that only Flip makes visible, dotted paths,
 * single-layer back pages, change flags across the tree, refused loops, and changes a handler
 * makes during a pass. Each fixture test builds its tree from one CRecordingRenderer. Every layer
 * of that renderer appends to one shared log, and TakeLog returns that log and empties it, so the
 * tests can check the exact order of draws and updates.
 */
#include "display/layer_set.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "display/recording_renderer.h"

namespace velmora {
namespace {

// A default CMatrix2D equals the identity (1, 0, 0, 0, 1, 0), so the passes here add no transform.
const CMatrix2D kUnitMatrix;

// Returns the keys in the map's own iteration order, which is the CompareLayerNames order, so a
// test can compare it with a plain expected vector.
std::vector<std::string> Names(const CLayerSet::ChildMap& map) {
    std::vector<std::string> names;
    for (const auto& entry : map) names.push_back(entry.first);
    return names;
}

class LayerSetTest : public testing::Test {
protected:
    // What the root draws now, in order.
    PassLog Drawn() {
        // This first call throws away anything logged earlier, so the returned log holds only this
        // render.
        m_renderer->TakeLog();
        m_root->Render(kUnitMatrix, 1.0f);
        return m_renderer->TakeLog();
    }

    // m_renderer is declared before m_root and is therefore initialised first. MakeContainer uses
    // shared_from_this, which works only once make_shared has put the renderer under a shared_ptr.
    std::shared_ptr<CRecordingRenderer> m_renderer = std::make_shared<CRecordingRenderer>();
    std::shared_ptr<CLayerSet> m_root = m_renderer->MakeContainer();
};

// A name is numeric when it is one or more digits with an optional leading minus sign. A lone "-"
// counts, while an empty name, a trailing sign and a plus sign do not.
TEST(CompareLayerNames, NumericNamesByValueOthersByBytes) {
    EXPECT_TRUE(IsNumericName("-"));
    EXPECT_TRUE(IsNumericName("007"));
    EXPECT_FALSE(IsNumericName(""));
    EXPECT_FALSE(IsNumericName("1-"));
    EXPECT_FALSE(IsNumericName("+1"));

    CLayerSet::ChildMap map;
    // operator[] inserts each name with a default value, so only the comparator decides the order:
    // numbers by value come first, then other names by bytes, which puts "B" before "a".
    for (const char* name : {"10", "9", "a", "-1", "B", "07"}) map[name];
    EXPECT_EQ(Names(map), (std::vector<std::string>{"-1", "07", "9", "10", "B", "a"}));
    EXPECT_EQ(map.count("7"), 1u);  // "007" and "7" are one key
    // "0009" has the value 9, so it finds the entry stored as "9".
    EXPECT_EQ(map.count("0009"), 1u);
    // "-" has the value 0, like "0", so neither is less and they count as one key.
    EXPECT_FALSE(CompareLayerNames("-", "0") || CompareLayerNames("0", "-"));
    // Values beyond 32 bits saturate as the C runtime's atoi does.
    EXPECT_FALSE(CompareLayerNames("99999999999", "2147483647"));
    // The left value clamps to -2147483648, which is one below the right value.
    EXPECT_TRUE(CompareLayerNames("-99999999999", "-2147483647"));
}

// A std::map needs a strict weak ordering over every mix of names.
TEST(CompareLayerNames, IsAStrictWeakOrderingForMixedNames) {
    // The list mixes numbers, leading zeros, negative zero, a lone sign, the empty name, names
    // that sort before digits by bytes, and values beyond 32 bits.
    const std::vector<std::string> names = {"2", "10", "1a", "-1", "007", "7", "a", "", "-", "0", "-0",
                                            " x", "!", "99999999999", "2147483647", "Z", "1"};
    auto less = CompareLayerNames;
    auto equivalent = [&](const std::string& a, const std::string& b) { return !less(a, b) && !less(b, a); };
    // Every pair is checked for irreflexivity and asymmetry. Every triple (17 cubed, or 4913) is
    // checked for transitivity of both "less" and "equivalent".
    for (const auto& a : names) {
        EXPECT_FALSE(less(a, a)) << a;
        for (const auto& b : names) {
            if (less(a, b)) {
                EXPECT_FALSE(less(b, a)) << a << " " << b;
            }
            for (const auto& c : names) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a << " " << b << " " << c;
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c)) << a << " " << b << " " << c;
                }
            }
        }
    }
}

TEST_F(LayerSetTest, ChildrenDrawInNameOrderAndUpdateTopmostFirst) {
    // SetChild only fills the back state, so Flip is needed before anything draws.
    for (const char* name : {"10", "9", "a", "-1"}) m_root->SetChild(name, m_renderer->MakeImage(name));
    m_root->Flip();
    EXPECT_EQ(Drawn(), (PassLog{"-1", "9", "10", "a"}));
    m_root->Update(kUnitMatrix, 1.0f);
    // The update pass walks the children in reverse name order, so the layer drawn last, on top,
    // is updated first.
    EXPECT_EQ(m_renderer->TakeLog(), (PassLog{"update a", "update 10", "update 9", "update -1"}));
    m_root->SetChild("007", m_renderer->MakeImage("seven"));
    // "7" and "007" have the same value, so this call replaces the child set just before. The new
    // child draws between "-1" and "9".
    m_root->SetChild("7", m_renderer->MakeImage("other seven"));  // replaces it
    m_root->Flip();
    EXPECT_EQ(Drawn(), (PassLog{"-1", "other seven", "9", "10", "a"}));
}

TEST_F(LayerSetTest, BackStateStaysInvisibleUntilFlip) {
    auto x = m_renderer->MakeImage("x");
    m_root->SetChild("x", x);
    // FindLayer reads the back state, so it finds a child that GetChildren does not yet show.
    EXPECT_EQ(m_root->FindLayer("x"), x);  // found at once
    EXPECT_TRUE(m_root->GetChildren().empty());
    EXPECT_EQ(Names(m_root->GetBackChildren()), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(Drawn().empty());
    m_renderer->TakeLog();
    // RenderBackPage draws the back state, which is why "x" appears here but not in Drawn.
    m_root->RenderBackPage(kUnitMatrix, 1.0f);
    EXPECT_EQ(m_renderer->TakeLog(), (PassLog{"x"}));

    m_root->Flip();
    EXPECT_EQ(Drawn(), (PassLog{"x"}));
    m_root->SetChild("x", nullptr);
    EXPECT_EQ(Drawn(), (PassLog{"x"}));  // removal waits for the flip too
    // The removal has already taken effect in the back state.
    EXPECT_EQ(m_root->FindLayer("x"), nullptr);
    m_root->Flip();
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(LayerSetTest, DottedPaths) {
    auto image = m_renderer->MakeImage("face");
    // Each missing segment before the last becomes a new container.
    m_root->SetChild("bg.chara.face", image);  // makes the containers on the way
    auto bg = m_root->FindLayer("bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetKind(), CLayerSet::kContainer);
    EXPECT_EQ(m_root->FindLayer("bg.chara.face"), image);
    EXPECT_EQ(m_root->FindLayer("bg.nothing"), nullptr);
    EXPECT_EQ(m_root->FindLayer("nothing.face"), nullptr);
    // A path that continues below a single layer finds nothing.
    EXPECT_EQ(m_root->FindLayer("bg.chara.face.deeper"), nullptr);  // face is a single layer

    // SetChild ignores a path that passes through a single layer, so nothing is stored.
    m_root->SetChild("bg.chara.face.deeper", m_renderer->MakeImage("deeper"));
    EXPECT_EQ(m_root->FindLayer("bg.chara.face.deeper"), nullptr);
    m_root->SetChild("none.x", nullptr);  // removing below a missing container changes nothing
    EXPECT_EQ(m_root->FindLayer("none"), nullptr);

    m_root->Flip();
    EXPECT_EQ(Drawn(), (PassLog{"face"}));
    m_root->SetChild("bg.chara.face", nullptr);
    m_root->Flip();
    EXPECT_TRUE(Drawn().empty());
    // Removing the last child of a container does not remove the container itself.
    EXPECT_NE(m_root->FindLayer("bg.chara"), nullptr);  // emptied containers stay
}

TEST_F(LayerSetTest, BackPageIsPreparedOnceAndSettersReachBothPages) {
    auto image = m_renderer->MakeImage("image");
    auto current = image->GetBackPage();  // no separate back page yet: the current one
    auto back = image->PrepareBackPage();
    EXPECT_NE(back, current);
    // A second call returns the page the first call made.
    EXPECT_EQ(image->PrepareBackPage(), back);
    back->SetAlpha(0.5f);  // script changes go to the back page
    image->SetX(40);       // setters go to both
    EXPECT_EQ(image->GetAlpha(), 1.0f);
    EXPECT_EQ(image->GetX(), 40.0f);
    EXPECT_EQ(back->GetX(), 40.0f);
    // The back page is a clone of the current page and points at the same surface.
    EXPECT_EQ(back->GetSurface(), current->GetSurface());  // the clone shares the surface

    image->Flip();
    // The flip makes the back page current, so its alpha of 0.5 is now visible.
    EXPECT_EQ(image->GetAlpha(), 0.5f);
    EXPECT_EQ(image->GetBackPage(), back);  // in step again
}

TEST_F(LayerSetTest, FlipWithoutChangesKeepsEverything) {
    m_root->SetChild("a", m_renderer->MakeImage("a"));
    m_root->Flip();
    const auto page = m_root->GetBackPage();
    // The address of the children map is kept so the test can check that a flip without changes
    // keeps the same map.
    const auto* children = &m_root->GetChildren();
    m_root->Flip();
    EXPECT_EQ(m_root->GetBackPage(), page);
    EXPECT_EQ(&m_root->GetChildren(), children);
    EXPECT_EQ(Drawn(), (PassLog{"a"}));
}

TEST_F(LayerSetTest, HasChangesLooksAtTheChildren) {
    auto a = m_renderer->MakeImage("a");
    m_root->SetChild("group.a", a);
    // The argument picks the state to inspect. Before the flip, only the back state holds the new
    // group.
    EXPECT_TRUE(m_root->HasChanges(true));
    EXPECT_FALSE(m_root->HasChanges(false));
    m_root->Flip();
    EXPECT_TRUE(m_root->HasChanges(false));
    m_root->Update(kUnitMatrix, 1.0f);
    // The flags are cleared after each pass, as in a frame. Otherwise the bits raised by the flip
    // would still make HasChanges(false) true.
    m_root->ClearChangeFlags();
    m_root->Render(kUnitMatrix, 1.0f);
    m_root->ClearChangeFlags();  // reaches the whole tree
    EXPECT_FALSE(m_root->HasChanges(false));
    a->PrepareBackPage()->SetAlpha(0.5f);
    // A child's back-page change shows up in the back state of the root, while the current state
    // stays unchanged.
    EXPECT_TRUE(m_root->HasChanges(true));
    EXPECT_FALSE(m_root->HasChanges(false));
    EXPECT_FALSE(a->HasChanges(false));  // a single layer has no children
}

TEST_F(LayerSetTest, ContainerKeepsItsOwnMask) {
    auto mask = std::make_shared<CTestSurface>(10, 10, kFormat8Bit);
    m_root->SetMask(mask);
    EXPECT_EQ(m_root->GetMask(), mask);
    // Setting a mask on a container raises the content bit.
    EXPECT_EQ(m_root->GetChangeFlags() & kChangeContent, kChangeContent);

    auto image = m_renderer->MakeImage("image");
    // The mask is 8-bit and has the same size as the 10 x 10 alpha surface that MakeImage gives,
    // so the layer's mask rules accept it.
    image->SetMask(mask);  // fits the 10 x 10 surface of its page
    EXPECT_EQ(image->GetMask(), mask);
}

// A tree that contains itself would never finish a pass and never be freed.
TEST_F(LayerSetTest, SetIsNeverStoredInsideItsOwnTree) {
    auto group = m_renderer->MakeContainer();
    m_root->SetChild("group", group);
    m_root->SetChild("group.inner.x", m_renderer->MakeImage("x"));
    auto inner = m_root->FindLayer("group.inner");

    // Each call below would put a set inside its own subtree, either directly, through a new path,
    // or through a descendant. All of them are refused.
    m_root->SetChild("self", m_root);
    m_root->SetChild("new.loop", m_root);
    group->SetChild("up", m_root);
    inner->SetChild("up", group);
    m_root->SetChild("group.inner.up", group);
    EXPECT_EQ(m_root->FindLayer("self"), nullptr);
    EXPECT_EQ(m_root->FindLayer("new"), nullptr);  // nothing was made on the way
    EXPECT_EQ(group->FindLayer("up"), nullptr);
    EXPECT_EQ(inner->FindLayer("up"), nullptr);

    // The same set in two places is no loop.
    auto shared = m_renderer->MakeImage("shared");
    // "group" sorts before "one", and inside "group", "inner" sorts before "two". That gives the
    // draw order checked below.
    m_root->SetChild("one", shared);
    m_root->SetChild("group.two", shared);
    m_root->Flip();
    EXPECT_EQ(Drawn(), (PassLog{"x", "shared", "shared"}));  // group.inner.x, group.two, one
}

// Pointer handlers run inside the update pass and may change the tree.
TEST_F(LayerSetTest, HandlersMayFlipOrRemoveChildrenDuringThePass) {
    auto handlerLayer = m_renderer->MakeLayer("handler");
    // Under the name "1" the handler sits on top of "0", so it is updated first and can change the
    // tree before "below" is reached.
    m_root->SetChild("1", std::make_shared<CLayerSet>(m_renderer, handlerLayer));
    m_root->SetChild("0", m_renderer->MakeImage("below"));
    m_root->Flip();
    m_renderer->TakeLog();
    handlerLayer->SetOnUpdate([&] {
        m_root->SetChild("0", nullptr);
        m_root->SetChild("1", nullptr);
        m_root->PrepareBackPage()->SetX(5);
        m_root->Flip();  // frees the old page and children map while they run
    });
    m_root->Update(kUnitMatrix, 1.0f);
    // "below" is still updated after the handler removed it, so the pass runs over the children it
    // started with.
    EXPECT_EQ(m_renderer->TakeLog(), (PassLog{"update handler", "update below"}));
    EXPECT_TRUE(m_root->GetChildren().empty());
    // The X that was set on the prepared back page became current with the handler's flip.
    EXPECT_EQ(m_root->GetX(), 5.0f);
}

// The pages of a set refer back to it; a clone that shares or copies them may
// outlive the set (run under AddressSanitizer).
TEST_F(LayerSetTest, CloneOutlivesItsSource) {
    std::shared_ptr<CLayerSet> clone;
    std::shared_ptr<ILayer> page;
    {
        auto source = m_renderer->MakeContainer();
        source->SetChild("a", m_renderer->MakeImage("a"));
        source->Flip();
        source->PrepareBackPage()->SetX(3);
        clone = std::dynamic_pointer_cast<CLayerSet>(std::shared_ptr<IDisplayObject>(source->Clone(true)));
        page = std::dynamic_pointer_cast<ILayer>(std::shared_ptr<IDisplayObject>(source->GetBackPage()->Clone(true)));
        m_renderer->TakeLog();
        clone->Render(kUnitMatrix, 1.0f);
        EXPECT_EQ(m_renderer->TakeLog(), (PassLog{"a"}));  // shares the source's children
    }
    ASSERT_NE(clone, nullptr);
    clone->Update(kUnitMatrix, 1.0f);
    clone->Render(kUnitMatrix, 1.0f);
    clone->RenderBackPage(kUnitMatrix, 1.0f);
    FloatRect bounds;
    clone->UnionTransformedBounds(bounds, kUnitMatrix, false);
    page->Render(kUnitMatrix, 1.0f);
    // After the source is destroyed, the passes and bounds on the clone and the cloned page log
    // nothing, and they must not touch freed memory.
    EXPECT_TRUE(m_renderer->TakeLog().empty());
    // The clone copied the source's prepared back page together with its X of 3.
    EXPECT_EQ(clone->GetBackPage()->GetX(), 3.0f);
    clone->Flip();
    // A flip of the clone still gives it the child "a".
    EXPECT_EQ(Names(clone->GetChildren()), (std::vector<std::string>{"a"}));
}

TEST_F(LayerSetTest, ChildrenBoundsAndQuadsFollowTheState) {
    auto a = m_renderer->MakeImage("a");
    // The child's X is in the parent's space, so the parent's X of 10 is added to it.
    a->SetX(100);
    m_root->SetChild("a", a);
    m_root->SetX(10);
    FloatRect bounds;
    m_root->UnionTransformedBounds(bounds, kUnitMatrix, false);
    EXPECT_EQ(bounds.GetRight(), 0.0f);  // "a" is only in the back state
    m_root->UnionBackPageBounds(bounds, kUnitMatrix, false);
    // Right edges are inclusive: the last pixel is x + width - 1.
    EXPECT_EQ(bounds.GetRight(), 119.0f);  // 10 + 100 + 10 - 1
    std::vector<FloatPolygon> quads;
    m_root->AppendBackPageQuad(quads, kUnitMatrix, false);
    ASSERT_EQ(quads.size(), 1u);
    // The first corner lies at the parent's X plus the child's X, 10 + 100.
    EXPECT_EQ(quads[0][0].GetX(), 110.0f);
    m_root->Flip();
    m_root->AppendTransformedQuad(quads, kUnitMatrix, false);
    // Append adds to the vector without clearing it, so the back-page quad from before is still
    // there.
    EXPECT_EQ(quads.size(), 2u);
}

}  // namespace
}  // namespace velmora
