// Line breaking and layout over the fixed-advance font: wrapping at the box
// edge, the prohibit rules (pull-back, hanging, carrying), indents, alignment,
// stacking and the pivot of the whole-text transforms.
#include <gtest/gtest.h>

#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

using test::TextLayerTest;
using Widths = std::vector<std::vector<float>>;

TEST_F(TextLayerTest, ABlockThatReachesTheEdgeExactlyStillFits) {
    PutMany("a", 10);
    EXPECT_EQ(LineCount(), 1u);
    EXPECT_EQ(Line(0).GetLineWidth(), 100.0f);
    PutMany("a", 1);
    EXPECT_EQ(LineCount(), 2u);
    EXPECT_EQ(m_layer->GetLineY(), 30.0f);
    // The third line fits exactly (90 px), a fourth fills the page.
    PutMany("a", 19);
    EXPECT_EQ(m_layer->PutText("a", ""), CTextLayer::kPageFull);
    EXPECT_EQ(m_layer->GetCharCount(), 30);
}

TEST_F(TextLayerTest, ALineStartMarkHangsOrPullsTheCharacterBeforeItDown) {
    const std::string period = Text("。");
    // Hanging: past the right edge.
    PutMany("a", 10);
    ASSERT_GE(m_layer->PutText(period.c_str(), ""), 0);
    EXPECT_EQ(BlockWidths(), (Widths{{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20}}));
    // Without hanging the last letter comes down with it.
    MakeLayer();
    Property().hung = false;
    PutMany("a", 10);
    ASSERT_GE(m_layer->PutText(period.c_str(), ""), 0);
    EXPECT_EQ(BlockWidths(), (Widths{{10, 10, 10, 10, 10, 10, 10, 10, 10}, {10, 20}}));
    EXPECT_EQ(Line(0).GetCharCount(), 9);
    // A line of one block gives nothing up.
    MakeLayer();
    Property().hung = false;
    Property().width = 20.0f;
    ASSERT_GE(m_layer->PutText(Text("字").c_str(), ""), 0);
    ASSERT_GE(m_layer->PutText(period.c_str(), ""), 0);
    EXPECT_EQ(BlockWidths(), (Widths{{20}, {20}}));
}

TEST_F(TextLayerTest, NoPullBackWhenTheMovedBlockWouldMeetAFullPage) {
    Property().hung = false;
    PutMany("a", 8);
    Property().size = 40;  // 20 px wide, a line of 50 px
    PutMany("B", 1);
    Property().size = 20;
    // The mark fits below (50 + 30 <= 90) but "B" would not (50 + 50): the mark begins the line.
    ASSERT_EQ(m_layer->PutText(Text("。").c_str(), ""), 10);
    EXPECT_EQ(BlockWidths(), (Widths{{10, 10, 10, 10, 10, 10, 10, 10, 20}, {20}}));
}

TEST_F(TextLayerTest, ALineEndMarkGoesToTheNextLineUnlessItIsAlone) {
    const std::string bracket = Text("「");
    PutMany("a", 8);
    ASSERT_GE(m_layer->PutText(bracket.c_str(), ""), 0);  // ends the line at 100
    ASSERT_GE(m_layer->PutText("b", ""), 0);
    EXPECT_EQ(BlockWidths(), (Widths{{10, 10, 10, 10, 10, 10, 10, 10}, {20, 10}}));
    // Alone on its line it stays.
    MakeLayer();
    Property().width = 20.0f;
    ASSERT_GE(m_layer->PutText(bracket.c_str(), ""), 0);
    ASSERT_GE(m_layer->PutText("b", ""), 0);
    EXPECT_EQ(BlockWidths(), (Widths{{20}, {10}}));
    // On a full page it stays too: the block alone is refused.
    MakeLayer();
    Property().height = 30.0f;
    PutMany("a", 8);
    ASSERT_GE(m_layer->PutText(bracket.c_str(), ""), 0);
    EXPECT_EQ(m_layer->PutText("b", ""), CTextLayer::kPageFull);
    EXPECT_EQ(BlockWidths(), (Widths{{10, 10, 10, 10, 10, 10, 10, 10, 20}}));
    EXPECT_EQ(m_layer->GetCharCount(), 9);
}

TEST_F(TextLayerTest, AnOpeningBracketIndentsTheFollowingLines) {
    const std::string open = Text("「"), close = Text("」");
    m_layer->SetIndent({{open, close}}, 1, false);
    Property().height = 300.0f;
    ASSERT_GE(m_layer->PutText(open.c_str(), ""), 0);
    EXPECT_EQ(m_layer->GetIndentStack(), std::deque<float>{20.0f});
    PutMany("a", 9);  // wraps after eight letters
    EXPECT_EQ(BlockWidths(), (Widths{{20, 10, 10, 10, 10, 10, 10, 10, 10}, {20, 10}}));
    EXPECT_TRUE(Block(1, 0).IsPlaceholder());
    m_layer->NewLine(false);
    EXPECT_EQ(BlockWidths().back(), std::vector<float>{20});
    m_layer->NewLine(true);  // a placeholder alone counts as empty
    EXPECT_EQ(LineCount(), 3u);
    ASSERT_GE(m_layer->PutText(close.c_str(), ""), 0);
    EXPECT_TRUE(m_layer->GetIndentStack().empty());
    m_layer->NewLine(false);
    EXPECT_EQ(BlockWidths().back(), std::vector<float>{});

    // In the middle of a line (more glyphs than the range) nothing opens.
    ASSERT_GE(m_layer->PutText("a", ""), 0);
    ASSERT_GE(m_layer->PutText(open.c_str(), ""), 0);
    EXPECT_TRUE(m_layer->GetIndentStack().empty());
}

