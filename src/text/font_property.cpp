// Font tags into a text style, and the style's text and serial forms.
#include "text/font_property.h"

#include <functional>
#include <vector>

#include "resources/number_parsing.h"
#include "resources/serializer.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

// Serial field ids; their numbers are the stored format.
enum : uint32_t {
    // The numbers are what stored data holds; Deserialize finds each field by the same id, so
    // renumbering or reusing one would make saved data load into the wrong field.
    kIdFace = 1, kIdRubyFace = 2, kIdLeft = 3, kIdTop = 4, kIdWidth = 5, kIdHeight = 6, kIdEntireAnchorX = 7,
    kIdEntireAnchorY = 8, kIdAnchorCenter = 9, kIdEntireAlpha = 10, kIdEntireXScale = 11, kIdEntireYScale = 12,
    kIdEntireRotate = 13, kIdLayerMode = 14, kIdVisible = 15, kIdAlpha = 16, kIdXScale = 17, kIdYScale = 18,
    kIdRotate = 19, kIdSize = 20, kIdRubySize = 21, kIdSpaceTop = 22, kIdSpaceMiddle = 23, kIdSpaceBottom = 24,
    kIdColor = 25, kIdShadowColor = 26, kIdOutlineColor = 27, kIdAlign = 28, kIdStyle = 29, kIdVertical = 30,
    kIdHung = 31, kIdKerning = 33, kIdRubyKerning = 34, kIdVersion = 35, kIdOverflow = 36, kIdShadow = 37,
    kIdOutline = 38, kIdRubyShadow = 39, kIdRubyOutline = 40,
};
// Serialize always writes this value; Deserialize treats data without a version as 0, with integer
// floats, and anything below 2 as holding byte sizes and effects in the style bits.
constexpr uint32_t kVersion = 2;
// Style bits of data before version 2: shadow and outline were style flags.
constexpr uint32_t kOldStyleShadow = 0x02, kOldStyleOutline = 0x04, kOldStyleEffects = 0x07;

// Mode numbers do not follow list order: ParseTag maps a name to its mode, ForEachPair maps a mode
// back to its name, and a mode missing from this table is printed with no layermode pair.
const struct { const char* name; uint32_t mode; } kLayerModes[] = {
    {"normal", 0}, {"add", 1}, {"screen", 4}, {"multiply", 2}};
// The index is the stored align value; ParseTag and ForEachPair both take 4 as the table's length.
const char* const kAligns[] = {"left", "center", "right", "equalize"};
// The table's order is the order in which ForEachPair prints the words, whatever order the tag
// used.
const struct { const char* word; uint32_t bit; } kStyleWords[] = {
    {"bold", CTextLayer::kStyleBold}, {"italic", CTextLayer::kStyleItalic},
    {"underline", CTextLayer::kStyleUnderline}, {"strikeout", CTextLayer::kStyleStrikeout}};

float ParseFloat(const std::string& text) { return static_cast<float>(AtofC(text)); }

// The style words set the style bits and, when an effect word occurs, the four effect widths.
void ParseStyle(CFontProperty& property, const std::string& text) {
    std::vector<std::string> words;
    // The style value is a comma-separated list of words, which is why ToString must escape the
    // commas between them.
    SplitStringSimple(text.c_str(), words, ",", kCharsetShiftJis);
    // The style attribute replaces the style bits outright: a value with no known word leaves
    // style at 0.
    property.style = 0;
    bool effects = false, shadow = false, outline = false;
    for (const std::string& word : words) {
        for (const auto& entry : kStyleWords)
            if (word == entry.word) property.style |= entry.bit;
        // "single" turns effects on without shadow or outline, so all four effect widths become 0.
        if (word == "single") effects = true;
        if (word == "shadow") effects = shadow = true;
        if (word == "outline") effects = outline = true;
        if (word == "outline_shadow") effects = shadow = outline = true;
    }
    // Without an effect word, any shadow or outline widths set by their own attributes stay as
    // they were.
    if (!effects) return;
    property.shadow = property.outline = property.rubyshadow = property.rubyoutline = 0;
    // Example: "bold,shadow" gives style = the bold bit, shadow = rubyshadow = 1, and outline =
    // rubyoutline = 0.
    if (shadow) property.shadow = property.rubyshadow = 1;
    if (outline) property.outline = property.rubyoutline = 1;
}

