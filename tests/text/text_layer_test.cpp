// The text layer's own style: defaults with the face in the layer's charset.
#include "text/text_layer.h"

#include <gtest/gtest.h>

#include "resources/string_helpers.h"
#include "text/font_test_files.h"
#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

TEST(TextLayerDefaultsTest, TheDefaultFaceIsInTheLayersCharset) {
    const struct { int32_t charset; const std::string& face; } kCases[] = {
        {kCharsetShiftJis, test::kGothicShiftJis}, {kCharsetUtf8, test::kGothicUtf8}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.charset);
        test::CCharsetScope charset(c.charset);
        const CLinkableTextLayer layer(nullptr, nullptr);
        EXPECT_EQ(layer.GetProperty().face, c.face);
        EXPECT_EQ(layer.GetProperty().rubyface, c.face);
        EXPECT_EQ(layer.GetProperty().size, 24u);
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

using test::TextLayerTest;

// A click-wait glyph 8 px wide.
class CWideGlyph : public CDisplayObject {
public:
    float GetWidth() override { return 8.0f; }
};

std::vector<size_t> BlockCounts(CTextLayer& layer) {
    std::vector<size_t> counts;
    for (const auto& line : layer.GetLines()) counts.push_back(line->GetBlocks().size());
    return counts;
}

// A font that cannot open a face for want of memory, as the system's fonts
// and the game's font files tell it.
class CStarvedFont : public test::CFixedFont {
public:
    bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic, bool mono) override {
        m_lackedMemory = face == "starved";
        return m_lackedMemory || CFixedFont::Open(face, charset, size, bold, italic, mono);
    }
};

// The face that text could not be drawn in is given once, with whether a
// font lacked the memory to open it, so that the log gives the true cause.
TEST_F(TextLayerTest, AnUnusableFaceSaysWhetherMemoryWasLacking) {
    m_fontRenderer = MakeFontRenderer({std::make_shared<CStarvedFont>()}, m_graphics);
    m_layer = std::make_unique<CLinkableTextLayer>(m_fontRenderer, m_graphics);
    const struct { const char* face; const char* unusable; bool lackedMemory; } kCases[] = {
        {"starved", "starved", true}, {"missing", "missing", false}, {"fixed", "", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.face);
        Property() = CTextLayer::CProperty();
        Property().face = c.face;
        Property().size = 20;
        Property().width = Property().height = 100.0f;
        m_layer->PutText("ab", "");
        bool lackedMemory = !c.lackedMemory;
        EXPECT_EQ(m_layer->TakeUnusableFace(lackedMemory), c.unusable);
        if (*c.unusable) {
            EXPECT_EQ(lackedMemory, c.lackedMemory);
        }
        EXPECT_EQ(m_layer->TakeUnusableFace(lackedMemory), "");  // once
    }
}

TEST_F(TextLayerTest, PrintMakesWordsCharactersOrWordPartRuns) {
    Property().width = 200.0f;
    const struct { std::vector<std::string> parts; size_t blocks; } kCases[] = {
        {{}, 3},          // "Hello", " ", "world"
        {{"x"}, 11},      // ASCII words are no longer grouped
        {{"H", "e", "l", "o", "w", "r", "d"}, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.blocks);
        MakeLayer();
        Property().width = 200.0f;
        m_layer->SetWordParts(CTextLayer::StringSet(c.parts.begin(), c.parts.end()));
        EXPECT_EQ(m_layer->Print("Hello world"), 11);
        EXPECT_EQ(BlockCounts(*m_layer), std::vector<size_t>{c.blocks});
    }
    // A multibyte character is a run of its own.
    MakeLayer();
    EXPECT_EQ(m_layer->Print(Text("日本").c_str()), 2);
    EXPECT_EQ(BlockCounts(*m_layer), std::vector<size_t>{2});
    EXPECT_EQ(m_layer->Print(""), 2);
}

TEST_F(TextLayerTest, AnAsciiWordIsCutAfter1023Bytes) {
    Property().size = 2;  // 1-pixel letters
    Property().width = 5000.0f;
    const std::string word(1030, 'a');
    EXPECT_EQ(m_layer->Print(word.c_str()), 1030);
    ASSERT_EQ(Line(0).GetBlocks().size(), 2u);
    EXPECT_EQ(Block(0, 0).GetChars().size(), 1023u);
}

