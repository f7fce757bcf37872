// The back-log's scroll view: placing the pages, scrolling within the limit,
// and replaying only the pages in the visible area.
#include <gtest/gtest.h>

#include "stage/memory_renderer.h"
#include "text/back_log_fixture.h"

namespace velmora {
namespace {

// A screen 200 rows high; pages whose bottom - top are 100 and 200; margins 10, 5 and 20.
class BackLogScrollViewTest : public test::BackLogTest {
protected:
    BackLogScrollViewTest() {
        CBackLog::SHost host;
        host.stageMargins = [this] { return m_margins; };
        MakeBackLog(std::make_shared<CMemoryRenderer>(100, 200), std::move(host));
        AddText("a");
        AddText("bb");
        m_backLog->GetPages()[0].bottom = 100.0f;
        m_backLog->GetPages()[1].bottom = 200.0f;
        m_backLog->SetMarginTop(10.0f);
        m_backLog->SetMarginMiddle(5.0f);
        m_backLog->SetMarginBottom(20.0f);
    }
    void Update() { m_backLog->Update(CMatrix2D(), 1.0f); }
    bool HasLayer(size_t page) { return m_backLog->GetPages()[page].layer != nullptr; }

    FloatPoint m_margins;
};

TEST_F(BackLogScrollViewTest, TheFirstPassStacksThePagesAndScrollsToTheBottom) {
    Update();
    const auto& pages = m_backLog->GetPages();
    EXPECT_EQ(pages[0].offset, 10.0f);
    EXPECT_EQ(pages[1].offset, 116.0f);
    EXPECT_EQ(pages[1].placed[1], 116.0f);
    EXPECT_EQ(pages[1].placed[3], 316.0f);
    EXPECT_EQ(m_backLog->GetScrollLimit(), -142.0f);  // 200 - 342
    EXPECT_EQ(m_backLog->GetY(), -142.0f);
    // Rows 142 to 341 are seen: the first page (10 to 110) is not.
    EXPECT_EQ(m_backLog->GetFirstShown(), 1);
    EXPECT_EQ(m_backLog->GetLastShown(), 1);
    EXPECT_FALSE(HasLayer(0));
    ASSERT_TRUE(HasLayer(1));
    EXPECT_EQ(pages[1].layer->GetY(), 116.0f);
    EXPECT_EQ(pages[1].layer->GetCharCount(), 2);
    EXPECT_EQ(pages[1].layer->GetProperty().top, 0.0f) << "the page starts at its layer's top";
}

TEST_F(BackLogScrollViewTest, MarginsOfTheStageShrinkTheVisibleArea) {
    m_margins = FloatPoint(0.0f, 20.0f);
    Update();
    EXPECT_EQ(m_backLog->GetScrollLimit(), -182.0f);  // 160 - 342
}

TEST_F(BackLogScrollViewTest, SetYStaysBetweenTheLimitAndZero) {
    m_backLog->SetY(-50.0f);
    EXPECT_EQ(m_backLog->GetY(), 0.0f) << "before the view starts the limit is 0: nothing moves";
    Update();
    const struct { float from, to, result; } kCases[] = {
        {-100.0f, 5.0f, 0.0f}, {-100.0f, -500.0f, -142.0f}, {-100.0f, -30.0f, -30.0f}, {0.0f, -142.0f, -142.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.to);
        m_backLog->SetY(c.from);
        m_backLog->SetY(c.to);
        EXPECT_EQ(m_backLog->GetY(), c.result);
    }
}

TEST_F(BackLogScrollViewTest, PagesLeavingTheAreaLoseTheirLayersAndComeBackReplayed) {
    Update();
    m_backLog->SetY(0.0f);  // rows 0 to 199: both pages
    Update();
    EXPECT_EQ(m_backLog->GetFirstShown(), 0);
    EXPECT_EQ(m_backLog->GetLastShown(), 1);
    ASSERT_TRUE(HasLayer(0));
    EXPECT_EQ(m_backLog->GetPages()[0].layer->GetCharCount(), 1);

    m_backLog->SetY(-142.0f);
    Update();
    EXPECT_EQ(m_backLog->GetFirstShown(), 1);
    EXPECT_FALSE(HasLayer(0));
    m_backLog->SetY(0.0f);
    Update();
    ASSERT_TRUE(HasLayer(0));
    EXPECT_EQ(m_backLog->GetPages()[0].layer->GetCharCount(), 1);
}

TEST_F(BackLogScrollViewTest, WithNoPageInTheAreaTheFirstOneInItTakesOver) {
    AddText("ccc");  // rows 322 to 622; content 648, limit -448: only this page is seen
    m_backLog->GetPages()[2].bottom = 300.0f;
    Update();
    ASSERT_EQ(m_backLog->GetScrollLimit(), -448.0f);
    ASSERT_EQ(m_backLog->GetFirstShown(), 2);
    m_backLog->SetY(0.0f);  // the view jumps from the third page to the first two
    Update();
    EXPECT_EQ(m_backLog->GetFirstShown(), 0);
    EXPECT_EQ(m_backLog->GetLastShown(), 1);
    EXPECT_TRUE(HasLayer(0));
    EXPECT_TRUE(HasLayer(1));
    EXPECT_FALSE(HasLayer(2)) << "the page that left gives its layer back";
}

TEST_F(BackLogScrollViewTest, ClosingOrClearingEndsTheViewAndANewPageWaitsForTheNextStart) {
    Update();
    AddText("ccc");  // while the view runs: no place yet
    m_backLog->GetPages()[2].bottom = 100.0f;
    m_backLog->SetY(-142.0f);
    Update();
    EXPECT_EQ(m_backLog->GetLastShown(), 1);
    EXPECT_FALSE(HasLayer(2));

    m_backLog->Close();  // no bound layer: the scroll view ends
    EXPECT_EQ(m_backLog->GetFirstShown(), -1);
    EXPECT_EQ(m_backLog->GetLastShown(), -1);
    EXPECT_EQ(m_backLog->GetScrollLimit(), 0.0f);
    EXPECT_FALSE(HasLayer(1));
    Update();  // laid out again, the new page at the bottom
    EXPECT_EQ(m_backLog->GetLastShown(), 2);
    EXPECT_TRUE(HasLayer(2));
    EXPECT_EQ(m_backLog->GetPages()[2].offset, 322.0f);

    m_backLog->Clear();
    EXPECT_EQ(m_backLog->GetFirstShown(), -1);
    EXPECT_EQ(m_backLog->GetScrollLimit(), 0.0f);
    Update();  // no page: nothing
    EXPECT_EQ(m_backLog->GetFirstShown(), -1);
    m_backLog->Render(CMatrix2D(), 1.0f);
}

TEST_F(BackLogScrollViewTest, DroppingTheOldestPageKeepsTheRangeOnItsPages) {
    Update();  // showing page 1
    for (int i = 0; i < 99; ++i) AddText("x");  // 101 pages
    AddText("y");                               // page 0 goes; the shown page is now page 0
    EXPECT_EQ(m_backLog->GetFirstShown(), 0);
    EXPECT_EQ(m_backLog->GetLastShown(), 0);
    EXPECT_TRUE(HasLayer(0));
    Update();
    m_backLog->Render(CMatrix2D(), 1.0f);
    EXPECT_EQ(m_backLog->GetLastShown(), 0) << "the pages added meanwhile have no place yet";
}

}  // namespace
}  // namespace velmora
