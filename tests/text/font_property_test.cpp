// The font property: tag parsing, the text form, and the serial forms old and new.
#include "text/font_property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "resources/globals.h"
#include "resources/serializer.h"
#include "resources/string_helpers.h"
#include "font_test_files.h"

namespace velmora {
namespace {

using test::kGothicShiftJis;

// Takes the base property by value and parses onto that copy, so a caller's base such as styled
// stays untouched and several tags can start from the same base; with no base the tags apply to
// the defaults.
CFontProperty Parsed(const CScriptBlock::Attributes& attributes, CFontProperty property = CFontProperty()) {
    property.ParseTag(attributes);
    return property;
}

// The value after ",key," in the text form; "(none)" when the key is absent.
std::string PairValue(const std::string& text, const std::string& key) {
    // The marker carries a comma on both sides, so ",color," does not match inside ",shadowcolor,"
    // and ",rotate," does not match inside ",entirerotate,".
    const std::string marker = "," + key + ",";
    const size_t at = text.find(marker);
    if (at == std::string::npos) return "(none)";
    const size_t start = at + marker.size();
    size_t end = start;
    while (end < text.size() && !(text[end] == ',' && text[end - 1] != '\\')) ++end;
    return text.substr(start, end - start);
}

// Finish must run before the stream is flattened; the untagged flag chooses which of the two
// serial forms is written.
std::shared_ptr<CMemory> Written(const std::function<void(CSerializer&)>& write, bool untagged = false) {
    CSerializer writer;
    writer.SetUntagged(untagged);
    write(writer);
    writer.Finish();
    return writer.GetStream()->Flatten();
}

// The reader must be given the same untagged flag as the writer. Deserialize works on a
// default-constructed property, so any field the data leaves out shows its default value.
CFontProperty ReadBack(const std::shared_ptr<CMemory>& data, bool untagged = false) {
    CSerializer reader;
    reader.SetUntagged(untagged);
    reader.Begin(data, false);
    CFontProperty property;
    property.Deserialize(reader);
    return property;
}

// Every field as bytes, so that equality is bit for bit (NaNs included).
std::string Bits(const CFontProperty& p) {
    // Fields are compared as raw bytes because NaN never equals itself under ==; the two faces
    // follow, each after a "|" separator.
    std::string bits;
    auto add = [&bits](const auto& value) { bits.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (float f : {p.left, p.top, p.width, p.height, p.entireanchorx, p.entireanchory, p.entirealpha, p.entirexscale,
                    p.entireyscale, p.entirerotate, p.alpha, p.xscale, p.yscale, p.rotate, p.spacetop, p.spacemiddle,
                    p.spacebottom, p.kerning, p.rubykerning})
        add(f);
    for (uint32_t u : {p.layermode, p.size, p.shadow, p.outline, p.rubysize, p.rubyshadow, p.rubyoutline, p.color,
                       p.shadowcolor, p.outlinecolor, p.align, p.style})
        add(u);
    for (bool b : {p.anchorcenter, p.visible, p.vertical, p.hung}) add(b);
    add(p.overflow);
    return bits + "|" + p.face + "|" + p.rubyface;
}

TEST(FontPropertyTest, DefaultsAndTheirTextForm) {
    const CFontProperty property;
    EXPECT_EQ(property.face, kGothicShiftJis);
    EXPECT_EQ(property.face.size(), 13u);
    EXPECT_EQ(property.rubyface, property.face);
    EXPECT_EQ(property.size, 24u);
    EXPECT_EQ(property.rubysize, 8u);
    EXPECT_EQ(property.color, 0xFFFFFFu);
    EXPECT_TRUE(property.anchorcenter && property.visible && property.hung && !property.vertical);
    const std::string text = property.ToString();
    // rfind with position 0 succeeds only at the start of the string, so this checks a prefix.
    EXPECT_EQ(text.rfind("font,left,0,top,0,width,640,height,480,entirealpha,255,", 0), 0u) << text;
    const std::string end = ",hung,1,layermode,normal,align,left,style,";
    // The default style of 0 writes an empty value after the final "style," key.
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(PairValue(text, "xscale"), "100");
    EXPECT_EQ(PairValue(text, "shadowcolor"), "0x0");
    EXPECT_EQ(PairValue(text, "color"), "0xFFFFFF");
}

TEST(FontPropertyTest, TagsChangeOnlyWhatTheyName) {
    CFontProperty styled;
    styled.style = CTextLayer::kStyleItalic | CTextLayer::kStyleUnderline | CTextLayer::kStyleStrikeout;
    styled.shadow = 3;
    styled.outline = 2;

    // Bits compares every field, so this shows that a size tag changes the size and nothing else.
    const CFontProperty sized = Parsed({{"size", "30"}}, styled);
    CFontProperty expected = styled;
    expected.size = 30;
    EXPECT_EQ(Bits(sized), Bits(expected));

    const CFontProperty bold = Parsed({{"style", "bold"}}, styled);
    EXPECT_EQ(bold.style, CTextLayer::kStyleBold);
    EXPECT_EQ(bold.shadow, 3u) << "no effect word: widths stay";
    EXPECT_EQ(bold.outline, 2u);

    const CFontProperty both = Parsed({{"style", "outline_shadow,italic"}, {"shadow", "5"}, {"outline", "4"}});
    EXPECT_EQ(both.style, CTextLayer::kStyleItalic);
    // Only the total of the four widths is pinned, not which field holds the 4.
    EXPECT_EQ(both.shadow + both.outline + both.rubyshadow + both.rubyoutline, 4u) << "style is applied last";

    // Empty and unknown words are skipped, and "single" on its own clears both the style bits and
    // the four effect widths.
    const CFontProperty single = Parsed({{"style", "single,,unknown"}}, styled);
    EXPECT_EQ(single.style, 0u);
    EXPECT_EQ(single.shadow + single.outline + single.rubyshadow + single.rubyoutline, 0u);

    // The shadow word sets the body and ruby shadows to 1 and clears the outline that styled had
    // set to 2.
    const CFontProperty shadowOnly = Parsed({{"style", "shadow"}}, styled);
    EXPECT_EQ(shadowOnly.shadow, 1u);
    EXPECT_EQ(shadowOnly.rubyshadow, 1u);
    EXPECT_EQ(shadowOnly.outline, 0u);
}

TEST(FontPropertyTest, ValuesAndTheirTextForms) {
    const struct {
        const char* key;
        const char* value;
        const char* printedKey;
        const char* printed;  // "(none)": no pair is written
    } kCases[] = {
        {"alpha", "128", "alpha", "128"},
        {"xscale", "15", "xscale", "15.000001"},  // the single-precision product, 9 digits
        {"left", "12.3", "left", "12.3000002"},
        {"left", "abc", "left", "0"},
        {"entirealpha", "255", "entirealpha", "255"},
        {"color", "ff8000", "color", "0xFF8000"},
        {"color", "0xff8000", "color", "0xFF8000"},
        {"outlinecolor", "zz", "outlinecolor", "0x0"},
        {"overflow", "-2", "overflow", "-2"},
        {"layermode", "screen", "layermode", "screen"},
        {"layermode", "Add", "layermode", "normal"},  // keywords are case-sensitive
        {"align", "equalize", "align", "equalize"},
        {"align", "middle", "align", "left"},
        {"vertical", "2", "vertical", "1"},
        {"hung", "0", "hung", "0"},
        {"face", "IPAGothic", "face", "IPAGothic"},
        {"style", "strikeout,bold,underline,italic", "style", "bold\\,italic\\,underline\\,strikeout"},
    };
    // Each case parses a single pair onto the defaults, then reads the value back from the text
    // form under printedKey.
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        EXPECT_EQ(PairValue(Parsed({{c.key, c.value}}).ToString(), c.printedKey), c.printed);
    }
    // The tag's 0..255 alpha is kept as a fraction: 128 becomes 128 / 255, about 0.502.
    EXPECT_FLOAT_EQ(Parsed({{"alpha", "128"}}).alpha, 128.0f / 255.0f);
    EXPECT_EQ(Parsed({{"color", "ff8000"}}).color, 0xFF8000u);

    // A layermode or align outside the known keywords writes no pair at all; infinite and NaN
    // floats are printed as "-inf" and "nan".
    CFontProperty odd;
    odd.layermode = 3;
    odd.align = 7;
    odd.entirerotate = -INFINITY;
    odd.rotate = NAN;
    const std::string text = odd.ToString();
    EXPECT_EQ(PairValue(text, "layermode"), "(none)");
    EXPECT_EQ(PairValue(text, "align"), "(none)");
    EXPECT_EQ(PairValue(text, "entirerotate"), "-inf");
    EXPECT_EQ(PairValue(text, "rotate"), "nan");
}

TEST(FontPropertyTest, SerialFormRoundTripsBitForBit) {
    // The values reach the corners of the format: a size beyond a byte, a comma inside a face, an
    // empty ruby face, a negative overflow, a NaN kerning and widths set directly. The loop below
    // runs through both serial forms.
    CFontProperty original = Parsed({{"left", "12.3"}, {"top", "-7.25"}, {"alpha", "128"}, {"xscale", "15"},
                                     {"size", "4000000000"}, {"style", "bold,underline"}, {"face", "a,b"},
                                     {"rubyface", ""}, {"overflow", "-5"}, {"layermode", "multiply"},
                                     {"vertical", "1"}, {"hung", "0"}, {"color", "123456"}});
    original.kerning = NAN;
    original.shadow = 7;
    original.rubyoutline = 9;
    for (bool untagged : {false, true}) {
        SCOPED_TRACE(untagged ? "untagged" : "tagged");
        const CFontProperty copy =
            ReadBack(Written([&](CSerializer& s) { original.Serialize(s); }, untagged), untagged);
        EXPECT_EQ(Bits(copy), Bits(original));
    }
}

TEST(FontPropertyTest, VersionZeroRecordsHoldIntegers) {
    // Ids as the stored format numbers them.
    const auto data = Written([](CSerializer& s) {
        s.WriteInt32(100, 3);     // left
        s.WriteInt32(255, 10);    // entirealpha, 0..255
        s.WriteInt32(98304, 17);  // xscale, 16.16
        s.WriteInt32(-65536, 18); // yscale
        s.WriteString("face", 1);
        s.WriteByte(20, 20);      // size, one byte
        s.WriteUInt32(0x0A, 29);  // bold and the old shadow flag
    });
    // The integer forms are converted as they are read: 98304 / 65536 = 1.5 for xscale, -65536 /
    // 65536 = -1.0 for yscale, and 255 / 255 = 1.0 for entirealpha.
    const CFontProperty p = ReadBack(data);
    EXPECT_EQ(p.left, 100.0f);
    EXPECT_EQ(p.top, 100.0f) << "an absent field repeats the last integer read";
    EXPECT_EQ(p.width, 100.0f);
    EXPECT_EQ(p.entirealpha, 1.0f);
    EXPECT_EQ(p.xscale, 1.5f);
    EXPECT_EQ(p.yscale, -1.0f);
    EXPECT_EQ(p.face, "face");
    EXPECT_EQ(p.rubyface, kGothicShiftJis) << "absent strings keep their values";
    EXPECT_EQ(p.size, 20u);
    EXPECT_EQ(p.rubysize, 20u) << "no ruby size byte: the size byte";
    EXPECT_EQ(p.style, CTextLayer::kStyleBold);
    EXPECT_EQ(p.shadow, 1u);
    EXPECT_EQ(p.rubyshadow, 1u);
    EXPECT_EQ(p.outline, 0u);
    EXPECT_EQ(p.rubyoutline, 0u);
}

TEST(FontPropertyTest, VersionOneRecordsHoldFloatsAndByteSizes) {
    const auto data = Written([](CSerializer& s) {
        // Field 35 holding 1 marks the record as version one, so field 17 is read as a float and
        // not as 16.16.
        s.WriteUInt32(1, 35);
        s.WriteFloat(0.5f, 17);   // xscale as stored
        s.WriteByte(30, 20);
        s.WriteByte(10, 21);
        s.WriteUInt32(0x04 | 0x01 | 0x10, 29);  // the old outline flag and a stray bit
    });
    const CFontProperty p = ReadBack(data);
    EXPECT_EQ(p.xscale, 0.5f);
    EXPECT_EQ(p.left, 0.0f) << "absent floats keep their values";
    EXPECT_EQ(p.entirealpha, 1.0f);
    EXPECT_EQ(p.size, 30u);
    EXPECT_EQ(p.rubysize, 10u);
    // Out of 0x15 only italic reaches the style; the outline flag becomes width 1 for both the
    // body and the ruby, and the stray 0x10 bit leaves no trace.
    EXPECT_EQ(p.style, CTextLayer::kStyleItalic);
    EXPECT_EQ(p.outline, 1u);
    EXPECT_EQ(p.rubyoutline, 1u);
    EXPECT_EQ(p.shadow, 0u);
}

TEST(FontPropertyTest, ShortDataKeepsTheRest) {
    CFontProperty original;
    original.size = 40;
    auto data = Written([&](CSerializer& s) { original.Serialize(s); }, true);
    // Cut two bytes into the face (it starts at 66 in the untagged form):
    // the fields from there on keep their defaults.
    auto cut = std::make_shared<CMemory>(72u);
    // Only the first 72 bytes are copied into a new buffer, so the read runs out partway through
    // the face.
    std::memcpy(cut->GetData(), data->GetData(), 72);
    const CFontProperty p = ReadBack(cut, true);
    // The size written as 40 lies past the cut, so the default 24 remains.
    EXPECT_EQ(p.size, 24u);
    EXPECT_EQ(p.face, "") << "a string whose bytes run out is empty";
}

TEST(FontPropertyTest, MovingLeavesTheFacesEmpty) {
    CFontProperty source = Parsed({{"face", "A"}, {"rubyface", "B"}, {"size", "9"}, {"overflow", "1"}});
    CFontProperty target;
    // Move assignment must still carry over every field; the source's faces are then checked to be
    // empty.
    target = std::move(source);
    EXPECT_EQ(target.face, "A");
    EXPECT_EQ(target.rubyface, "B");
    EXPECT_EQ(target.size, 9u);
    EXPECT_EQ(target.overflow, 1);
    EXPECT_TRUE(source.face.empty() && source.rubyface.empty());
}

}  // namespace
}  // namespace velmora