// The comma goes before each pair, so the result grows from "font" to "font,left,0", then
// "font,left,0,top,0", and so on.
void AppendPair(std::string& text, const char* key, const std::string& value) {
    text += ',';
    text += key;
    text += ',';
    text += value;
}

}  // namespace

CFontProperty& CFontProperty::operator=(CFontProperty&& other) noexcept {
    if (this == &other) return *this;
    // other is a named reference and so an lvalue here: the base fields are copied, not moved.
    CTextLayer::CProperty::operator=(other);
    face = std::move(other.face);
    rubyface = std::move(other.rubyface);
    // A moved-from string is valid but its contents are unspecified; clearing makes both faces
    // empty for certain.
    other.face.clear();
    other.rubyface.clear();
    overflow = other.overflow;
    return *this;
}

void CFontProperty::ParseTag(const CScriptBlock::Attributes& attributes) {
    // apply runs only when the key is present, so a tag leaves every field it does not name
    // unchanged.
    auto with = [&attributes](const char* key, const std::function<void(const std::string&)>& apply) {
        const auto found = attributes.find(key);
        if (found != attributes.end()) apply(found->second);
    };
    // The divisor turns the tag's units into stored ones: alpha "128" with divisor 255 stores
    // about 0.502, xscale "150" with divisor 100 stores 1.5.
    auto floatOf = [&with](const char* key, float& field, float divisor) {
        with(key, [&](const std::string& v) { field = ParseFloat(v) / divisor; });
    };
    auto sizeOf = [&with](const char* key, uint32_t& field) {
        with(key, [&](const std::string& v) { field = static_cast<uint32_t>(Atoi32(v.c_str())); });
    };
    auto colorOf = [&with](const char* key, uint32_t& field) {
        // Colours are read in base 16: "ff8000" gives 0xFF8000.
        with(key, [&](const std::string& v) { field = Strtoul32(v.c_str(), nullptr, 16); });
    };
    auto flagOf = [&with](const char* key, bool& field) {
        // Any nonzero integer reads as true; text that does not parse reads as 0 and so as false.
        with(key, [&](const std::string& v) { field = Atoi32(v.c_str()) != 0; });
    };

    floatOf("left", left, 1.0f);
    floatOf("top", top, 1.0f);
    floatOf("width", width, 1.0f);
    floatOf("height", height, 1.0f);
    floatOf("entirealpha", entirealpha, 255.0f);
    floatOf("entireanchorx", entireanchorx, 1.0f);
    floatOf("entireanchory", entireanchory, 1.0f);
    floatOf("entirerotate", entirerotate, 1.0f);
    floatOf("alpha", alpha, 255.0f);
    floatOf("rotate", rotate, 1.0f);
    sizeOf("size", size);
    sizeOf("shadow", shadow);
    sizeOf("outline", outline);
    sizeOf("rubysize", rubysize);
    sizeOf("rubyshadow", rubyshadow);
    sizeOf("rubyoutline", rubyoutline);
    floatOf("spacetop", spacetop, 1.0f);
    floatOf("spacemiddle", spacemiddle, 1.0f);
    floatOf("spacebottom", spacebottom, 1.0f);
    floatOf("kerning", kerning, 1.0f);
    floatOf("rubykerning", rubykerning, 1.0f);
    // overflow is signed, unlike the other whole numbers, so it is read as int32 without a cast.
    with("overflow", [&](const std::string& v) { overflow = Atoi32(v.c_str()); });
    floatOf("entirexscale", entirexscale, 100.0f);
    floatOf("entireyscale", entireyscale, 100.0f);
    floatOf("xscale", xscale, 100.0f);
    floatOf("yscale", yscale, 100.0f);
    colorOf("color", color);
    colorOf("shadowcolor", shadowcolor);
    colorOf("outlinecolor", outlinecolor);
    with("face", [&](const std::string& v) { face = v; });
    with("rubyface", [&](const std::string& v) { rubyface = v; });
    flagOf("anchorcenter", anchorcenter);
    flagOf("visible", visible);
    flagOf("vertical", vertical);
    flagOf("hung", hung);
    with("layermode", [&](const std::string& v) {
        // A name missing from the table leaves layermode as it was.
        for (const auto& entry : kLayerModes)
            if (v == entry.name) layermode = entry.mode;
    });
    with("align", [&](const std::string& v) {
        // A word missing from kAligns leaves align as it was.
        for (uint32_t i = 0; i < 4; ++i)
            if (v == kAligns[i]) align = i;
    });
    with("style", [&](const std::string& v) { ParseStyle(*this, v); });  // last: its effect words win
}