TEST_F(TextLayerTest, AFullPageStopsPrintAtTheRunThatDidNotFit) {
    Property().width = 30.0f;
    Property().height = 30.0f;  // one line of three letters
    const char* text = "ab cd";
    const char* resume = nullptr;
    EXPECT_EQ(m_layer->Print(text, &resume), CTextLayer::kPageFull);
    EXPECT_EQ(resume, text + 3);
    EXPECT_EQ(m_layer->GetCharCount(), 3);
    EXPECT_EQ(BlockCounts(*m_layer), std::vector<size_t>{2});
}

TEST_F(TextLayerTest, AUnitThatFitsNoLineOrPageIsDropped) {
    ASSERT_EQ(m_layer->Print("ab"), 2);
    const std::string wide(11, 'w');  // 110 px in a 100 px box
    const char* resume = nullptr;
    EXPECT_EQ(m_layer->Print(wide.c_str(), &resume), CTextLayer::kUnitTooWide);
    EXPECT_EQ(*resume, 'w');
    EXPECT_EQ(m_layer->PutText(wide.c_str(), ""), CTextLayer::kUnitTooWide);
    EXPECT_EQ(m_layer->GetCharCount(), 2);
    EXPECT_EQ(BlockCounts(*m_layer), std::vector<size_t>{1});
    // Taller than the box: no page could take it, so it is not a full page.
    Property().height = 20.0f;
    EXPECT_EQ(m_layer->PutText("c", ""), CTextLayer::kUnitTooWide);
    EXPECT_EQ(m_layer->GetCharCount(), 2);
}

// The message tags turn a full page and print the rest on the next one: an
// empty page that answered "full" would make them turn pages for ever.
TEST_F(TextLayerTest, AnEmptyPageTakesEveryUnitThatFitsTheBox) {
    const std::string tenLetters(10, 'w');  // 100 px: the box's whole width
    const struct { const char* text; const char* ruby; float height; int32_t result; } kCases[] = {
        {tenLetters.c_str(), "", 90.0f, 10},
        {"w", "", 30.0f, 1},                                 // exactly one line high
        {"w", "rrrrrrrrrrrrrrrrrrrr", 30.0f, 21},           // ruby as wide as the box
        {"\x81\x41", "", 30.0f, 1},                          // a mark that may not begin a line
        {"w", "", 29.0f, CTextLayer::kUnitTooWide},           // no page holds it
        {"wwwwwwwwwww", "", 90.0f, CTextLayer::kUnitTooWide},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.ruby);
        MakeLayer();
        Property().height = c.height;
        EXPECT_EQ(m_layer->PutText(c.text, c.ruby), c.result);
        // A turned page is as empty as a new one.
        m_layer->StopAllTweens();
        EXPECT_EQ(m_layer->PutText(c.text, c.ruby), c.result);
    }
}

// Where the input method opens its windows: after the current line's text.
TEST_F(TextLayerTest, TheCaretStandsAfterTheCurrentLinesText) {
    const struct { uint32_t align; bool vertical; const char* text; bool newLine; FloatRect caret; } kCases[] = {
        {CTextLayer::kAlignLeft, false, "ab", false, FloatRect(25.0f, 6.0f, 0.0f, 30.0f)},  // box at (5, 6)
        {CTextLayer::kAlignCenter, false, "ab", false, FloatRect(65.0f, 6.0f, 0.0f, 30.0f)},
        {CTextLayer::kAlignRight, false, "ab", false, FloatRect(105.0f, 6.0f, 0.0f, 30.0f)},
        {CTextLayer::kAlignLeft, false, "", false, FloatRect(5.0f, 6.0f, 0.0f, 30.0f)},
        {CTextLayer::kAlignCenter, false, "", false, FloatRect(55.0f, 6.0f, 0.0f, 30.0f)},
        {CTextLayer::kAlignLeft, false, "ab", true, FloatRect(5.0f, 36.0f, 0.0f, 30.0f)},  // the next line
        // A vertical line turns about the box's corner: the caret crosses it 20 px down.
        {CTextLayer::kAlignLeft, true, "ab", false, FloatRect(-25.0f, 26.0f, 30.0f, 0.0f)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.align) + (c.vertical ? " vertical " : " ") + c.text +
                     (c.newLine ? " + new line" : ""));
        MakeLayer();
        Property().left = 5.0f;
        Property().top = 6.0f;
        Property().align = c.align;
        Property().vertical = c.vertical;
        m_layer->Print(c.text);
        if (c.newLine) m_layer->NewLine(false);
        const FloatRect caret = m_layer->GetCaretRect();
        EXPECT_NEAR(caret.GetLeft(), c.caret.GetLeft(), 1e-4);
        EXPECT_NEAR(caret.GetTop(), c.caret.GetTop(), 1e-4);
        EXPECT_NEAR(caret.GetWidth(), c.caret.GetWidth(), 1e-4);
        EXPECT_NEAR(caret.GetHeight(), c.caret.GetHeight(), 1e-4);
    }
}

