// "lyprop" and "lydrag": what they change on layers, the root and message
// layers, and the one merged "lyprop" that the record keeps.
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layer_tag_fixture.h"
#include "text/text_layer.h"

namespace velmora::test {
namespace {

TEST_F(LayerTagTest, LypropChangesTheBackPageAndMergesIntoOneRecord) {
    ASSERT_EQ(Run("lyc", {{"id", "bg"}, {"file", "red.png"}}), "");
    // Flipping makes the page that lyc drew the current one, so the lyprop below writes to a
    // separate back page: Page reads left 10 while Node still reads 0.
    Stage().GetRootLayer()->Flip();
    // Alpha is read on a 0 to 255 scale, so 51 becomes 51 / 255 = 0.2 on the back page and in the
    // node's property alpha.
    EXPECT_EQ(Run("lyprop", {{"id", "bg"}, {"left", "10"}, {"alpha", "51"}}), "");
    EXPECT_FLOAT_EQ(Node("bg")->GetX(), 0.0f);  // the current page until the next flip
    EXPECT_FLOAT_EQ(Page("bg")->GetX(), 10.0f);
    EXPECT_FLOAT_EQ(Page("bg")->GetAlpha(), 0.2f);
    EXPECT_FLOAT_EQ(Node("bg")->GetPropertyAlpha(), 0.2f);
    // This second lyprop merges into the entry already recorded. Left 12 replaces 10, top 5 is
    // added and alpha 51 is kept, and the attributes are written in name order.
    EXPECT_EQ(Run("lyprop", {{"id", "bg"}, {"top", "5"}, {"left", "12"}}), "");
    EXPECT_EQ(Recorded("bg"), "[lyc file=\"red.png\" id=\"bg\"][lyprop alpha=\"51\" id=\"bg\" left=\"12\" top=\"5\"]");

    // Because the run is a replay, the record keeps left 12, which the fresh engine below restores
    // instead of 99.
    EXPECT_EQ(Run("lyprop", {{"id", "bg"}, {"left", "99"}}, true), "");  // replayed: applied, not recorded
    EXPECT_FLOAT_EQ(Page("bg")->GetX(), 99.0f);
    EXPECT_EQ(Recorded("bg"), "[lyc file=\"red.png\" id=\"bg\"][lyprop alpha=\"51\" id=\"bg\" left=\"12\" top=\"5\"]");

    ReplayIntoNewEngine();
    EXPECT_FLOAT_EQ(Page("bg")->GetX(), 12.0f);
    EXPECT_FLOAT_EQ(Page("bg")->GetY(), 5.0f);
}

TEST_F(LayerTagTest, LypropReachesTheRootAndMessageLayersOnlyWhereNoLayerHasTheName) {
    // No layer is named "!", so the tag reaches the root layer's back page and is recorded under
    // "!" itself.
    EXPECT_EQ(Run("lyprop", {{"id", "!"}, {"top", "7"}}), "");
    EXPECT_FLOAT_EQ(Stage().GetRootLayer()->PrepareBackPage()->GetY(), 7.0f);
    EXPECT_EQ(Recorded("!"), "[lyprop id=\"!\" top=\"7\"]");

    // A "~" prefix then names this message layer set, whose text layer takes the change directly.
    Stage().CreateTextLayerSet("msg", 0);
    const auto text = Stage().GetTextLayerSets()["msg"].textLayer;
    EXPECT_EQ(Run("lyprop", {{"id", "~msg"}, {"left", "30"}, {"draggable", "1"}}), "");
    EXPECT_FLOAT_EQ(text->GetX(), 30.0f);  // at once: no back page
    EXPECT_FALSE(text->GetDraggable());    // only the display properties
    // Although draggable is not applied to the text layer, the recorded tag keeps every attribute
    // it was given.
    EXPECT_EQ(Recorded("~msg"), "[lyprop draggable=\"1\" id=\"~msg\" left=\"30\"]");

    // A layer of that name comes first.
    ASSERT_EQ(Run("lyc", {{"id", "~msg"}, {"file", "blue.png"}}), "");
    EXPECT_EQ(Run("lyprop", {{"id", "~msg"}, {"left", "40"}}), "");
    EXPECT_FLOAT_EQ(Page("~msg")->GetX(), 40.0f);
    EXPECT_FLOAT_EQ(text->GetX(), 30.0f);

    // Each id fails with kNotFound and leaves no record entry: an unknown plain name, a "~" name
    // with no message layer, the empty id, and "!!", which is not the bare root name.
    for (const char* id : {"nothing", "~nothing", "", "!!"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Has(Run("lyprop", {{"id", id}, {"left", "1"}}), kNotFound));
        EXPECT_EQ(Recorded(id), "-");
    }
}

TEST_F(LayerTagTest, LypropSetsPointerAndDragSettingsOnTheNode) {
    ASSERT_EQ(Run("lyc", {{"id", "knob"}, {"file", "red.png"}}), "");
    const auto node = Node("knob");
    // The threshold is stored on the node as the integer given.
    EXPECT_EQ(Run("lyprop", {{"id", "knob"}, {"draggable", "1"}, {"clickablethreshold", "128"}}), "");
    EXPECT_TRUE(node->GetDraggable());
    EXPECT_EQ(node->GetClickableThreshold(), 128);
    EXPECT_EQ(Run("lyprop", {{"id", "knob"}, {"draggable", "0"}}), "");
    EXPECT_FALSE(node->GetDraggable());

    // An area reads as left,top,right,bottom with inclusive corners, so "10,20,109,59" gives width
    // 109 - 10 + 1 = 100 and height 59 - 20 + 1 = 40. Lists of three or five fields are ignored,
    // and "1\\,5,2,3,4" gives 3 - 1 + 1 = 3 by 4 - 2 + 1 = 3.
    const struct {
        const char* area;
        float left, top, width, height;  // unchanged from the case before when the area is ignored
    } kCases[] = {
        {"10,20,109,59", 10, 20, 100, 40},
        {"1,2,3", 10, 20, 100, 40},
        {"1,2,3,4,5", 10, 20, 100, 40},
        {"0,0,9,9", 0, 0, 10, 10},
        {"1\\,5,2,3,4", 1, 2, 3, 3},  // "1,5" is one field, read as 1
    };
    // The cases run in order on one node, because an ignored area is checked against the values
    // left by the case before it.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.area);
        EXPECT_EQ(Run("lyprop", {{"id", "knob"}, {"dragarea", c.area}}), "");
        EXPECT_FLOAT_EQ(node->GetDragArea().GetLeft(), c.left);
        EXPECT_FLOAT_EQ(node->GetDragArea().GetTop(), c.top);
        EXPECT_FLOAT_EQ(node->GetDragArea().GetWidth(), c.width);
        EXPECT_FLOAT_EQ(node->GetDragArea().GetHeight(), c.height);
    }
    // lydrag succeeds quietly on an existing layer and reports kNotFound on an unknown id, and it
    // adds nothing to the knob's record.
    EXPECT_EQ(Run("lydrag", {{"id", "knob"}}), "");
    EXPECT_TRUE(Has(Run("lydrag", {{"id", "nothing"}}), kNotFound));
    EXPECT_EQ(Recorded("knob").find("lydrag"), std::string::npos);
}

TEST_F(LayerTagTest, ShaderTexturesAreThePicturesOfTheNamedLayers) {
    ASSERT_EQ(Run("lyc", {{"id", "bg"}, {"file", "red.png"}}), "");
    ASSERT_EQ(Run("lyc", {{"id", "tex"}, {"file", "blue.png"}}), "");
    Engine().SetDebugSkipTarget(5);
    ASSERT_EQ(Run("lyc", {{"id", "empty"}, {"file", "blue.png"}}), "");  // a layer without a picture
    Engine().SetDebugSkipTarget(0);
    // The list names the attributes a, b and c: a points at the layer with no picture, b at tex,
    // and c is absent, so only tex's surface becomes a texture.
    EXPECT_EQ(Run("lyprop", {{"id", "bg"}, {"shadertexture", "a,b,c"}, {"a", "empty"}, {"b", "tex"}}), "");
    ASSERT_EQ(Node("bg")->GetShaderTextures().size(), 1u);
    EXPECT_EQ(Node("bg")->GetShaderTextures()[0], Node("tex")->GetSurface());
    EXPECT_EQ(Run("lyprop", {{"id", "bg"}, {"shadertexture", ""}}), "");  // an empty list clears
    EXPECT_TRUE(Node("bg")->GetShaderTextures().empty());
}

TEST_F(LayerTagTest, AnIntermediateMaskKeepsOneUseOfItsPicture) {
    ASSERT_EQ(Run("lyc", {{"id", "g.a"}, {"file", "red.png"}}), "");
    CSurfaceManager& surfaces = *Stage().GetSurfaceManager();
    // Group "g" exists because lyc made "g.a". The mask picture comes through the surface manager,
    // which counts one use while the node holds it.
    EXPECT_EQ(Run("lyprop", {{"id", "g"}, {"intermediate_render_mask", "mask.png"}}), "");
    const auto mask = Node("g")->GetMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(surfaces.GetUseCount(mask.get()), 1);
    EXPECT_EQ(Run("lyprop", {{"id", "g"}, {"intermediate_render_mask", "grey8.png"}}), "");
    EXPECT_EQ(surfaces.GetUseCount(mask.get()), 0);  // replaced: given back
    // A missing file clears the mask without logging anything, and the earlier grey8.png mask is
    // then no longer among the live surfaces.
    EXPECT_EQ(Run("lyprop", {{"id", "g"}, {"intermediate_render_mask", "none.png"}}), "");
    EXPECT_EQ(Node("g")->GetMask(), nullptr);
    EXPECT_EQ(surfaces.GetLiveSurfaces().count("grey8.png"), 0u);
}

// The composed image's format shows in the surface that the next draw makes.
TEST_F(LayerTagTest, IntermediateRenderSwitchesTheGroupImageAndChoosesItsFormat) {
    ASSERT_EQ(Run("lyc", {{"id", "g.a"}, {"file", "red.png"}}), "");
    Stage().GetRootLayer()->Flip();
    struct Case {
        const char* value;
        int format;  // of the drawn image; -1: no image
    };
    // "2" and "yes" give an opaque image, "1" and the empty value give an alpha image, and "0"
    // gives none; each case starts from the state that the previous one left on the same group.
    const Case cases[] = {{"2", kFormatOpaque}, {"yes", kFormatOpaque}, {"1", kFormatAlpha}, {"0", -1},
                          {"", kFormatAlpha}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string log = Run("lyprop", {{"id", "g"}, {"intermediate_render", c.value}});
        EXPECT_EQ(log.empty(), c.value != std::string("yes")) << log;  // a word is named, and read as on
        // Rendering once with an identity matrix and full opacity makes the group image whose
        // format is checked.
        Node("g")->Render(CMatrix2D(), 1.0f);
        const auto image = Node("g")->GetSurface();
        EXPECT_EQ(image ? image->GetFormat() : -1, c.format);
    }
}

}  // namespace
}  // namespace velmora::test
