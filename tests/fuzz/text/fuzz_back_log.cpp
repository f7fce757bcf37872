// Feeds arbitrary bytes to the back-log's saved-form reader, as a slot save's
// back-log field reads them, then walks every loaded page through the page
// view and lays out the scroll view, over a font of fixed advances. The first
// byte picks the layout (0 tagged, 1 legacy, 2 untagged); the rest is the data.
// Outline and shadow widths are kept small before the replay: the glyph
// renderer's time grows with their square, which is its own matter.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fixed_advance_font.h"
#include "../record_input.h"
#include "stage/memory_renderer.h"
#include "text/back_log.h"
#include "text/font.h"
#include "text/font_renderer.h"
#include "text/text_layer.h"

using namespace velmora;
using fuzzing::CFixedFont;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    CSerializer reader;
    if (fuzzing::BeginRecord(bytes, size, reader)) return 0;
    static auto screen = std::make_shared<CMemoryRenderer>(64, 48);
    auto fonts = MakeFontRenderer({std::make_shared<CFixedFont>()}, screen);
    CLinkableTextLayer message(fonts, screen);
    message.GetProperty().width = 64.0f;
    message.GetProperty().height = 48.0f;
    CBackLog backLog(screen, &message, CBackLog::SHost{});
    backLog.Deserialize(reader);
    for (CBackLog::FontList& fonts : backLog.GetPageFonts()) {
        for (CFontProperty& font : fonts) {
            for (uint32_t* width : {&font.outline, &font.shadow, &font.rubyoutline, &font.rubyshadow})
                *width = std::min(*width, 4u);
        }
    }
    for (CBackLog::TagList& tags : backLog.GetPageTags()) {
        for (CScriptBlock& tag : tags) {
            for (const char* key : {"outline", "shadow", "rubyoutline", "rubyshadow"}) tag.GetAttributes().erase(key);
        }
    }

    auto view = std::make_shared<CLinkableTextLayer>(fonts, screen);
    if (!backLog.Open(view))
        while (!backLog.Scroll(true, false) && backLog.GetFirstShown() > 0) {}
    backLog.Close();
    backLog.Update(CMatrix2D(), 1.0f);
    backLog.SetY(-1.0e9f);
    backLog.Update(CMatrix2D(), 1.0f);
    backLog.Render(CMatrix2D(), 1.0f);
    return 0;
}