TEST_F(TextLayerTest, NewLineSkipsEmptyLinesOnlyWhenAsked) {
    m_layer->NewLine(true);
    EXPECT_EQ(LineCount(), 1u);
    EXPECT_EQ(m_layer->Print("a\n\nb"), 2);  // two line feeds: an empty line between
    ASSERT_EQ(LineCount(), 3u);
    EXPECT_EQ(Line(1).GetLineHeight(), 30.0f);  // the full default height
    m_layer->NewLine(true);
    EXPECT_EQ(LineCount(), 4u);
    EXPECT_EQ(m_layer->GetTextHeight(), m_layer->GetLineY());  // nothing on the new line yet
    EXPECT_EQ(m_layer->GetLineY(), 90.0f);
    m_layer->NewLine(true);
    EXPECT_EQ(LineCount(), 4u);
    m_layer->Layout();
    EXPECT_EQ(Line(2).GetY(), 60.0f);
    EXPECT_EQ(m_layer->GetTextWidth(), 10.0f);
}

TEST_F(TextLayerTest, TheClickWaitGlyphFollowsTheLastCharacter) {
    const struct { bool hung; bool below; float x; float y; } kCases[] = {
        {false, true, 0.0f, 30.0f},  // under the line's first block, where the next line begins
        {true, false, 10.0f, 0.0f},  // past the right edge
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.hung);
        MakeLayer();
        Property().hung = c.hung;
        PutMany("a", 10);  // exactly full
        auto glyph = std::make_shared<CWideGlyph>();
        m_layer->AttachGlyph(glyph);
        EXPECT_EQ(m_layer->GetAttachedGlyph(), glyph);
        COneBlock& holder = c.below ? Block(0, 0) : Block(0, 9);
        EXPECT_EQ(holder.GetAttached(), glyph);
        EXPECT_EQ((c.below ? Block(0, 9) : Block(0, 0)).GetAttached(), nullptr);
        EXPECT_EQ(glyph->GetX(), c.x);
        EXPECT_EQ(glyph->GetY(), c.y);
        m_layer->AttachGlyph(nullptr);
        EXPECT_EQ(m_layer->GetAttachedGlyph(), nullptr);
    }
    // An empty line gets an empty block to hold it.
    m_layer->NewLine(false);
    auto glyph = std::make_shared<CDisplayObject>();
    m_layer->AttachGlyph(glyph);
    ASSERT_EQ(Line(1).GetBlocks().size(), 1u);
    EXPECT_EQ(Block(1, 0).GetAttached(), glyph);
    // On a full page it shows nowhere.
    m_layer->NewLine(false);
    m_layer->NewLine(false);
    m_layer->AttachGlyph(glyph);
    EXPECT_EQ(m_layer->GetAttachedGlyph(), nullptr);
}

// The line's own box decides, however wide the font's box has grown since.
TEST_F(TextLayerTest, TheClickWaitGlyphFitsByTheWidthItsLineWasPrintedIn) {
    Property().hung = false;
    PutMany("a", 10);  // exactly full
    Property().hung = true;
    Property().width = 640.0f;
    auto glyph = std::make_shared<CWideGlyph>();
    m_layer->AttachGlyph(glyph);
    EXPECT_EQ(Block(0, 0).GetAttached(), glyph) << "under the line, where the next one begins";
}

