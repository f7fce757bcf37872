// Tag attributes in script units onto a layer, and the layer back into variables.
#include "graphics/layer_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "display/layer.h"
#include "display/recording_renderer.h"
#include "script/variables.h"

namespace velmora {
namespace {

using Attributes = CScriptBlock::Attributes;

// Every test starts from a layer whose surface is 64 x 48, which is where the width, height and
// surface sizes of 64 and 48 in the later tests come from.
std::shared_ptr<CLayer> MakeImageLayer() {
    auto layer = std::make_shared<CLayer>(nullptr);
    layer->SetSurface(std::make_shared<CTestSurface>(64, 48, kFormatAlpha));
    return layer;
}

// The text a variable holds, and "<absent>" without it.
std::string Info(CVariables& variables, const std::string& name) {
    // Find is checked first, so a variable that was never written shows as "<absent>" instead of
    // whatever GetString gives for a missing name.
    return variables.Find(name) ? variables.GetString(name) : "<absent>";
}

// For each row, one attribute is applied to a fresh layer, the property is read back through its
// getter, and then the script variable of the same name is checked.
TEST(LayerProperties, EachAttributeSetsItsPropertyAndReadsBackInScriptUnits) {
    using Read = std::function<double(ILayer&)>;
    // The named readers are shared by several rows; a property read by only one row gets its own
    // lambda in that row.
    const Read x = [](ILayer& l) { return l.GetX(); };
    const Read y = [](ILayer& l) { return l.GetY(); };
    const Read alpha = [](ILayer& l) { return l.GetAlpha(); };
    const Read scaleX = [](ILayer& l) { return l.GetScaleX(); };
    const Read rotate = [](ILayer& l) { return l.GetRotate(); };
    const Read reverseX = [](ILayer& l) { return l.GetReverseX(); };
    const Read mode = [](ILayer& l) { return l.GetLayerMode(); };
    const Read multiply = [](ILayer& l) { return l.GetColorMultiply(); };
    const Read visible = [](ILayer& l) { return l.GetVisible(); };
    const struct {
        const char* attribute;
        const char* value;
        const Read& read;
        // The layer's stored value, which is often not in script units: alpha 128 is held as
        // 128/255 and xscale 53 as 0.53.
        double state;
        const char* info;  // the variable of the same name afterwards
    } kCases[] = {
        {"left", "12.5", x, 12.5, "12"},
        {"left", "-3.7", x, -3.7f, "-3"},  // truncated toward zero
        {"left", " +7e1xyz", x, 70, "70"},  // atof: white space, sign, exponent, trailing text
        {"left", "0x10", x, 16, "16"},
        {"left", "abc", x, 0, "0"},
        {"left", "", x, 0, "0"},
        {"left", "--5", x, 0, "0"},
        {"top", "20", y, 20, "20"},
        {"alpha", "128", alpha, 128.0f / 255.0f, "128"},
        {"alpha", "0", alpha, 0, "0"},
        {"anchorx", "5.9", [](ILayer& l) { return l.GetAnchorX(); }, 5.9f, "5"},
        {"anchory", "-6", [](ILayer& l) { return l.GetAnchorY(); }, -6, "-6"},
        {"xscale", "53", scaleX, 0.53f, "52"},  // 0.53f * 100 is just below 53
        {"xscale", "250", scaleX, 2.5, "250"},
        {"yscale", "50", [](ILayer& l) { return l.GetScaleY(); }, 0.5, "50"},
        {"rotate", "45.5", rotate, 45.5, "45"},
        {"rotate", "370", rotate, 10, "10"},
        {"reversex", "", reverseX, 1, "1"},  // a flag is false only for "0"
        {"reversex", "false", reverseX, 1, "1"},
        {"reversex", "0", reverseX, 0, "0"},
        {"reversey", "1", [](ILayer& l) { return l.GetReverseY(); }, 1, "1"},
        {"layermode", "add", mode, kLayerAdd, "1"},
        {"layermode", "multiply", mode, kLayerMultiply, "2"},
        {"layermode", "screen", mode, kLayerScreen, "4"},
        {"layermode", "Add", mode, kLayerNormal, "0"},  // names are case-sensitive
        {"layermode", "colorkey", mode, kLayerNormal, "0"},
        {"negative", "1", [](ILayer& l) { return l.GetNegative(); }, 1, "1"},
        {"grayscale", "yes", [](ILayer& l) { return l.GetGrayscale(); }, 1, "1"},
        {"colormultiply", "ff0000", multiply, 0xFF0000, "16711680"},
        {"colormultiply", "0xff0000", multiply, 0xFF0000, "16711680"},
        {"colormultiply", "123456789", multiply, 0xFFFFFFFFu, "-1"},  // saturates as a 32-bit strtoul
        {"colormultiply", "", multiply, 0, "0"},
        {"visible", "", visible, 1, "1"},
        {"visible", "0", visible, 0, "0"},
    };
    // A new layer for each row keeps an attribute set in one row from showing up in the next.
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.attribute) + "=\"" + c.value + "\"");
        auto layer = MakeImageLayer();
        SetLayerPropertiesFromTag(layer, {{c.attribute, c.value}});
        // EXPECT_FLOAT_EQ allows a few ULPs of difference, so expectations rounded to float, such
        // as -3.7f, still match.
        EXPECT_FLOAT_EQ(c.read(*layer), c.state);
        CVariables variables;
        // Every variable is written under the "v." prefix, so the name checked is "v." plus the
        // attribute.
        GetLayerInfo(layer, variables, "v.");
        EXPECT_EQ(Info(variables, std::string("v.") + c.attribute), c.info);
    }
}

