// The translator between tag attributes in script units and layer setters,
// and its reverse into script variables.
#include "graphics/layer_properties.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "display/layer.h"
#include "graphics/surface.h"
#include "resources/globals.h"
#include "resources/float_to_int.h"
#include "resources/number_parsing.h"
#include "resources/string_helpers.h"
#include "script/variables.h"

namespace velmora {
namespace {

// Parsed by AtofC as a double and narrowed to float; the header's rule that unparsable numbers
// count as 0 comes from AtofC.
float ParseNumber(const std::string& text) { return static_cast<float>(AtofC(text)); }

// Only the exact text "0" is false, so "", "false" and "00" all turn the flag on.
bool ParseFlag(const std::string& text) { return text != "0"; }

// Splits at commas. The caller checks the field count, as "clip" does with its four fields.
std::vector<std::string> ParseList(const std::string& text) {
    std::vector<std::string> fields;
    SplitString(text.c_str(), fields, ",", "", g_charset);
    return fields;
}

// Fields are joined by commas with no spaces, each written by FormatFloat: {0, 0, 640, 480} gives
// "0,0,640,480".
std::string JoinFloats(std::initializer_list<float> values) {
    std::string text;
    for (float value : values) {
        if (!text.empty()) text += ',';
        text += FormatFloat(value);
    }
    return text;
}

// Matching is case-sensitive, so "Add" is unknown. Any name not in the table gives -1, which the
// "layermode" setter takes as a reason to leave the mode alone.
int ParseLayerMode(const std::string& text) {
    static const struct { const char* name; int mode; } kModes[] = {
        {"normal", kLayerNormal}, {"add", kLayerAdd}, {"multiply", kLayerMultiply}, {"screen", kLayerScreen}};
    for (const auto& entry : kModes) {
        if (text == entry.name) return entry.mode;
    }
    return -1;
}

// names is a comma list of other attribute names. Each one the tag has becomes a constant whose
// values are that attribute's own comma list: shaderconstant="tint" tint="1,0.5" gives {tint, {1,
// 0.5}}. Absent names are skipped, and the order follows names.
ILayer::ShaderConstants ParseShaderConstants(const std::string& names,
                                             const CScriptBlock::Attributes& attributes) {
    ILayer::ShaderConstants constants;
    for (const std::string& name : ParseList(names)) {
        const auto found = attributes.find(name);
        if (found == attributes.end()) continue;
        ILayer::ShaderConstant constant{name, {}};
        for (const std::string& field : ParseList(found->second)) constant.values.push_back(ParseNumber(field));
        constants.push_back(std::move(constant));
    }
    return constants;
}

}  // namespace

void SetLayerPropertiesFromTag(const std::shared_ptr<ILayer>& layer, const CScriptBlock::Attributes& attributes) {
    // Calls apply with the value of name when the tag has that attribute.
    const auto with = [&attributes](const char* name, auto apply) {
        const auto found = attributes.find(name);
        if (found != attributes.end()) apply(found->second);
    };
    // The layer is dereferenced unchecked, so it must not be null.
    ILayer& target = *layer;
    with("left", [&](const std::string& v) { target.SetX(ParseNumber(v)); });
    with("top", [&](const std::string& v) { target.SetY(ParseNumber(v)); });
    // Script alpha 0..255 becomes 0..1: 128 gives about 0.502.
    with("alpha", [&](const std::string& v) { target.SetAlpha(ParseNumber(v) / 255.0f); });
    with("anchorx", [&](const std::string& v) { target.SetAnchorX(ParseNumber(v)); });
    with("anchory", [&](const std::string& v) { target.SetAnchorY(ParseNumber(v)); });
    // Percent becomes a factor: 150 gives 1.5.
    with("xscale", [&](const std::string& v) { target.SetScaleX(ParseNumber(v) / 100.0f); });
    with("yscale", [&](const std::string& v) { target.SetScaleY(ParseNumber(v) / 100.0f); });
    with("rotate", [&](const std::string& v) { target.SetRotate(ParseNumber(v)); });
    with("reversex", [&](const std::string& v) { target.SetReverseX(ParseFlag(v)); });
    with("reversey", [&](const std::string& v) { target.SetReverseY(ParseFlag(v)); });
    // The fields are left, top, width and height, matching what GetLayerInfo writes back. A list
    // of any other length leaves the clip unchanged.
    with("clip", [&](const std::string& v) {
        const std::vector<std::string> fields = ParseList(v);
        if (fields.size() != 4) return;
        target.SetClipRect(FloatRect(ParseNumber(fields[0]), ParseNumber(fields[1]), ParseNumber(fields[2]),
                                     ParseNumber(fields[3])));
    });
    with("layermode", [&](const std::string& v) {
        const int mode = ParseLayerMode(v);
        if (mode >= 0) target.SetLayerMode(mode);
    });
    with("negative", [&](const std::string& v) { target.SetNegative(ParseFlag(v)); });
    with("grayscale", [&](const std::string& v) { target.SetGrayscale(ParseFlag(v)); });
    // 32-bit strtoul: "0x" optional, more than eight digits saturate to 0xFFFFFFFF.
    with("colormultiply", [&](const std::string& v) { target.SetColorMultiply(Strtoul32(v.c_str(), nullptr, 16)); });
    with("shader", [&](const std::string& v) { target.SetShader(v); });
    with("visible", [&](const std::string& v) { target.SetVisible(ParseFlag(v)); });
    // Its value only names other attributes, so this step searches the whole attribute map again.
    with("shaderconstant", [&](const std::string& v) { target.SetShaderConstants(ParseShaderConstants(v, attributes)); });
}

// Products are taken in single precision before truncation: 53 % is stored
// as 0.53f and reads back as 52, as scripts have always seen it.
void GetLayerInfo(const std::shared_ptr<ILayer>& layer, CVariables& variables, const std::string& prefix) {
    // The layer is dereferenced unchecked here too.
    ILayer& source = *layer;
    const auto setInt = [&](const char* suffix, int32_t value) { variables.SetInt(prefix + suffix, value); };
    const auto setText = [&](const std::string& suffix, const std::string& text) {
        variables.SetString(prefix + suffix, text);
    };
    setInt("left", TruncateToInt32(source.GetX()));
    setInt("top", TruncateToInt32(source.GetY()));
    setInt("width", TruncateToInt32(source.GetWidth()));
    setInt("height", TruncateToInt32(source.GetHeight()));
    // Truncation loses the rounding: an alpha of 0.5 gives 127.5f and reads back as 127, not 128.
    setInt("alpha", TruncateToInt32(source.GetAlpha() * 255.0f));
    setInt("anchorx", TruncateToInt32(source.GetAnchorX()));
    setInt("anchory", TruncateToInt32(source.GetAnchorY()));
    // A scale of 1.5 gives 150. A negative scale truncates toward zero, so -0.015 gives -1.
    setInt("xscale", TruncateToInt32(source.GetScaleX() * 100.0f));
    setInt("yscale", TruncateToInt32(source.GetScaleY() * 100.0f));
    setInt("rotate", TruncateToInt32(source.GetRotate()));
    setInt("reversex", source.GetReverseX() ? 1 : 0);
    setInt("reversey", source.GetReverseY() ? 1 : 0);
    setInt("visible", source.GetVisible() ? 1 : 0);
    // These two variables are written only when the layer has a surface; otherwise they are not
    // touched at all.
    if (const std::shared_ptr<ISurface> surface = source.GetSurface()) {
        setInt("surfacewidth", surface->GetWidth());
        setInt("surfaceheight", surface->GetHeight());
    }
    const FloatRect& clip = source.GetClipRect();
    // The clip is written as left, top, width, height, unlike dragarea below.
    setText("clip", JoinFloats({clip.GetLeft(), clip.GetTop(), clip.GetWidth(), clip.GetHeight()}));
    setInt("layermode", source.GetLayerMode());
    setInt("negative", source.GetNegative() ? 1 : 0);
    setInt("grayscale", source.GetGrayscale() ? 1 : 0);
    setInt("colormultiply", static_cast<int32_t>(source.GetColorMultiply()));
    setText("shader", source.GetShader());
    const ILayer::ShaderConstants constants = source.GetShaderConstants();
    // The constants become an indexed list under prefix: "shaderconstant.0.name",
    // "shaderconstant.0.data.size", "shaderconstant.0.data.0" and so on, each value as text.
    setInt("shaderconstant.size", static_cast<int32_t>(constants.size()));
    for (size_t i = 0; i < constants.size(); ++i) {
        const std::string item = "shaderconstant." + std::to_string(i) + ".";
        setText(item + "name", constants[i].name);
        // This calls SetInt directly because the suffix is a std::string, which setInt's const
        // char* parameter cannot take.
        variables.SetInt(prefix + item + "data.size", static_cast<int32_t>(constants[i].values.size()));
        for (size_t j = 0; j < constants[i].values.size(); ++j) {
            setText(item + "data." + std::to_string(j), FormatFloat(constants[i].values[j]));
        }
    }
    setInt("clickablethreshold", source.GetClickableThreshold());
    setInt("draggable", source.GetDraggable() ? 1 : 0);
    const FloatRect area = source.GetDragArea();
    // The drag area is written as left, top, right, bottom, so it cannot be fed back as a clip
    // without converting it.
    setText("dragarea", JoinFloats({area.GetLeft(), area.GetTop(), area.GetRight(), area.GetBottom()}));
}

}  // namespace velmora