// Each value is scaled by the inverse of ParseTag's divisor, so feeding the pairs back through
// ParseTag reproduces the style up to float formatting.
void CFontProperty::ForEachPair(const PairVisitor& visit, const char* styleSeparator) const {
    auto number = [&visit](const char* key, float value) { visit(key, FormatFloat(value)); };
    auto count = [&visit](const char* key, uint32_t value) { visit(key, std::to_string(value)); };
    auto hex = [&visit](const char* key, uint32_t value) { visit(key, FormatHex(static_cast<int32_t>(value), true, true)); };
    auto flag = [&visit](const char* key, bool value) { visit(key, value ? "1" : "0"); };

    number("left", left);
    number("top", top);
    number("width", width);
    number("height", height);
    // Example: a stored entirealpha of 0.5 prints as 127.5.
    number("entirealpha", entirealpha * 255.0f);
    number("entireanchorx", entireanchorx);
    number("entireanchory", entireanchory);
    number("entirerotate", entirerotate);
    number("alpha", alpha * 255.0f);
    number("rotate", rotate);
    count("size", size);
    count("shadow", shadow);
    count("outline", outline);
    count("rubysize", rubysize);
    count("rubyshadow", rubyshadow);
    count("rubyoutline", rubyoutline);
    number("spacetop", spacetop);
    number("spacemiddle", spacemiddle);
    number("spacebottom", spacebottom);
    number("kerning", kerning);
    number("rubykerning", rubykerning);
    visit("overflow", std::to_string(overflow));
    // Example: a stored factor of 1.5 prints as 150.
    number("entirexscale", entirexscale * 100.0f);
    number("entireyscale", entireyscale * 100.0f);
    number("xscale", xscale * 100.0f);
    number("yscale", yscale * 100.0f);
    hex("color", color);
    hex("shadowcolor", shadowcolor);
    hex("outlinecolor", outlinecolor);
    visit("face", face);
    visit("rubyface", rubyface);
    flag("anchorcenter", anchorcenter);
    flag("visible", visible);
    flag("vertical", vertical);
    flag("hung", hung);
    // At most one pair is printed, since the table's modes differ; an unknown mode prints none.
    for (const auto& entry : kLayerModes)
        if (layermode == entry.mode) visit("layermode", entry.name);
    // An align outside the table prints no pair, so ParseTag of the result keeps whatever align it
    // had before.
    if (align < 4) visit("align", kAligns[align]);
    // The effect widths never appear among the style words; they travel in the shadow and outline
    // pairs, and an empty style still clears ParseTag's style bits.
    std::string words;
    for (const auto& entry : kStyleWords) {
        if (!(style & entry.bit)) continue;
        // The separator goes only between words: bold and italic with ", " would give "bold,
        // italic".
        if (!words.empty()) words += styleSeparator;
        words += entry.word;
    }
    visit("style", words);
}

std::string CFontProperty::ToString() const {
    // The line starts with the tag name, and AppendPair adds ",key,value" for each field.
    std::string text = "font";
    // The words stay one field of the comma-separated line: "\," between them.
    ForEachPair([&text](const char* key, const std::string& value) { AppendPair(text, key, value); }, "\\,");
    return text;
}

