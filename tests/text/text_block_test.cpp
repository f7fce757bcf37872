// Blocks and glyphs over the fixed-advance font: glyph rows, ruby spreading,
// heights, flags, sprites, indices and deep copies.
#include <gtest/gtest.h>

#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

using test::TextLayerTest;

std::vector<float> Xs(const CTextLayer::COneBlock::Glyphs& row) {
    std::vector<float> xs;
    for (const auto& glyph : row) xs.push_back(glyph->GetCharX());
    return xs;
}

TEST_F(TextLayerTest, AWordBlockHasOneGlyphPerLetterWithTheNextIndices) {
    ASSERT_EQ(m_layer->PutText("xy", ""), 2);
    std::unique_ptr<COneBlock> block(m_layer->CreateBlock("abc", ""));
    EXPECT_EQ(block->GetFlags(), 0);
    ASSERT_EQ(block->GetChars().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block->GetChars()[i]->GetIndex(), 2 + i);
    EXPECT_EQ(m_layer->GetCharCount(), 5);
    EXPECT_EQ(block->GetBlockWidth(), 30.0f);
    EXPECT_EQ(block->GetBlockHeight(), 30.0f);  // the ruby row counts without ruby
    EXPECT_EQ(Xs(block->GetChars()), (std::vector<float>{0, 10, 20}));
    EXPECT_EQ(block->GetChars()[0]->GetCharY(), 10.0f);  // under the ruby row
    EXPECT_EQ(block->FirstCharIndex(), 2);
    EXPECT_EQ(block->LastCharIndex(), 4);

    // The glyph shows its atlas cell and turns about its centre.
    const COneChar& glyph = *block->GetChars()[0];
    ASSERT_NE(glyph.GetSprite(), nullptr);
    EXPECT_EQ(glyph.GetSprite()->GetClipRect().GetWidth(), 10.0f);
    EXPECT_EQ(glyph.GetSprite()->GetClipRect().GetHeight(), 20.0f);
    EXPECT_EQ(glyph.GetSprite()->GetSurface(), CFontRenderer::s_atlases.at(20 / 8)->GetSurface());
    EXPECT_EQ(const_cast<COneChar&>(glyph).GetAnchorX(), 5.0f);
    EXPECT_EQ(const_cast<COneChar&>(glyph).GetAnchorY(), 10.0f);
}

TEST_F(TextLayerTest, HeightsAndKerningFollowTheStyle) {
    Property().spacetop = 1;
    Property().spacemiddle = 2;
    Property().spacebottom = 3;
    Property().shadow = 4;
    Property().outline = 5;
    Property().rubyshadow = 1;
    Property().rubyoutline = 1;
    Property().kerning = 2;
    std::unique_ptr<COneBlock> block(m_layer->CreateBlock("ab", ""));
    // 10 + 1 + 1 + 2 + 2 ruby row and spacing, 20 + 4 + 10 + 3 base row.
    EXPECT_EQ(block->GetBlockHeight(), 53.0f);
    EXPECT_EQ(block->GetChars()[0]->GetCharY(), 16.0f);
    // Effects widen the cell: 10 + 4 + 10, and the kerning follows each glyph.
    EXPECT_EQ(block->GetChars()[0]->GetAdvance(), 26.0f);
    EXPECT_EQ(block->GetBlockWidth(), 52.0f);

    Property().size = 0;
    std::unique_ptr<COneBlock> empty(m_layer->CreateBlock("ab", ""));
    EXPECT_TRUE(empty->GetChars().empty());
    EXPECT_EQ(empty->GetBlockWidth(), 0.0f);
    EXPECT_EQ(empty->GetBlockHeight(), Property().LineHeight());
}

TEST_F(TextLayerTest, TheNarrowerRowIsSpreadWithEqualGaps) {
    const std::string kanji = Text("漢字");
    // Three ruby letters (15 px) over two base characters (40 px): gaps of 25 / 4.
    std::unique_ptr<COneBlock> block(m_layer->CreateBlock(kanji.c_str(), "abc"));
    EXPECT_EQ(block->GetBlockWidth(), 40.0f);
    EXPECT_EQ(Xs(block->GetChars()), (std::vector<float>{0, 20}));
    EXPECT_EQ(Xs(block->GetRubyChars()), (std::vector<float>{6.25f, 17.5f, 28.75f}));
    EXPECT_EQ(block->GetRubyChars()[0]->GetCharY(), 0.0f);
    EXPECT_EQ(block->LastCharIndex(), block->GetRubyChars().back()->GetIndex());
    EXPECT_EQ(block->FirstCharIndex(), block->GetChars().front()->GetIndex());

    // A wider ruby row sets the width; the base glyph is centred under it.
    std::unique_ptr<COneBlock> wide(m_layer->CreateBlock("a", kanji.c_str()));
    EXPECT_EQ(wide->GetBlockWidth(), 20.0f);
    EXPECT_EQ(Xs(wide->GetRubyChars()), (std::vector<float>{0, 10}));
    EXPECT_EQ(Xs(wide->GetChars()), (std::vector<float>{5}));

    // Rows of equal width sit side by side.
    std::unique_ptr<COneBlock> even(m_layer->CreateBlock("a", "ab"));
    EXPECT_EQ(Xs(even->GetRubyChars()), (std::vector<float>{0, 5}));
}