TEST_F(TextLayerTest, IndentsNestOnlyWhenAllowed) {
    const std::string open = Text("「"), close = Text("」"), inner = Text("『"), innerClose = Text("』");
    for (bool nest : {false, true}) {
        SCOPED_TRACE(nest);
        MakeLayer();
        m_layer->SetIndent({{open, close}, {inner, innerClose}}, 0, nest);
        ASSERT_EQ(m_layer->Print((open + "a" + inner).c_str()), 3);
        EXPECT_EQ(m_layer->GetIndentStack(), nest ? (std::deque<float>{20, 50}) : (std::deque<float>{20}));
        ASSERT_GE(m_layer->PutText(innerClose.c_str(), ""), 0);
        EXPECT_EQ(m_layer->GetIndentStack(), std::deque<float>{20});  // only the inner one closes
    }
}

TEST_F(TextLayerTest, ABlockThatDoesNotFitAfterTheIndentEndsIt) {
    const std::string open = Text("「");
    m_layer->SetIndent({{open, Text("」")}}, 0, false);
    Property().width = 80.0f;
    ASSERT_GE(m_layer->PutText(open.c_str(), ""), 0);
    ASSERT_GE(m_layer->PutText("aaaaaa", ""), 0);  // 80 px: full
    ASSERT_GE(m_layer->PutText("bbbbbbb", ""), 0);  // 70 px after the 20 px indent: too wide
    EXPECT_TRUE(m_layer->GetIndentStack().empty());
    EXPECT_EQ(BlockWidths(), (Widths{{20, 60}, {70}}));
    // A carried mark counts too: the indent would make the line too wide for ever.
    MakeLayer();
    m_layer->SetIndent({{open, Text("」")}}, 0, false);
    Property().height = 300.0f;
    ASSERT_GE(m_layer->PutText(open.c_str(), ""), 0);
    ASSERT_GE(m_layer->PutText("aaaaaa", ""), 0);
    ASSERT_GE(m_layer->PutText(Text("（").c_str(), ""), 0);  // 100 px: full, may not end a line
    ASSERT_GE(m_layer->PutText("bbbbbb", ""), 0);             // 20 + 20 + 60 would be 100: fits
    EXPECT_EQ(BlockWidths(), (Widths{{20, 60}, {20, 20, 60}}));
    ASSERT_GE(m_layer->PutText(Text("（").c_str(), ""), 0);
    ASSERT_GE(m_layer->PutText("ccccccc", ""), 0);            // 20 + 20 + 70: the indent ends
    // The placeholder is the line's first block, so it stays behind alone.
    EXPECT_EQ(BlockWidths(), (Widths{{20, 60}, {20, 20, 60}, {20}, {20, 70}}));
    EXPECT_TRUE(m_layer->GetIndentStack().empty());
}

TEST_F(TextLayerTest, FinishedLinesAreAlignedInTheBox) {
    const struct { uint32_t align; int blocks; std::vector<float> xs; } kCases[] = {
        {CTextLayer::kAlignLeft, 2, {0, 10}},
        {CTextLayer::kAlignCenter, 2, {40, 50}},
        {CTextLayer::kAlignRight, 2, {80, 90}},
        {CTextLayer::kAlignEqualize, 1, {0}},
        {CTextLayer::kAlignEqualize, 2, {0, 90}},
        {CTextLayer::kAlignEqualize, 3, {0, 45, 90}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.align * 10 + c.blocks);
        MakeLayer();
        Property().align = c.align;
        PutMany("a", c.blocks);
        m_layer->Layout();
        std::vector<float> xs;
        for (const auto& block : Line(0).GetBlocks()) xs.push_back(block->GetBlockX());
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(Block(0, 0).GetX(), c.xs[0]);
    }
}