CScriptBlock::Attributes CFontProperty::ToAttributes() const {
    CScriptBlock::Attributes attributes;
    // A plain comma is enough here, since each value stands alone in the map and ParseStyle splits
    // on commas.
    ForEachPair([&attributes](const char* key, const std::string& value) { attributes[key] = value; }, ",");
    return attributes;
}

void CFontProperty::Serialize(CSerializer& serializer) const {
    // The version comes first so that Deserialize knows which layout the rest of the fields use.
    serializer.WriteUInt32(kVersion, kIdVersion);
    serializer.WriteFloat(left, kIdLeft);
    serializer.WriteFloat(top, kIdTop);
    serializer.WriteFloat(width, kIdWidth);
    serializer.WriteFloat(height, kIdHeight);
    serializer.WriteFloat(entirealpha, kIdEntireAlpha);
    serializer.WriteFloat(entireanchorx, kIdEntireAnchorX);
    serializer.WriteFloat(entireanchory, kIdEntireAnchorY);
    serializer.WriteBool(anchorcenter, kIdAnchorCenter);
    serializer.WriteFloat(entirexscale, kIdEntireXScale);
    serializer.WriteFloat(entireyscale, kIdEntireYScale);
    serializer.WriteFloat(entirerotate, kIdEntireRotate);
    serializer.WriteUInt32(layermode, kIdLayerMode);
    serializer.WriteBool(visible, kIdVisible);
    serializer.WriteFloat(alpha, kIdAlpha);
    serializer.WriteFloat(xscale, kIdXScale);
    serializer.WriteFloat(yscale, kIdYScale);
    serializer.WriteFloat(rotate, kIdRotate);
    serializer.WriteString(face, kIdFace);
    serializer.WriteString(rubyface, kIdRubyFace);
    serializer.WriteUInt32(size, kIdSize);
    // From version 2 the effect widths have ids of their own instead of sharing the style bits.
    serializer.WriteUInt32(shadow, kIdShadow);
    serializer.WriteUInt32(outline, kIdOutline);
    serializer.WriteUInt32(rubysize, kIdRubySize);
    serializer.WriteUInt32(rubyshadow, kIdRubyShadow);
    serializer.WriteUInt32(rubyoutline, kIdRubyOutline);
    serializer.WriteFloat(spacetop, kIdSpaceTop);
    serializer.WriteFloat(spacemiddle, kIdSpaceMiddle);
    serializer.WriteFloat(spacebottom, kIdSpaceBottom);
    serializer.WriteFloat(kerning, kIdKerning);
    serializer.WriteFloat(rubykerning, kIdRubyKerning);
    serializer.WriteUInt32(color, kIdColor);
    serializer.WriteUInt32(shadowcolor, kIdShadowColor);
    serializer.WriteUInt32(outlinecolor, kIdOutlineColor);
    serializer.WriteUInt32(align, kIdAlign);
    serializer.WriteUInt32(style, kIdStyle);
    serializer.WriteBool(vertical, kIdVertical);
    serializer.WriteBool(hung, kIdHung);
    // overflow is signed and is written as int32, unlike the other whole numbers.
    serializer.WriteInt32(overflow, kIdOverflow);
}