TEST_F(TextLayerTest, OnlyOneCharacterBlocksGetFlags) {
    m_layer->SetIndent({{Text("「"), Text("」")}}, 0, false);
    const struct { std::string text; int32_t flags; } kCases[] = {
        {Text("。"), COneBlock::NoLineStart},
        {Text("」"), COneBlock::NoLineStart},
        {")", COneBlock::NoLineStart},
        {Text("「"), COneBlock::NoLineEnd | COneBlock::IndentOpen},
        {"(", COneBlock::NoLineEnd},
        {Text("。。"), 0},
        {"a", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<COneBlock> block(m_layer->CreateBlock(c.text.c_str(), ""));
        EXPECT_EQ(block->GetFlags(), c.flags);
    }
    // Right after an explicit line feed no prohibit flag is given.
    m_layer->NewLine(false);
    ASSERT_GE(m_layer->PutText(Text("」").c_str(), ""), 0);
    EXPECT_EQ(Block(1, 0).GetFlags(), 0);
    ASSERT_GE(m_layer->PutText(Text("」").c_str(), ""), 0);
    EXPECT_EQ(Block(1, 1).GetFlags(), COneBlock::NoLineStart);
}

TEST_F(TextLayerTest, GlyphsWithoutCellsStillTakeTheirIndex) {
    std::unique_ptr<COneBlock> block(m_layer->CreateBlock("a\x7F" "b", ""));
    ASSERT_EQ(block->GetChars().size(), 3u);
    EXPECT_EQ(block->GetChars()[1]->GetSprite(), nullptr);
    EXPECT_EQ(block->GetChars()[1]->GetAdvance(), 0.0f);
    EXPECT_EQ(block->GetChars()[2]->GetIndex(), 2);
    EXPECT_EQ(block->GetBlockWidth(), 20.0f);

    // A face no font has gives an empty row of the usual height, every time.
    Property().face = "missing";
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<COneBlock> missing(m_layer->CreateBlock("ab", ""));
        EXPECT_TRUE(missing->GetChars().empty());
        EXPECT_EQ(missing->GetBlockHeight(), 30.0f);
    }
}

TEST_F(TextLayerTest, ACharacterCutShortByTheEndStopsThere) {
    // A lone lead byte at the end (ASan would see a read past the NUL).
    const std::string text = "a\x82";
    EXPECT_EQ(m_layer->Print(text.c_str()), 2);
    std::unique_ptr<COneBlock> block(m_layer->CreateBlock("\x82", ""));
    EXPECT_EQ(block->GetChars().size(), 1u);
}

TEST_F(TextLayerTest, ADeepCopyOfALineHasGlyphsOfItsOwn) {
    ASSERT_EQ(m_layer->Print("ab"), 2);
    m_layer->AttachGlyph(std::make_shared<CDisplayObject>());
    std::unique_ptr<IDisplayObject> copy = Line(0).Clone(true);
    auto& line = dynamic_cast<COneLine&>(*copy);
    ASSERT_EQ(line.GetBlocks().size(), 1u);
    EXPECT_EQ(line.GetLineWidth(), 20.0f);
    EXPECT_EQ(line.GetCharCount(), 2);
    COneChar& glyph = *line.GetBlocks()[0]->GetChars()[0];
    COneChar& source = *Block(0, 0).GetChars()[0];
    EXPECT_NE(glyph.GetSprite(), source.GetSprite());
    EXPECT_EQ(glyph.GetSprite()->GetSurface(), source.GetSprite()->GetSurface());
    EXPECT_NE(line.GetBlocks()[0]->GetAttached(), Block(0, 0).GetAttached());
    glyph.GetSprite()->SetAlpha(0.5f);
    glyph.SetAlpha(0.25f);
    EXPECT_EQ(source.GetSprite()->GetAlpha(), 1.0f);
    EXPECT_EQ(source.GetAlpha(), 1.0f);
}

}  // namespace
}  // namespace velmora
