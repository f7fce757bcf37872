// Feeds arbitrary script text to a text layer's Print with arbitrary
// line-breaking settings over a font of fixed advances, starting a new page
// whenever one is full and skipping a unit that fits nowhere, then lays out,
// attaches a click-wait glyph and copies the page. The first four bytes pick
// the charset, the box width, the box height and the rules; the rest is text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixed_advance_font.h"
#include "stage/memory_renderer.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"
#include "text/font.h"
#include "text/font_renderer.h"
#include "text/text_layer.h"

using namespace velmora;
using fuzzing::CFixedFont;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 4) return 0;
    g_charset = bytes[0] % 3;
    static auto graphics = std::make_shared<CMemoryRenderer>(0, 0);
    auto fonts = MakeFontRenderer({std::make_shared<CFixedFont>()}, graphics);
    CLinkableTextLayer layer(fonts, graphics);
    CTextLayer::CProperty& property = layer.GetProperty();
    property.size = 16;
    property.rubysize = 0;
    property.width = static_cast<float>(bytes[1]);
    property.height = static_cast<float>(bytes[2]);
    property.hung = bytes[3] & 1;
    property.align = bytes[3] >> 1 & 3;
    if (bytes[3] & 8) layer.SetWordParts({"a", "b", "-"});
    if (bytes[3] & 16) layer.SetIndent({{"(", ")"}, {"[", "]"}}, bytes[3] >> 6, bytes[3] & 32);
    const std::string text(reinterpret_cast<const char*>(bytes + 4), size - 4);  // stops at a NUL
    const char* p = text.c_str();
    for (int pages = 0; *p && pages < 1000; ++pages) {
        const char* resume = nullptr;
        const int32_t result = layer.Print(p, &resume);
        if (result >= 0) break;
        if (result == CTextLayer::kUnitTooWide) {
            p = resume + MultibyteLength(resume, g_charset);  // drop one character of the unit
        } else {
            p = resume;
            layer.StopAllTweens();  // a new page
        }
    }
    layer.Layout();
    layer.AttachGlyph(std::make_shared<CDisplayObject>());
    std::unique_ptr<IDisplayObject> copy = layer.Clone(true);
    return 0;  // the glyph cache and its pages stay, as in the engine
}
