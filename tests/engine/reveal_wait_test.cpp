// Text revealed glyph by glyph in the current message layer, and the "wait"
// that lasts until the reveal is over.
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/stage.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"
#include "text/text_line.h"

namespace velmora::test {
namespace {

class RevealWaitTest : public EngineTest {
protected:
    ~RevealWaitTest() override {
        m_engine.reset();
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }
    void Frame() { Engine().Update(m_now += 10); }
    std::vector<CTextLayer::COneChar*> Glyphs(CTextLayer& text) {
        std::vector<CTextLayer::COneChar*> glyphs;
        for (const auto& line : text.GetLines())
            for (const auto& block : line->GetBlocks())
                for (const auto& glyph : block->GetChars()) glyphs.push_back(glyph.get());
        return glyphs;
    }

    uint32_t m_now = 1000;
};

TEST_F(RevealWaitTest, AScenarioWaitLastsUntilTheLastGlyphHasFadedIn) {
    ASSERT_TRUE(Boot("[wait scenario=1]\n[vibrate n=1]\n"));
    CTextLayer::CTweenInfo fade;
    fade.param = 2;  // alpha
    fade.diff = -1.0f;
    fade.time = 100;
    fade.delay = 50;
    Engine().GetRevealTweens()[""] = {fade};
    CLinkableTextLayer& text = *Engine().GetStage().GetCurrentTextLayer();
    ASSERT_EQ(text.Print("abc"), 3);
    const std::vector<CTextLayer::COneChar*> glyphs = Glyphs(text);
    ASSERT_EQ(glyphs.size(), 3u);
    for (CTextLayer::COneChar* glyph : glyphs) ASSERT_NE(glyph->GetSprite(), nullptr) << "no installed font";

    Frame();  // runs the wait, which starts the reveal
    ASSERT_EQ(Engine().GetCaret().m_status, kStateWait);
    EXPECT_EQ(glyphs[0]->GetAlpha(), 0.0f);
    // The glyphs arrive 100, 150 and 200 ms after the first frame of the reveal.
    std::vector<int> arrivals(3, -1);
    int ended = -1;
    for (int frame = 0; frame < 30 && ended < 0; ++frame) {
        Frame();
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (arrivals[i] < 0 && glyphs[i]->GetAlpha() == 1.0f) arrivals[i] = frame;
        if (Engine().GetCaret().m_status != kStateWait) ended = frame;
    }
    EXPECT_EQ(arrivals, (std::vector<int>{10, 15, 20}));
    EXPECT_EQ(ended, 20);
    EXPECT_NE(NewLog().find("[vibrate n=\"1\"]"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