void CFontProperty::Deserialize(CSerializer& serializer) {
    // Data without a version field leaves this at 0, which selects the integer layout below.
    int32_t version = 0;
    serializer.ReadInt32(version, kIdVersion);
    // Version 0 stored the float fields as integers; they pass through one
    // integer that only a present field replaces, so an absent one repeats
    // the last value read.
    int32_t carry = 0;
    // convert is generic so each field can bring its own integer-to-float rule; it is used only
    // for version 0 data.
    auto real = [&](float& field, uint32_t id, auto convert) {
        if (version != 0) {
            serializer.ReadFloat(field, id);
            return;
        }
        serializer.ReadInt32(carry, id);
        field = convert(carry);
    };
    auto plain = [](int32_t raw) { return static_cast<float>(raw); };
    // A 0..255 integer becomes a fraction: 255 gives 1.0, 51 gives 0.2.
    auto fraction = [](int32_t raw) { return static_cast<float>(raw) / 255.0f; };
    auto fixed = [](int32_t raw) {  // 16.16 as percent, then as a factor
        // Example: raw 0x18000 (1.5 in 16.16) gives 1 * 100 + ((0x8000 * 100) >> 16) = 100 + 50 =
        // 150 percent, so the factor is 1.5.
        const int32_t percent = (raw >> 16) * 100 + (((raw % 65536) * 100) >> 16);
        return static_cast<float>(percent) / 100.0f;
    };

    real(left, kIdLeft, plain);
    real(top, kIdTop, plain);
    real(width, kIdWidth, plain);
    real(height, kIdHeight, plain);
    real(entirealpha, kIdEntireAlpha, fraction);
    real(entireanchorx, kIdEntireAnchorX, plain);
    real(entireanchory, kIdEntireAnchorY, plain);
    serializer.ReadBool(anchorcenter, kIdAnchorCenter);
    real(entirexscale, kIdEntireXScale, fixed);
    real(entireyscale, kIdEntireYScale, fixed);
    real(entirerotate, kIdEntireRotate, plain);
    serializer.ReadUInt32(layermode, kIdLayerMode);
    serializer.ReadBool(visible, kIdVisible);
    real(alpha, kIdAlpha, fraction);
    real(xscale, kIdXScale, fixed);
    real(yscale, kIdYScale, fixed);
    real(rotate, kIdRotate, plain);
    serializer.ReadString(face, kIdFace);
    serializer.ReadString(rubyface, kIdRubyFace);
    // Before version 2 the sizes were single bytes and there were no effect width fields.
    if (version < 2) {
        uint8_t sizeByte = 0;
        serializer.ReadByte(sizeByte, kIdSize);
        // Starting from sizeByte means data with no ruby size gets a ruby size equal to the text
        // size.
        uint8_t rubySizeByte = sizeByte;
        serializer.ReadByte(rubySizeByte, kIdRubySize);
        size = sizeByte;
        rubysize = rubySizeByte;
        // The widths start at 0 here, and the old style bits read below may set them to 1.
        shadow = outline = rubyshadow = rubyoutline = 0;
    } else {
        serializer.ReadUInt32(size, kIdSize);
        serializer.ReadUInt32(shadow, kIdShadow);
        serializer.ReadUInt32(outline, kIdOutline);
        serializer.ReadUInt32(rubysize, kIdRubySize);
        serializer.ReadUInt32(rubyshadow, kIdRubyShadow);
        serializer.ReadUInt32(rubyoutline, kIdRubyOutline);
    }
    real(spacetop, kIdSpaceTop, plain);
    real(spacemiddle, kIdSpaceMiddle, plain);
    real(spacebottom, kIdSpaceBottom, plain);
    real(kerning, kIdKerning, plain);
    real(rubykerning, kIdRubyKerning, plain);
    serializer.ReadUInt32(color, kIdColor);
    serializer.ReadUInt32(shadowcolor, kIdShadowColor);
    serializer.ReadUInt32(outlinecolor, kIdOutlineColor);
    serializer.ReadUInt32(align, kIdAlign);
    serializer.ReadUInt32(style, kIdStyle);
    // Example: an old style of 0x06 sets shadow, rubyshadow, outline and rubyoutline to 1, and the
    // mask then leaves style at 0.
    if (version < 2) {
        if (style & kOldStyleShadow) shadow = rubyshadow = 1;
        if (style & kOldStyleOutline) outline = rubyoutline = 1;
        // Clearing the three low bits keeps the old effect flags from being read as current style
        // bits.
        style &= ~kOldStyleEffects;
    }
    serializer.ReadBool(vertical, kIdVertical);
    serializer.ReadBool(hung, kIdHung);
    // Read as int32 to match the signed write in Serialize.
    serializer.ReadInt32(overflow, kIdOverflow);
}

}  // namespace velmora