TEST_F(TextLayerTest, ACopyChangesApartFromItsSource) {
    ASSERT_EQ(m_layer->Print("ab\ncd"), 4);
    std::unique_ptr<IDisplayObject> copy = m_layer->Clone(true);
    auto& text = dynamic_cast<CLinkableTextLayer&>(*copy);
    EXPECT_EQ(text.GetCharCount(), 4);
    ASSERT_EQ(text.GetLines().size(), 2u);
    EXPECT_NE(text.GetLines()[0].get(), &Line(0));
    EXPECT_EQ(text.Print("e"), 5);
    text.GetLines()[0]->GetBlocks()[0]->GetChars()[0]->GetSprite()->SetAlpha(0.0f);
    EXPECT_EQ(m_layer->GetCharCount(), 4);
    EXPECT_EQ(Line(1).GetBlocks().size(), 1u);
    EXPECT_EQ(Block(0, 0).GetChars()[0]->GetSprite()->GetAlpha(), 1.0f);
    // A shallow copy is a fresh, empty layer.
    std::unique_ptr<IDisplayObject> fresh = m_layer->Clone(false);
    auto& empty = dynamic_cast<CLinkableTextLayer&>(*fresh);
    EXPECT_EQ(empty.GetCharCount(), 0);
    empty.GetProperty().face = "fixed";
    EXPECT_EQ(empty.Print("a"), 1);
}

TEST_F(TextLayerTest, APageClearStartsAFreshPage) {
    m_layer->StopAllTweens();  // an empty page: nothing happens
    EXPECT_EQ(m_layer->GetLines().size(), 1u);
    m_layer->SetIndent({{Text("「"), Text("」")}}, 0, false);
    ASSERT_EQ(m_layer->Print((Text("「") + "ab").c_str()), 3);
    m_layer->TweenNewChars({}, true);
    EXPECT_EQ(m_layer->GetShownCount(), 3);
    EXPECT_TRUE(m_layer->IsLaidOut());
    m_layer->StopAllTweens();
    EXPECT_EQ(m_layer->GetCharCount(), 0);
    EXPECT_EQ(m_layer->GetShownCount(), 0);
    EXPECT_EQ(m_layer->GetLineY(), 0.0f);
    // The open indent goes on on the new page.
    ASSERT_EQ(LineCount(), 1u);
    ASSERT_EQ(Line(0).GetBlocks().size(), 1u);
    EXPECT_EQ(Block(0, 0).GetBlockWidth(), 20.0f);
    EXPECT_TRUE(m_layer->AreInTweensFinished());
    EXPECT_TRUE(m_layer->AreOutTweensFinished());
}

TEST_F(TextLayerTest, PassesLayOutAndReportTheLinesChanges) {
    ASSERT_EQ(m_layer->Print("ab"), 2);
    EXPECT_FALSE(m_layer->IsLaidOut());
    EXPECT_NE(m_layer->GetChangeFlags() & kChangeContent, 0u);
    m_layer->Update(CMatrix2D(), 1.0f);
    m_layer->Render(CMatrix2D(), 1.0f);
    EXPECT_TRUE(m_layer->IsLaidOut());
    m_layer->ClearChangeFlags();
    EXPECT_EQ(m_layer->GetChangeFlags(), 0u);  // nothing to draw again: power saving may skip frames
    FloatRect bounds(1000.0f, 1000.0f, -2000.0f, -2000.0f);
    m_layer->UnionTransformedBounds(bounds, CMatrix2D(), false);
    EXPECT_EQ(bounds.GetLeft(), 0.0f);
    EXPECT_EQ(bounds.GetRight(), 19.0f);
    EXPECT_EQ(bounds.GetBottom(), 29.0f);
    std::vector<FloatPolygon> quads;
    m_layer->AppendTransformedQuad(quads, CMatrix2D(), false);
    EXPECT_EQ(quads.size(), 3u);  // the block's cell and its two glyphs
    // New text is a change again.
    ASSERT_EQ(m_layer->Print("c"), 3);
    EXPECT_NE(m_layer->GetChangeFlags(), 0u);
}

}  // namespace
}  // namespace velmora
