// The back-log's scroll view on a window-less stage: the pages it shows are
// replayed and drawn at their places in the column, scrolled to the bottom.
#include <functional>
#include <string>

#include "scoped_environment.h"
#include "stage/stage_fixture.h"
#include "platform/charset.h"
#include "text/back_log.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"
#include "text/text_layer.h"

namespace velmora {
namespace {

class StageBackLogTest : public StageTest {
protected:
    ~StageBackLogTest() override {
        m_backLog.reset();
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }
    // A frame on a cleared screen: with layers in the scene the stage leaves the last frame under the next.
    void ClearedFrame() {
        m_renderer->Clear();
        m_stage->RequestRedraw();
        Frame();
    }
    // Lit pixels in the rows [top, bottom).
    int InkInRows(int top, int bottom, int width) {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x) ink += ScreenPixel(x, y) != 0;
        return ink;
    }

    // A 160 x 100 stage whose root shows the back-log's column of two pages
    // of 60 rows each (content 120, scroll limit -20), not yet started.
    CStage& StageWithColumn() {
        CStage& stage = MakeStage(kWidth, kHeight, kWidth, kHeight);
        CLinkableTextLayer& message = *stage.GetCurrentTextLayer();
        CBackLog::SHost host;
        host.stageMargins = [&stage] { return FloatPoint(stage.GetMarginX(), stage.GetMarginY()); };
        m_backLog = std::make_shared<CBackLog>(stage.GetRenderer(), &message, host);
        CScriptBlock print("print");
        print.SetAttribute("data", platform::Utf16ToShiftJis(u"テスト"));
        for (int i = 0; i < 2; ++i) {
            m_backLog->AddPage(message, {}, {print}, false, "");
            m_backLog->GetPages().back().bottom = 59.0f;
        }
        stage.GetRootLayer()->SetChild(
            "log", std::make_shared<CVelmoraLayer>(stage.GetRenderer(), stage.GetSurfaceManager(), m_backLog, true));
        stage.GetRootLayer()->Flip();
        return stage;
    }

    static constexpr int kWidth = 160, kHeight = 100;
    std::shared_ptr<CBackLog> m_backLog;
};

TEST_F(StageBackLogTest, TheShownPagesAreDrawnAtTheirPlacesInTheColumn) {
    StageWithColumn();
    Frame();
    ClearedFrame();

    ASSERT_EQ(m_backLog->GetScrollLimit(), -20.0f);
    EXPECT_EQ(m_backLog->GetY(), -20.0f);
    EXPECT_EQ(m_backLog->GetFirstShown(), 0);
    EXPECT_EQ(m_backLog->GetLastShown(), 1);
    // The glyphs stand in rows 10 to 30 of their page: the first page's
    // show only in part, the second page's from row 50.
    EXPECT_GT(InkInRows(0, 10, kWidth), 0);
    EXPECT_EQ(InkInRows(10, 50, kWidth), 0);
    EXPECT_GT(InkInRows(50, 70, kWidth), 0);
    EXPECT_EQ(InkInRows(70, kHeight, kWidth), 0);

    m_backLog->SetY(0.0f);  // scrolled to the top: both pages 60 rows apart
    ClearedFrame();
    EXPECT_EQ(InkInRows(0, 10, kWidth), 0);
    EXPECT_GT(InkInRows(10, 30, kWidth), 0);
    EXPECT_EQ(InkInRows(30, 70, kWidth), 0);
    EXPECT_GT(InkInRows(70, 90, kWidth), 0);
    EXPECT_EQ(InkInRows(90, kHeight, kWidth), 0);
}

// The column's pages are layers of the back-log's own, outside the tree:
// their changes, and pages that go, are the back-log's. Each change of the
// column is drawn at once, every frame left undrawn would have shown the
// same picture, and a column at rest costs no frame.
TEST_F(StageBackLogTest, EveryChangeOfTheColumnIsDrawn) {
    const ScopedEnvironment checking("VELMORA_CHECK_SKIPPED_FRAMES", "1");
    int reports = 0;
    StageWithColumn().SetSkippedFrameReport([&] { ++reports; });
    const struct {
        const char* name;
        std::function<void()> change;
        bool pages;  // some show
    } kChanges[] = {
        {"the view's start", [] {}, true},
        {"a scroll", [&] { m_backLog->SetY(0.0f); }, true},
        {"the view started again, at the bottom", [&] { m_backLog->ResetViews(); }, true},
        {"every page taken away", [&] { m_backLog->Clear(); }, false},
    };
    for (const auto& c : kChanges) {
        SCOPED_TRACE(c.name);
        const int presents = m_renderer->m_presents;
        c.change();
        Frame();
        EXPECT_EQ(m_renderer->m_presents - presents, 1);
        for (int i = 0; i < 4; ++i) Frame();
        EXPECT_EQ(m_renderer->m_presents - presents, 1) << "a column at rest is not drawn again";
        EXPECT_EQ(InkInRows(0, kHeight, kWidth) > 0, c.pages);
        EXPECT_EQ(reports, 0);
    }
}

}  // namespace
}  // namespace velmora