// One layer and one variable set are reused for all 256 values, so each write must replace the
// previous alpha completely.
TEST(LayerProperties, EveryAlphaReadsBackUnchanged) {
    auto layer = MakeImageLayer();
    CVariables variables;
    for (int alpha = 0; alpha <= 255; ++alpha) {
        SetLayerPropertiesFromTag(layer, {{"alpha", std::to_string(alpha)}});
        GetLayerInfo(layer, variables, "");
        // Each integer is stored as alpha/255 and converted back, so the round trip must land on
        // the same integer for every value from 0 to 255.
        EXPECT_EQ(variables.GetInt("alpha"), alpha);
    }
}

TEST(LayerProperties, ClipTakesExactlyFourFields) {
    // The expected right and bottom are inclusive, left + width - 1 and top + height - 1. For
    // example, 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
    const struct {
        const char* value;
        float left, top, width, height, right, bottom;
        const char* info;
    } kCases[] = {
        {"10,20,30,40", 10, 20, 30, 40, 39, 59, "10,20,30,40"},
        {"1.5,2,3.25,4", 1.5f, 2, 3.25f, 4, 3.75f, 5, "1.5,2,3.25,4"},
        {"0,0,100", 0, 0, 0, 0, 0, 0, "0,0,0,0"},           // three fields: unchanged
        {"10,20,30,40,", 0, 0, 0, 0, 0, 0, "0,0,0,0"},      // a trailing comma makes five
        {"", 0, 0, 0, 0, 0, 0, "0,0,0,0"},
        {"a,,b,", 0, 0, 0, 0, -1, -1, "0,0,0,0"},            // four fields that are all 0
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        auto layer = MakeImageLayer();
        // Only a value with exactly four comma-separated fields replaces the clip. The untouched
        // starting rect reads right and bottom as 0, while a rect set to 0 x 0 reads them as -1.
        SetLayerPropertiesFromTag(layer, {{"clip", c.value}});
        const FloatRect& clip = layer->GetClipRect();
        EXPECT_FLOAT_EQ(clip.GetLeft(), c.left);
        EXPECT_FLOAT_EQ(clip.GetTop(), c.top);
        EXPECT_FLOAT_EQ(clip.GetWidth(), c.width);
        EXPECT_FLOAT_EQ(clip.GetHeight(), c.height);
        EXPECT_FLOAT_EQ(clip.GetRight(), c.right);
        EXPECT_FLOAT_EQ(clip.GetBottom(), c.bottom);
        CVariables variables;
        GetLayerInfo(layer, variables, "");
        // The clip is read back as left,top,width,height and stored as a string variable, not as a
        // number.
        EXPECT_EQ(variables.GetString("clip"), c.info);
        ASSERT_NE(variables.Find("clip"), nullptr);
        EXPECT_TRUE(variables.Find("clip")->IsString());
    }
}

