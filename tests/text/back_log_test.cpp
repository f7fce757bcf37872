// The back-log: recording pages, replaying their tags, the page view and the saved form.
#include "text/back_log.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <cmath>
#include <limits>

#include "display/tween_registry.h"
#include "resources/globals.h"
#include "resources/serializer.h"
#include "text/back_log_fixture.h"
#include "text/text_link.h"

namespace velmora {
namespace {

using test::BackLogTest;
using test::FontOfSize;
using test::Print;
using test::Tag;


// A page is recorded only if its tags include a print tag; the cap is 101 pages, and adding one
// more drops the oldest while the font and tag lists stay in step.
TEST_F(BackLogTest, APageNeedsAPrintTagAndTheOldestGoesAboveTheCap) {
    m_backLog->AddPage(*m_layer, {}, {Tag("rt"), Tag("font", {{"size", "10"}})}, true, "");
    EXPECT_EQ(PageCount(), 0u);

    for (int i = 0; i < 101; ++i) AddText("p" + std::to_string(i));
    ASSERT_EQ(PageCount(), 101u);
    AddText("newest");
    ASSERT_EQ(PageCount(), 101u);
    // p0 was dropped by the 102nd page, so p1 is now the oldest.
    EXPECT_EQ(m_backLog->GetPageTags().front().front().GetAttribute("data"), "p1");
    EXPECT_EQ(m_backLog->GetPageTags().back().front().GetAttribute("data"), "newest");
    EXPECT_EQ(m_backLog->GetPageFonts().size(), 101u);
}

// The page's extent comes from the message layer's current lines, not from the text passed to
// AddText. Print returns the layer's running character count (4, then 6). The longer line is 4
// characters of 10 across, so right is 40 - 1 = 39; two lines of 30 give bottom 60 - 1 = 59.
TEST_F(BackLogTest, ThePageTakesTheExtentOfTheMessageLayersLines) {
    ASSERT_EQ(m_layer->Print("abcd"), 4);  // 40 x 30
    m_layer->NewLine(false);
    ASSERT_EQ(m_layer->Print("ab"), 6);
    AddText("abcd");
    const CBackLog::CPage& page = m_backLog->GetPages().back();
    EXPECT_EQ(page.left, 0.0f);
    EXPECT_EQ(page.top, 0.0f);
    EXPECT_EQ(page.right, 39.0f);   // far edges included, as in every rectangle of the scene
    EXPECT_EQ(page.bottom, 59.0f);  // two lines of 30
}

// The last font of the stack is always kept. Each close that finds none of the page's own fonts
// left to close reaches one older font, which is kept as well. Example "one close of an older
// font": the font tag pushes one, the first close pops it, and the second reaches 30, giving {30,
// 40}.
TEST_F(BackLogTest, IncludedFontsAreTheOnesThePageClosesPlusItsOwn) {
    const CBackLog::FontList stack{FontOfSize(10), FontOfSize(20), FontOfSize(30), FontOfSize(40)};
    const struct { const char* name; CBackLog::TagList tags; std::vector<uint32_t> sizes; } kCases[] = {
        {"no close", {Print("a")}, {40}},
        {"one close of an older font", {Tag("font"), Print("a"), Tag("/font"), Tag("/font")}, {30, 40}},
        {"two closes", {Tag("/font"), Print("a"), Tag("/font")}, {20, 30, 40}},
        {"more closes than fonts", {Tag("/font"), Tag("/font"), Tag("/font"), Tag("/font"), Print("a")},
         {10, 20, 30, 40}},
        {"closes after a fontinit reach no older font", {Tag("/font"), Tag("fontinit"), Tag("/font"), Print("a")},
         {30, 40}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_backLog->AddPage(*m_layer, stack, c.tags, true, "");
        std::vector<uint32_t> sizes;
        for (const CFontProperty& font : m_backLog->GetPageFonts().back()) sizes.push_back(font.size);
        EXPECT_EQ(sizes, c.sizes);
        // When fonts are kept, every tag is kept as given.
        EXPECT_EQ(m_backLog->GetPageTags().back().size(), c.tags.size());
    }
    m_backLog->AddPage(*m_layer, {}, {Tag("font"), Print("a")}, true, "");  // no stack: no fonts
    EXPECT_TRUE(m_backLog->GetPageFonts().back().empty());
}

// Without fonts, fontinit, font and /font are dropped even when a stack is given. Each kept print
// carries the annotation, other tags such as rt do not, and the page records it.
TEST_F(BackLogTest, WithoutFontsTheFontTagsGoAndTheAnnotationMarksThePrints) {
    const CBackLog::TagList tags{Tag("fontinit"), Tag("font"), Print("a"), Tag("rt"), Tag("/font"), Print("b")};
    m_backLog->AddPage(*m_layer, {FontOfSize(10)}, tags, false, "chapter 1");
    EXPECT_TRUE(m_backLog->GetPageFonts().back().empty());
    const CBackLog::TagList& kept = m_backLog->GetPageTags().back();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].GetAttribute("annotation"), "chapter 1");
    EXPECT_EQ(kept[1].GetName(), "rt");
    EXPECT_EQ(kept[1].GetAttributes().count("annotation"), 0u);
    EXPECT_EQ(kept[2].GetAttribute("annotation"), "chapter 1");
    EXPECT_EQ(m_backLog->GetPages().back().annotation, "chapter 1");
}

// Each block of the replayed page by its width: ASCII is half the size wide.
TEST_F(BackLogTest, ReplayFollowsTheFontStackRubyAndLineTags) {
    // Size 20 makes one ASCII character 10 wide, which is the unit in the expected widths.
    const CBackLog::FontList base{FontOfSize(20)};
    using Widths = std::vector<std::vector<float>>;  // per line, each block's width
    const struct { const char* name; CBackLog::FontList fonts; CBackLog::TagList tags; Widths widths; } kCases[] = {
        {"the last font of the list styles the page", {FontOfSize(10), FontOfSize(40)}, {Print("a")}, {{20}}},
        {"a font tag and its close", base, {Tag("font", {{"size", "40"}}), Print("a"), Tag("/font"), Print("b")},
         {{20, 10}}},
        {"a close with one font changes nothing", base, {Tag("/font"), Print("a")}, {{10}}},
        {"fontinit goes back to the default it carries, and no close reaches below it", base,
         {Tag("font", {{"size", "60"}}), Print("a"), Tag("fontinit", {{"size", "40"}}), Print("b"), Tag("/font"),
          Print("c")},
         {{30, 20, 20}}},
        {"an excluded font is still pushed", base,
         {Tag("font", {{"size", "40"}}), Tag("font", {{"size", "60"}, {"exclude_backlog", "1"}}), Print("a"),
          Tag("/font"), Print("b")},
         {{20, 20}}},
        {"exclude_backlog 0 or empty does not exclude", base,
         {Tag("font", {{"size", "40"}, {"exclude_backlog", "0"}}), Print("a"),
          Tag("font", {{"size", "60"}, {"exclude_backlog", ""}}), Print("b")},
         {{20, 30}}},
        {"a voice styles like a font", base,
         {Tag("voice", {{"size", "40"}}), Print("a"), Tag("/voice"), Print("b")}, {{20, 10}}},
        {"ruby gathers the prints", base,
         {Tag("ruby", {{"text", "r"}}), Print("a"), Print("b"), Tag("/ruby"), Print("c")}, {{20, 10}}},
        {"a second ruby and a stray close are ignored", base,
         {Tag("/ruby"), Tag("ruby", {{"text", "r"}}), Print("a"), Tag("ruby", {{"text", "s"}}), Print("b"),
          Tag("/ruby")},
         {{20}}},
        {"rt starts a line", base, {Print("a"), Tag("rt"), Print("b")}, {{10}, {10}}},
        {"rt omitting a blank line", base, {Tag("rt", {{"omitblankline", ""}}), Print("a")}, {{10}}},
        {"rt keeping a blank line", base, {Tag("rt", {{"omitblankline", "0"}}), Print("a")}, {{}, {10}}},
        {"other tags are skipped", base, {Tag("l"), Print("a"), Tag("wait")}, {{10}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto layer = Replay(c.fonts, c.tags);
        std::vector<std::vector<float>> widths;
        for (const auto& line : layer->GetLines()) {
            widths.emplace_back();
            for (const auto& block : line->GetBlocks()) widths.back().push_back(block->GetBlockWidth());
        }
        EXPECT_EQ(widths, c.widths);
    }
    // A null layer must not be touched or fail.
    m_backLog->RenderPage(nullptr, base, {Print("a")}, false);  // no layer: nothing happens
}

// Only the voiced print becomes a link, and clicking it passes the voice tag to the host's
// playVoice.
TEST_F(BackLogTest, AVoicesTextIsALinkThatPlaysItAgain) {
    std::vector<std::string> played;
    CBackLog::SHost host;
    host.playVoice = [&played](CScriptBlock& voice) { played.push_back(voice.GetAttribute("file")); };
    MakeBackLog(m_graphics, host);
    const auto layer = Replay({}, {Print("a"), Tag("voice", {{"file", "v1"}}), Print("b"), Tag("/voice"), Print("c")});
    ASSERT_EQ(layer->GetLinks().size(), 1u);
    const auto& link = layer->GetLinks()[0];
    ASSERT_EQ(link->GetChars().size(), 1u) << "only the voice's text";
    link->GetChars()[0]->OnClick();
    // The click only marks the link; the host is called when the link is polled, and the link
    // closes afterwards.
    link->Poll();
    EXPECT_EQ(played, std::vector<std::string>{"v1"});
    EXPECT_FALSE(layer->IsLinkOpen());
}

// Open and Scroll return true when nothing can be shown, which tells the caller to close. A
// successful Open shows the newest page, here index 2 with 3 characters.
TEST_F(BackLogTest, ThePageViewTurnsThroughThePages) {
    const auto view = std::make_shared<CLinkableTextLayer>(m_fontRenderer, m_graphics);
    view->GetProperty() = m_layer->GetProperty();
    EXPECT_TRUE(m_backLog->Open(view)) << "no page";
    AddText("a");
    AddText("bb");
    AddText("ccc");
    EXPECT_TRUE(m_backLog->Open(nullptr)) << "no layer";
    EXPECT_TRUE(m_backLog->Scroll(true, false)) << "not open";

    ASSERT_FALSE(m_backLog->Open(view));
    EXPECT_EQ(view->GetCharCount(), 3);
    EXPECT_EQ(m_backLog->GetFirstShown(), 2);
    // Each step gives the keys, the return value, and the page and character count expected
    // afterwards.
    const struct { bool back, forward, result; int32_t page; int32_t chars; } kSteps[] = {
        {false, false, false, 2, 3},  // neither: nothing
        {true, false, false, 1, 2},   {true, true, false, 0, 1},  // back wins over forward
        {true, false, false, 0, 1},   // the oldest page stays
        {false, true, false, 1, 2},   {false, true, false, 2, 3},
        {false, true, true, 2, 3},    // past the newest: the caller closes
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.page);
        EXPECT_EQ(m_backLog->Scroll(s.back, s.forward), s.result);
        EXPECT_EQ(m_backLog->GetFirstShown(), s.page);
        EXPECT_EQ(view->GetCharCount(), s.chars);
    }
    // Closing unbinds the view, empties its text and makes Scroll report nothing to page again.
    m_backLog->Close();
    EXPECT_EQ(m_backLog->GetBoundLayer(), nullptr);
    EXPECT_EQ(m_backLog->GetFirstShown(), -1);
    EXPECT_EQ(view->GetCharCount(), 0);
    EXPECT_TRUE(m_backLog->Scroll(true, false));
}

// Fades of 300 ms: the arriving text from alpha 0, the leaving text to it.
TEST_F(BackLogTest, PageTurnsAnimateTheLeavingAndTheArrivingText) {
    // Param 2 with diff -1 over 300 is the fade the comment above describes. Fades are set only
    // for the directions listed here; opening and turning back still start both an arriving and a
    // leaving fade.
    CTextLayer::CTweenInfo fade;
    fade.param = 2;
    fade.diff = -1.0f;
    fade.time = 300;
    CTextLayer::CTweenInfo fadeOut = fade;
    fadeOut.out = true;
    m_backLog->GetTweens(CBackLog::kDownIn) = {fade};
    m_backLog->GetTweens(CBackLog::kDownOut) = {fadeOut};
    m_backLog->GetTweens(CBackLog::kUpOut) = {fadeOut};
    AddText("a");
    AddText("bb");
    const auto view = std::make_shared<CLinkableTextLayer>(m_fontRenderer, m_graphics);
    view->GetProperty() = m_layer->GetProperty();

    ASSERT_FALSE(m_backLog->Open(view));
    EXPECT_FALSE(view->AreInTweensFinished()) << "the newest page arrives";
    // Two updates 400 apart, longer than the 300 fade, let the arriving text finish.
    UpdateTweens(1000);
    UpdateTweens(1400);
    ASSERT_TRUE(view->AreInTweensFinished());

    ASSERT_FALSE(m_backLog->Scroll(true, false));
    EXPECT_FALSE(view->AreOutTweensFinished()) << "the newer page leaves";
    EXPECT_FALSE(view->AreInTweensFinished()) << "the older one arrives";
    EXPECT_EQ(view->GetCharCount(), 1);
    UpdateTweens(2000);
    UpdateTweens(2400);
    UpdateTweens(2500);
    EXPECT_TRUE(view->AreOutTweensFinished());
    EXPECT_TRUE(view->AreInTweensFinished());

    m_backLog->Close();
    EXPECT_FALSE(view->AreOutTweensFinished()) << "closing turns the text out too";
    UpdateTweens(3000);
    UpdateTweens(3400);
    UpdateTweens(3500);
    EXPECT_TRUE(view->AreOutTweensFinished());
    // The tweens live in a global registry, so they are cleared here to keep them out of later
    // tests.
    ClearGlobalTweens();
}

// Clearing drops all pages and ends the view even while it is open.
TEST_F(BackLogTest, ClearingEndsThePageView) {
    const auto view = std::make_shared<CLinkableTextLayer>(m_fontRenderer, m_graphics);
    AddText("a");
    AddText("b");
    ASSERT_FALSE(m_backLog->Open(view));
    m_backLog->Clear();
    EXPECT_EQ(PageCount(), 0u);
    EXPECT_TRUE(m_backLog->Scroll(true, false)) << "nothing left to page";
}

// Tween descriptions as a save-data extension would write them: two fields.
class CTestTweenWriter : public ISerializerExtension {
public:
    // The payload arrives as a tween pointer inside boost::any. Any other payload returns false
    // and is left alone. Only param and time are written, as fields 1 and 2.
    bool Write(CSerializer& s, boost::any payload) override {
        auto* const* info = boost::any_cast<CTextLayer::CTweenInfo*>(&payload);
        if (!info) return false;
        s.WriteInt32((*info)->param, 1);
        s.WriteInt32((*info)->time, 2);
        return true;
    }
    bool Read(CSerializer& s, boost::any payload) override {
        // Reads the same two field ids back into the pointed-to tween.
        auto* const* info = boost::any_cast<CTextLayer::CTweenInfo*>(&payload);
        if (!info) return false;
        s.ReadInt32((*info)->param, 1);
        s.ReadInt32((*info)->time, 2);
        return true;
    }
};

// Registers the tween writer in the global extension list and clears that list afterwards, so no
// other test serializes with it.
class BackLogSaveTest : public BackLogTest {
protected:
    BackLogSaveTest() { g_serializerExtensions.push_back(std::make_shared<CTestTweenWriter>()); }
    ~BackLogSaveTest() override { g_serializerExtensions.clear(); }
    // Finish closes the stream, and Flatten gives one memory block a reader can attach.
    std::shared_ptr<CMemory> Saved(const CBackLog& backLog) {
        CSerializer writer;
        backLog.Serialize(writer);
        writer.Finish();
        return writer.GetStream()->Flatten();
    }
};

TEST_F(BackLogSaveTest, PagesFontsTagsAndTweensComeBack) {
    ASSERT_EQ(m_layer->Print("ab"), 2);
    m_backLog->AddPage(*m_layer, {FontOfSize(10), FontOfSize(30)},
                       {Tag("/font"), Print("ab"), Tag("rt", {{"omitblankline", "1"}})}, true, "note");
    AddText("c");
    CTextLayer::CTweenInfo info;
    info.param = 2;
    info.time = 300;
    m_backLog->GetTweens(CBackLog::kUpOut).push_back(info);

    // A second back-log over the same layer receives the saved form.
    CBackLog loaded(m_graphics, m_layer.get(), CBackLog::SHost{});
    CSerializer reader;
    reader.Attach(Saved(*m_backLog));
    loaded.Deserialize(reader);

    ASSERT_EQ(loaded.GetPages().size(), 2u);
    // The layer held "ab": 20 across and 30 high, far edges included.
    EXPECT_EQ(loaded.GetPages()[0].right, 19.0f);
    EXPECT_EQ(loaded.GetPages()[0].bottom, 29.0f);
    EXPECT_EQ(loaded.GetPages()[0].annotation, "note");
    ASSERT_EQ(loaded.GetPageFonts()[0].size(), 2u);
    EXPECT_EQ(loaded.GetPageFonts()[0][1].size, 30u);
    // The second page came from AddText, which records no fonts.
    EXPECT_TRUE(loaded.GetPageFonts()[1].empty());
    ASSERT_EQ(loaded.GetPageTags()[0].size(), 3u);
    EXPECT_EQ(loaded.GetPageTags()[0][1].GetAttribute("annotation"), "note");
    EXPECT_EQ(loaded.GetPageTags()[0][2].GetAttribute("omitblankline"), "1");
    EXPECT_EQ(loaded.GetPageTags()[1][0].GetAttribute("data"), "c");
    // Only param and time come back, because the writer saves only those two fields.
    ASSERT_EQ(loaded.GetTweens(CBackLog::kUpOut).size(), 1u);
    EXPECT_EQ(loaded.GetTweens(CBackLog::kUpOut)[0].param, 2);
    EXPECT_EQ(loaded.GetTweens(CBackLog::kUpOut)[0].time, 300);
    EXPECT_TRUE(loaded.GetTweens(CBackLog::kDownIn).empty());
}

// A save with pages but without their lists (damaged or cut short) still
// gives every page its lists, so that paging to it cannot fail.
TEST_F(BackLogSaveTest, MissingListsLeaveEveryPageWithEmptyOnes) {
    // Only the page list, with block id 7, is written, so the font and tag lists are absent from
    // the save.
    CSerializer writer;
    std::deque<CBackLog::CPage> pages(3);
    writer.SerializeBlockList(pages, 7);
    writer.Finish();
    CSerializer reader;
    reader.Attach(writer.GetStream()->Flatten());
    m_backLog->Deserialize(reader);
    ASSERT_EQ(PageCount(), 3u);
    EXPECT_EQ(m_backLog->GetPageFonts().size(), 3u);
    EXPECT_EQ(m_backLog->GetPageTags().size(), 3u);

    const auto view = std::make_shared<CLinkableTextLayer>(m_fontRenderer, m_graphics);
    ASSERT_FALSE(m_backLog->Open(view));
    // A page with empty lists still opens and turns without failing, with no characters shown.
    EXPECT_FALSE(m_backLog->Scroll(true, false));
    EXPECT_EQ(view->GetCharCount(), 0);
}

// NaN and a minus infinity become 0, and a huge right edge is brought down to 1e6.
TEST_F(BackLogSaveTest, ExtentsThatCannotBePlacedAreBounded) {
    CSerializer writer;
    std::deque<CBackLog::CPage> pages(1);
    pages[0].top = std::nanf("");
    pages[0].right = 1.0e30f;
    pages[0].bottom = -std::numeric_limits<float>::infinity();
    writer.SerializeBlockList(pages, 7);
    writer.Finish();
    CSerializer reader;
    reader.Attach(writer.GetStream()->Flatten());
    m_backLog->Deserialize(reader);
    ASSERT_EQ(PageCount(), 1u);
    EXPECT_EQ(m_backLog->GetPages()[0].top, 0.0f);
    EXPECT_EQ(m_backLog->GetPages()[0].right, 1.0e6f);
    EXPECT_EQ(m_backLog->GetPages()[0].bottom, 0.0f);
}

}  // namespace
}  // namespace velmora
