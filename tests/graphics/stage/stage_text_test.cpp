// Text reaches the screen: "テスト" printed into the default message layer in
// the default face, drawn by a window-less stage with the installed fonts.
#include <string>

#include "graphics/stage/stage_fixture.h"
#include "platform/posix/charset.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"
#include "text/text_layer.h"

namespace velmora {
namespace {

class StageTextTest : public StageTest {
protected:
    ~StageTextTest() override {
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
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
    constexpr int kWidth = 160, kHeight = 80;
    CStage& stage = MakeStage(kWidth, kHeight, kWidth, kHeight);
    CLinkableTextLayer& text = *stage.GetCurrentTextLayer();
    CTextLayer::CProperty& box = text.GetProperty();
    box.left = 20.0f;
    box.top = 24.0f;
    box.width = 100.0f;
    box.height = 40.0f;
    const std::string test = platform::Utf16ToShiftJis(u"テスト");
    ASSERT_EQ(text.Print(test.c_str()), 3);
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
    for (int i = 0; i < 3; ++i) {
        bool ink = false;
        const int from = 20 + static_cast<int>(textWidth * static_cast<float>(i) / 3.0f);
        const int to = 20 + static_cast<int>(textWidth * static_cast<float>(i + 1) / 3.0f);
        for (int x = from; x < to && !ink; ++x) {
            for (int y = 32; y < 64 && !ink; ++y) ink = ScreenPixel(x, y) != 0;
        }
        EXPECT_TRUE(ink) << i << Picture(kWidth, kHeight);
    }
}

}  // namespace
}  // namespace velmora