TEST_F(TextLayerTest, LayoutStacksTheLinesAndCentresThePivot) {
    Property().left = 7.0f;
    Property().top = 5.0f;
    Property().align = CTextLayer::kAlignRight;
    ASSERT_EQ(m_layer->Print("aaaa\n\nbb"), 6);
    ASSERT_GE(m_layer->PutText("c", Text("字").c_str()), 0);
    m_layer->Layout();
    EXPECT_EQ(Line(0).GetX(), 7.0f);
    EXPECT_EQ(Line(1).GetY(), 35.0f);
    EXPECT_EQ(Line(2).GetY(), 65.0f);
    EXPECT_EQ(Property().entireanchorx, 100.0f - 40.0f * 0.5f);
    EXPECT_EQ(Property().entireanchory, 45.0f);
    // The line turns about the box's origin; each block about the pivot.
    EXPECT_EQ(Line(2).GetAnchorY(), -60.0f);
    COneBlock& last = Block(2, 1);
    EXPECT_EQ(last.GetBlockX(), 90.0f);
    EXPECT_EQ(last.GetAnchorX(), 80.0f - 90.0f);
    EXPECT_EQ(last.GetAnchorY(), 45.0f - 60.0f);
    // Without anchorcenter the pivot is left as set.
    Property().anchorcenter = false;
    Property().entireanchorx = 3.0f;
    m_layer->NewLine(false);
    m_layer->Layout();
    EXPECT_EQ(Property().entireanchorx, 3.0f);
}

TEST_F(TextLayerTest, VerticalLinesTurnAQuarter) {
    Property().vertical = true;
    ASSERT_EQ(m_layer->Print("ab"), 2);
    m_layer->Layout();
    EXPECT_EQ(Line(0).GetRotate(), 90.0f);
}

// The font tags change the layer's style after text is printed (a font
// closed before the page shows, a box moved for the next text): what is
// printed keeps the place, width, alignment and direction of its line's
// first text.
TEST_F(TextLayerTest, LinesKeepTheBoxTheyWerePrintedIn) {
    Property().left = 100.0f;
    Property().top = 40.0f;
    Property().align = CTextLayer::kAlignCenter;
    PutMany("a", 4);
    CTextLayer::CProperty& after = Property();
    after.left = 10.0f;
    after.top = 200.0f;
    after.width = 640.0f;
    after.align = CTextLayer::kAlignRight;
    after.vertical = true;
    m_layer->Layout();
    EXPECT_EQ(Line(0).GetX(), 100.0f);
    EXPECT_EQ(Line(0).GetY(), 40.0f);
    EXPECT_EQ(Block(0, 0).GetBlockX(), 30.0f) << "centred in its own 100 px";
    EXPECT_EQ(Line(0).GetRotate(), 0.0f);
    EXPECT_EQ(Block(0, 0).GetAnchorX(), 50.0f - 30.0f) << "the pivot at the middle of the page's box";
    // The next line takes the new style, below the page's first line.
    m_layer->NewLine(false);
    PutMany("a", 2);
    m_layer->Layout();
    EXPECT_EQ(Line(1).GetX(), 10.0f);
    EXPECT_EQ(Line(1).GetY(), 70.0f);
    EXPECT_EQ(Block(1, 0).GetBlockX(), 620.0f);
    EXPECT_EQ(Line(1).GetRotate(), 90.0f);
    EXPECT_EQ(Line(0).GetX(), 100.0f);
    EXPECT_EQ(Block(0, 0).GetBlockX(), 30.0f) << "finished in its own style";
}

TEST_F(TextLayerTest, TheBuiltInTablesDependOnTheCharset) {
    EXPECT_EQ(m_layer->GetProhibitHead().size(), 26u);
    EXPECT_EQ(m_layer->GetProhibitFoot().size(), 10u);
    EXPECT_EQ(m_layer->GetProhibitHead().count(Text("」")), 1u);
    m_layer->SetCharset(kCharsetEucJp);
    EXPECT_EQ(m_layer->GetProhibitHead().size(), 10u);
    EXPECT_EQ(m_layer->GetProhibitFoot().size(), 3u);
    EXPECT_EQ(m_fontRenderer->GetCharset(), kCharsetEucJp);
    m_layer->SetCharset(kCharsetUtf8);
    EXPECT_EQ(m_layer->GetProhibitHead().count("」"), 1u);
    // Sets of its own replace a table; an empty one brings the built-in one back.
    m_layer->SetProhibitChars({"x"}, {});
    EXPECT_EQ(m_layer->GetProhibitHead(), CTextLayer::StringSet{"x"});
    EXPECT_EQ(m_layer->GetProhibitFoot().size(), 10u);
}

const char kJapanese[] = "「吾輩は猫である。名前はまだ無い。」どこで生れたかとんと見当がつかぬ。何でも薄暗い"
                         "じめじめした所でニャーニャー泣いていた事だけは記憶している。";

TEST_F(TextLayerTest, JapaneseTextLaysOutAlikeInShiftJisAndUtf8) {
    auto layOut = [this](const std::string& text) {
        m_layer->SetIndent({{Text("「"), Text("」")}}, 0, false);
        Property().hung = false;
        Property().height = 1000.0f;
        EXPECT_EQ(m_layer->Print(text.c_str()), 71);
        m_layer->Layout();
        return BlockWidths();
    };
    const Widths shiftJis = layOut(Text(kJapanese));
    EXPECT_EQ(shiftJis.size(), 16u);
    test::CCharsetScope utf8(kCharsetUtf8);
    m_charset = kCharsetUtf8;
    MakeLayer();
    EXPECT_EQ(layOut(kJapanese), shiftJis);
}

}  // namespace
}  // namespace velmora
