// Text reaches the screen: "テスト" printed into the default message layer in
// the default face, drawn by a window-less stage with the installed fonts, at
// once or revealed glyph by glyph.
#include <string>

#include "display/tween_registry.h"
#include "stage/stage_fixture.h"
#include "platform/charset.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"
#include "text/text_layer.h"

namespace velmora {
namespace {

class StageTextTest : public StageTest {
protected:
    static constexpr int kWidth = 160, kHeight = 80;

    ~StageTextTest() override {
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }

    // A stage of kWidth x kHeight whose current message layer has its text box
    // at (20, 24), 100 x 40, and holds "テスト".
    CLinkableTextLayer& PrintTest() {
        CStage& stage = MakeStage(kWidth, kHeight, kWidth, kHeight);
        CLinkableTextLayer& text = *stage.GetCurrentTextLayer();
        CTextLayer::CProperty& box = text.GetProperty();
        box.left = 20.0f;
        box.top = 24.0f;
        box.width = 100.0f;
        box.height = 40.0f;
        EXPECT_EQ(text.Print(platform::Utf16ToShiftJis(u"テスト").c_str()), 3);
        return text;
    }
    // Which thirds of the text's width have ink in the base row, as "#" or ".".
    std::string InkedThirds(float textWidth) {
        std::string thirds;
        for (int i = 0; i < 3; ++i) {
            bool ink = false;
            const int from = 20 + static_cast<int>(textWidth * static_cast<float>(i) / 3.0f);
            const int to = 20 + static_cast<int>(textWidth * static_cast<float>(i + 1) / 3.0f);
            for (int x = from; x < to && !ink; ++x) {
                for (int y = 32; y < 64 && !ink; ++y) ink = ScreenPixel(x, y) != 0;
            }
            thirds += ink ? '#' : '.';
        }
        return thirds;
    }

    // The screen as text, one character per 2 x 2 pixels: '#' where any is lit.
    std::string Picture(int width, int height) {
        std::string picture = "\n";
        for (int y = 0; y < height; y += 2) {
            for (int x = 0; x < width; x += 2) {
                const bool lit = ScreenPixel(x, y) | ScreenPixel(x + 1, y) | ScreenPixel(x, y + 1) |
                                 ScreenPixel(x + 1, y + 1);
                picture += lit ? '#' : '.';
            }
            picture += '\n';
        }
        return picture;
    }
};

TEST_F(StageTextTest, PrintedTextShowsInsideTheTextBoxOnly) {
    CLinkableTextLayer& text = PrintTest();
    ASSERT_FALSE(text.GetLines().empty());
    Frame();

    // The ruby row (8 px) is empty; the glyphs stand in the base row below it.
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inBox = x >= 20 && x < 120 && y >= 24 && y < 64;
            if (ScreenPixel(x, y) != 0) ++(inBox ? inside : outside);
        }
    }
    EXPECT_GT(inside, 100) << Picture(kWidth, kHeight);
    EXPECT_EQ(outside, 0) << Picture(kWidth, kHeight);
    // Three characters side by side: each third of the text's width has ink.
    const float textWidth = text.GetTextWidth();
    EXPECT_GT(textWidth, 50.0f);
    EXPECT_EQ(InkedThirds(textWidth), "###") << Picture(kWidth, kHeight);
}

TEST_F(StageTextTest, RevealedTextAppearsGlyphByGlyph) {
    CLinkableTextLayer& text = PrintTest();
    CTextLayer::CTweenInfo fade;
    fade.param = 2;  // alpha from 0, 50 ms per glyph, one glyph every 100 ms
    fade.diff = -1.0f;
    fade.time = 50;
    fade.delay = 100;
    text.TweenNewChars({fade}, false);
    const float textWidth = text.GetTextWidth();
    const struct { uint32_t time; const char* thirds; } kFrames[] = {
        {1000, "..."}, {1060, "#.."}, {1160, "##."}, {1260, "###"}};
    for (const auto& frame : kFrames) {
        SCOPED_TRACE(frame.time);
        UpdateTweens(frame.time);
        Frame();
        EXPECT_EQ(InkedThirds(textWidth), frame.thirds) << Picture(kWidth, kHeight);
    }
    EXPECT_TRUE(text.AreInTweensFinished());
}

}  // namespace
}  // namespace velmora