TEST(LayerProperties, ShaderAndItsConstantsRoundTrip) {
    auto layer = MakeImageLayer();
    // "missing" has no attribute of its own, so it adds no constant. Only c0 and c1 remain, in
    // list order, and each attribute's comma-separated text becomes that constant's floats.
    SetLayerPropertiesFromTag(layer, {{"shader", "sepia"},
                                      {"shaderconstant", "c0,missing,c1"},
                                      {"c0", "1,0,0,1"},
                                      {"c1", "0.1"}});
    EXPECT_EQ(layer->GetShader(), "sepia");
    const ILayer::ShaderConstants expected = {{"c0", {1, 0, 0, 1}}, {"c1", {0.1f}}};
    EXPECT_EQ(layer->GetShaderConstants(), expected);

    CVariables variables;
    GetLayerInfo(layer, variables, "i.");
    // Constants are written as a list: a .size count, then for each index a .name and a .data list
    // with its own .size.
    const struct { const char* name; const char* value; } kInfo[] = {
        {"i.shader", "sepia"},
        {"i.shaderconstant.size", "2"},
        {"i.shaderconstant.0.name", "c0"},
        {"i.shaderconstant.0.data.size", "4"},
        {"i.shaderconstant.0.data.0", "1"},
        {"i.shaderconstant.0.data.3", "1"},
        {"i.shaderconstant.1.name", "c1"},
        {"i.shaderconstant.1.data.size", "1"},
        {"i.shaderconstant.1.data.0", "0.100000001"},  // the float widened, "%.9g"
        {"i.shaderconstant.2.name", "<absent>"},
    };
    for (const auto& entry : kInfo) EXPECT_EQ(Info(variables, entry.name), entry.value) << entry.name;

    // An empty list names one constant, the empty name; without such an attribute the constants are cleared.
    SetLayerPropertiesFromTag(layer, {{"shaderconstant", ""}});
    EXPECT_TRUE(layer->GetShaderConstants().empty());
    // The empty name is looked up as an attribute keyed by the empty string, so {"", "2"} supplies
    // its single float.
    SetLayerPropertiesFromTag(layer, {{"shaderconstant", ""}, {"", "2"}});
    const ILayer::ShaderConstants unnamed = {{"", {2}}};
    EXPECT_EQ(layer->GetShaderConstants(), unnamed);
}

TEST(LayerProperties, FloatTextsKeepNanInfinityAndSign) {
    auto layer = MakeImageLayer();
    // Each text in the list is parsed and stored as a float, so the values read back below are
    // float results.
    SetLayerPropertiesFromTag(layer, {{"left", "nan"},
                                      {"shaderconstant", "c"},
                                      {"c", "nan,-inf,1e39,-0.5,1e-50,123456789,1e400,-1e-400,1e99999,1e-99999"}});
    CVariables variables;
    GetLayerInfo(layer, variables, "");
    EXPECT_EQ(variables.GetInt("left"), INT32_MIN);  // what the processor's conversion gives
    // Beyond a double's range, too: infinity or zero, keeping the sign.
    const char* kTexts[] = {"nan", "-inf", "inf", "-0.5", "0", "123456792", "inf", "-0", "inf", "0"};
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        EXPECT_EQ(variables.GetString("shaderconstant.0.data." + std::to_string(i)), kTexts[i]) << i;
    }
}

TEST(LayerProperties, AbsentAttributesLeaveTheLayerAlone) {
    auto layer = MakeImageLayer();
    layer->SetX(5);
    layer->SetAlpha(0.5f);
    layer->SetShaderConstants({{"k", {1}}});
    // The layer starts with a position, an alpha and a constant of its own, so any change the call
    // below makes would show in the checks.
    layer->ClearChangeFlags();
    // Attribute names match case-sensitively, so "Left" is ignored like "unknown". With no
    // shaderconstant attribute present, the existing constants are kept.
    SetLayerPropertiesFromTag(layer, {{"unknown", "1"}, {"Left", "9"}});
    EXPECT_EQ(layer->GetX(), 5);
    EXPECT_EQ(layer->GetAlpha(), 0.5f);
    EXPECT_EQ(layer->GetShaderConstants().size(), 1u);
}

TEST(LayerProperties, InfoWritesTheRestOfTheLayer) {
    auto layer = MakeImageLayer();
    layer->SetClickableThreshold(64);
    layer->SetDraggable(true);
    layer->SetDragArea(FloatRect(10, 20, 100, 50));  // right 109, bottom 69
    CVariables variables;
    GetLayerInfo(layer, variables, "p.");
    const struct { const char* name; const char* value; } kInfo[] = {
        {"p.width", "64"}, {"p.height", "48"}, {"p.surfacewidth", "64"}, {"p.surfaceheight", "48"},
        {"p.xscale", "100"}, {"p.yscale", "100"}, {"p.alpha", "255"}, {"p.visible", "1"},
        {"p.colormultiply", "16777215"}, {"p.shader", ""}, {"p.shaderconstant.size", "0"},
        {"p.clickablethreshold", "64"}, {"p.draggable", "1"}, {"p.dragarea", "10,20,109,69"},
    };
    for (const auto& entry : kInfo) EXPECT_EQ(Info(variables, entry.name), entry.value) << entry.name;
}

TEST(LayerProperties, SurfaceSizeIsWrittenOnlyForALayerWithASurface) {
    CVariables variables;
    // Because the layer has no surface, the preset 7 is not overwritten and surfaceheight is never
    // created, while width still reads 0.
    variables.SetInt("surfacewidth", 7);
    GetLayerInfo(std::make_shared<CLayer>(nullptr), variables, "");
    EXPECT_EQ(variables.GetInt("surfacewidth"), 7);
    EXPECT_EQ(variables.Find("surfaceheight"), nullptr);
    EXPECT_EQ(variables.GetInt("width"), 0);
}

}  // namespace
}  // namespace velmora
