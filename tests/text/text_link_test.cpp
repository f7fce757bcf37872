// Links of the linkable text layer under a pointer moved by hand over the
// rendered glyphs, with the tween clock driven by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "display/fake_input.h"
#include "display/tween_registry.h"
#include "text/text_layer_fixture.h"
#include "text/text_link.h"

namespace velmora {
namespace {

using CLinkableOneChar = CLinkableTextLayer::CLinkableOneChar;
using Callback = CLinkableTextLayer::Callback;
using ClickCallback = CLinkableTextLayer::ClickCallback;

constexpr uint32_t kGlowStart = 1000;

// Base glyphs stand in the row y 10..30 (ruby 10 px above them); ASCII is 10 px wide.
constexpr float kRowY = 20.0f;
constexpr float kNowhere = 95.0f;  // right of every glyph

class LinkTest : public test::TextLayerTest {
protected:
    LinkTest() {
        m_graphics = std::make_shared<CMemoryRenderer>(120, 60);  // a screen to draw on
        MakeLayer();
    }
    ~LinkTest() override {
        m_layer.reset();
        ClearGlobalTweens();
    }

    // One update pass with the pointer at x in the base row.
    void Frame(float x, CFakeInput::Button button = CFakeInput::kUp, CLinkableTextLayer* layer = nullptr) {
        m_input.Set(x, kRowY, button);
        (layer ? layer : m_layer.get())->Update(CMatrix2D(), 1.0f);
    }
    // Callbacks that write what happened to which link: "c1" a click, "o1" a rollover, "x1" a rollout.
    Callback Note(const std::string& what) {
        return [this, what] { m_notes += what; };
    }
    // A click callback that notes and says whether the click went nowhere.
    ClickCallback NoteClick(const std::string& what, bool nowhere = false) {
        return [this, what, nowhere] { m_notes += what; return nowhere; };
    }
    void BeginLink(const std::string& name, bool nowhere = false) {
        m_layer->BeginLink(NoteClick("c" + name, nowhere), Note("o" + name), Note("x" + name));
    }
    CLinkableOneChar& Glyph(size_t line, size_t block, size_t index = 0) {
        return dynamic_cast<CLinkableOneChar&>(*Block(line, block).GetChars().at(index));
    }
    // The screen pixel as 'w' white, 'r' red or '.' anything else; blending rounds by a step.
    char Ink(int x, int y) {
        const uint32_t pixel = m_graphics->GetPixel(IntPoint(x, y));
        const bool red = (pixel >> 16 & 0xFF) > 0xF0, green = (pixel >> 8 & 0xFF) > 0xF0, blue = (pixel & 0xFF) > 0xF0;
        if (red && green && blue) return 'w';
        return red && (pixel & 0xFFFF) < 0x1010 ? 'r' : '.';
    }

    CFakeInput m_input;
    std::string m_notes;
};

TEST_F(LinkTest, CharactersPrintedInALinkGetAGlowCellOverTheirRow) {
    Property().spacetop = 3.0f;
    Property().spacemiddle = 4.0f;
    Property().spacebottom = 2.0f;
    ASSERT_EQ(m_layer->Print("x"), 1);
    BeginLink("1");
    ASSERT_GT(m_layer->PutText("ab", "r"), 0);
    m_layer->EndLink();
    ASSERT_EQ(m_layer->Print("y"), 5);

    EXPECT_EQ(Glyph(0, 0).GetHighlight(), nullptr);  // printed outside the link
    EXPECT_EQ(Glyph(0, 2).GetHighlight(), nullptr);
    const auto& ruby = dynamic_cast<CLinkableOneChar&>(*Block(0, 1).GetRubyChars().at(0));
    const struct { const CLinkableOneChar* glyph; int width, height; float y; } kCases[] = {
        {&Glyph(0, 1, 0), 10, 26, -4.0f},  // size 20 + spacemiddle 4 + spacebottom 2
        {&ruby, 5, 13, -3.0f},             // rubysize 10 + spacetop 3
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.height);
        const std::shared_ptr<ILayer>& cell = c.glyph->GetHighlight();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetSurface()->GetWidth(), c.width);
        EXPECT_EQ(cell->GetSurface()->GetHeight(), c.height);
        EXPECT_EQ(cell->GetSurface()->GetPixel(IntPoint(1, 1)), 0xFFFFFFFFu);
        EXPECT_EQ(cell->GetY(), c.y);
        EXPECT_EQ(cell->GetAlpha(), 0.0f);
        EXPECT_EQ(cell->GetLayerMode(), kLayerAdd);
    }
    ASSERT_EQ(m_layer->GetLinks().size(), 1u);
    EXPECT_EQ(m_layer->GetLinks()[0]->GetChars().size(), 3u);  // two base glyphs and the ruby glyph
}

// Far-off sizes and spacings from a script ask for a glow cell no surface can
// have (beyond int, negative or not a number): the glyph goes without a glow.
TEST_F(LinkTest, AGlowCellBeyondAnySurfaceIsLeftOut) {
    const struct {
        const char* what;
        void (*set)(CTextLayer::CProperty&);
    } kCases[] = {
        {"kerning", [](CTextLayer::CProperty& p) { p.kerning = 1e12f; }},
        {"negative kerning", [](CTextLayer::CProperty& p) { p.kerning = -3e9f; }},
        {"spacing below", [](CTextLayer::CProperty& p) { p.spacebottom = 3e9f; }},
        {"spacing not a number", [](CTextLayer::CProperty& p) { p.spacemiddle = std::nanf(""); }},
        {"font size", [](CTextLayer::CProperty& p) { p.size = 4000000000u; }},
        {"outline", [](CTextLayer::CProperty& p) { p.outline = 3000000000u; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        MakeLayer();
        Property().width = Property().height = 1e13f;  // room for the far-off glyph on the page
        c.set(Property());
        BeginLink("1");
        (void)m_layer->Print("a");
        m_layer->EndLink();
        ASSERT_EQ(m_layer->GetLinks().size(), 1u);
        ASSERT_FALSE(m_layer->GetLinks()[0]->GetChars().empty());
        for (const CLinkableOneChar* glyph : m_layer->GetLinks()[0]->GetChars())
            EXPECT_EQ(glyph->GetHighlight(), nullptr);
    }
}

TEST_F(LinkTest, ThePointerMovingAlongALinkHighlightsItOnceWithoutFlicker) {
    ASSERT_EQ(m_layer->Print("x"), 1);
    BeginLink("1");
    ASSERT_EQ(m_layer->Print("ab"), 3);  // x 10..30
    m_layer->EndLink();
    ASSERT_EQ(m_layer->Print("y"), 4);
    const CLinkableTextLayer::COneLink& link = *m_layer->GetLinks().at(0);

    Frame(15.0f);  // over "a"
    EXPECT_EQ(m_notes, "o1");
    EXPECT_TRUE(link.IsHovered());
    EXPECT_NE(Glyph(0, 1, 0).GetHighlightTween(), kNoTween);
    EXPECT_NE(Glyph(0, 1, 1).GetHighlightTween(), kNoTween);
    Frame(25.0f);  // to "b": the rollout of "a" and the rollover of "b" meet in one poll
    EXPECT_EQ(m_notes, "o1");
    Frame(35.0f);  // over "y", outside the link
    EXPECT_EQ(m_notes, "o1x1");
    EXPECT_FALSE(link.IsHovered());

    // The glow rose while hovered and ends at 0 after it.
    for (uint32_t time : {0u, 500u, 1000u}) UpdateTweens(kGlowStart + time);
    EXPECT_EQ(Glyph(0, 1, 0).GetHighlight()->GetAlpha(), 0.0f);
    EXPECT_FALSE(IsTweenRunning(Glyph(0, 1, 0).GetHighlightTween()));
}

TEST_F(LinkTest, AClickDisablesEveryLinkUntilTheyAreEnabledAgain) {
    BeginLink("1");
    ASSERT_EQ(m_layer->Print("ab"), 2);  // x 0..20
    BeginLink("2");                      // closes the first
    ASSERT_EQ(m_layer->Print(" cd"), 5); // "cd" at x 30..50
    m_layer->EndLink();
    Frame(5.0f);
    Frame(5.0f, CFakeInput::kPressed);
    EXPECT_EQ(m_notes, "o1c1");  // no rollout: the click ends the highlight
    EXPECT_EQ(Glyph(0, 0).GetHighlight()->GetAlpha(), 0.0f);
    for (const auto& link : m_layer->GetLinks())
        for (CLinkableOneChar* glyph : link->GetChars())
            EXPECT_FALSE(glyph->GetHighlight()->GetHandler(ILayer::kEventClick));
    Frame(35.0f);
    Frame(35.0f, CFakeInput::kPressed);
    EXPECT_EQ(m_notes, "o1c1");

    m_layer->EnableLinks();
    Frame(36.0f, CFakeInput::kPressed);
    EXPECT_EQ(m_notes, "o1c1c2");
}

// A link whose place is missing must not leave the page dead: its click
// callback says it went nowhere and every link answers again.
TEST_F(LinkTest, AClickThatWentNowhereLeavesEveryLinkAnswering) {
    BeginLink("1", true);
    ASSERT_EQ(m_layer->Print("ab"), 2);  // x 0..20
    BeginLink("2");
    ASSERT_EQ(m_layer->Print(" cd"), 5); // "cd" at x 30..50
    m_layer->EndLink();
    Frame(5.0f);
    Frame(5.0f, CFakeInput::kPressed);
    Frame(5.0f, CFakeInput::kPressed);
    EXPECT_EQ(m_notes, "o1c1c1");  // still answering after the first click
    Frame(35.0f);
    Frame(35.0f, CFakeInput::kPressed);
    EXPECT_EQ(m_notes, "o1c1c1o2c2");
    Frame(5.0f, CFakeInput::kPressed);
    EXPECT_EQ(m_notes, "o1c1c1o2c2");  // a click that went somewhere leaves them dead
}

TEST_F(LinkTest, AColourLinkShowsItsGlyphsInTheLinkColoursWhileHighlighted) {
    Property().color = 0xFFFFFF;
    m_layer->BeginLinkWithColors(NoteClick("c1"), Note("o1"), Note("x1"), {0xFF0000});
    EXPECT_EQ(m_layer->GetLinkColors(), (CLinkableTextLayer::Colors{0xFF0000, 0, 0}));
    ASSERT_EQ(m_layer->Print("ab"), 2);
    m_layer->EndLink();
    const CLinkableOneChar& glyph = Glyph(0, 0);
    ASSERT_NE(glyph.GetHighlight(), nullptr);
    EXPECT_EQ(glyph.GetMode(), CLinkableTextLayer::kLinkColors);

    const struct { float pointer; char color; const char* notes; } kFrames[] = {
        {kNowhere, 'w', ""},  // the normal glyph
        {5.0f, 'r', "o1"},    // the glyph in the link colour instead
        {kNowhere, 'w', "o1x1"},
    };
    for (const auto& frame : kFrames) {
        SCOPED_TRACE(frame.notes);
        Frame(frame.pointer);
        m_graphics->Clear();
        m_layer->Render(CMatrix2D(), 1.0f);
        EXPECT_EQ(Ink(5, 20), frame.color);
        EXPECT_EQ(Ink(15, 20), frame.color);
        EXPECT_EQ(m_notes, frame.notes);
    }
}

TEST_F(LinkTest, HighlightOffLetsTheGlowFinishItsSwingAndEndAtZero) {
    BeginLink("1");
    ASSERT_EQ(m_layer->Print("a"), 1);
    CLinkableOneChar& glyph = Glyph(0, 0);
    const struct { uint32_t offAt; float alphaAtOff; std::vector<std::pair<uint32_t, float>> after; } kCases[] = {
        {250, 0.25f, {{500, 0.5f}, {750, 0.25f}, {1000, 0.0f}}},  // rising: up to 0.5 and back
        {600, 0.4f, {{800, 0.2f}, {1000, 0.0f}}},                 // falling: just down
    };
    uint32_t base = kGlowStart;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.offAt);
        glyph.HighlightOn();
        const uint32_t id = glyph.GetHighlightTween();
        UpdateTweens(base);
        if (c.offAt > 500) UpdateTweens(base + 500);  // the turn
        UpdateTweens(base + c.offAt);
        EXPECT_FLOAT_EQ(glyph.GetHighlight()->GetAlpha(), c.alphaAtOff);
        glyph.HighlightOff();
        for (const auto& [time, alpha] : c.after) {
            UpdateTweens(base + time);
            EXPECT_NEAR(glyph.GetHighlight()->GetAlpha(), alpha, 1e-6f) << time;
        }
        EXPECT_FALSE(IsTweenRunning(id));
        base += 5000;
    }
}

TEST_F(LinkTest, ALayoutOrAPageClearClosesTheOpenLink) {
    BeginLink("1");
    ASSERT_EQ(m_layer->Print("ab"), 2);
    Frame(kNowhere);  // lays the page out
    EXPECT_FALSE(m_layer->IsLinkOpen());
    ASSERT_EQ(m_layer->Print("cd"), 4);
    EXPECT_EQ(m_layer->GetLinks().at(0)->GetChars().size(), 2u);
    EXPECT_EQ(Glyph(0, 1).GetHighlight(), nullptr);

    // The old page animates out without its links.
    CTextLayer::CTweenInfo out;
    out.param = 0;
    out.diff = 50.0f;
    out.time = 1000;
    out.out = true;
    BeginLink("2");
    m_layer->TweenAllChars({out});
    EXPECT_TRUE(m_layer->GetLinks().empty());
    EXPECT_FALSE(m_layer->IsLinkOpen());
    ASSERT_EQ(m_layer->GetRetiredLines().size(), 1u);
    EXPECT_NE(m_layer->GetRetiredLines()[0]->GetBlocks()[0]->GetChars()[0], nullptr);
    Frame(5.0f, CFakeInput::kPressed);  // over a retired glyph of the first link
    EXPECT_EQ(m_notes, "");
}

TEST_F(LinkTest, ACopyTakesTheLinksOverAndAClickReachesItAfterTheSourceIsGone) {
    BeginLink("1");
    ASSERT_EQ(m_layer->Print("ab"), 2);
    BeginLink("2");
    ASSERT_EQ(m_layer->Print(" cd"), 5);
    m_layer->EndLink();
    Frame(5.0f);  // the first link glows in the source
    ASSERT_EQ(m_notes, "o1");
    const uint32_t glow = Glyph(0, 0).GetHighlightTween();

    std::unique_ptr<IDisplayObject> clone = m_layer->Clone(true);
    auto& copy = dynamic_cast<CLinkableTextLayer&>(*clone);
    EXPECT_TRUE(m_layer->GetLinks().empty());
    ASSERT_EQ(copy.GetLinks().size(), 2u);
    const auto& copyGlyph = dynamic_cast<CLinkableOneChar&>(*copy.GetLines()[0]->GetBlocks()[0]->GetChars()[0]);
    for (const auto& link : copy.GetLinks()) EXPECT_EQ(link->GetOwner(), &copy);
    EXPECT_EQ(copy.GetLinks()[0]->GetChars()[0], &copyGlyph);
    EXPECT_EQ(copyGlyph.GetHighlightTween(), glow);  // the glow goes on in the copy
    EXPECT_EQ(Glyph(0, 0).GetHighlight(), nullptr);
    EXPECT_EQ(Glyph(0, 0).GetHighlightTween(), kNoTween);

    m_layer.reset();  // as a message layer set drops the page it copied
    Frame(35.0f, CFakeInput::kPressed, &copy);
    EXPECT_EQ(m_notes, "o1x1c2");
}

TEST_F(LinkTest, ACopyOfDisabledLinksStaysDisabled) {
    BeginLink("1");
    ASSERT_EQ(m_layer->Print("ab"), 2);
    m_layer->DisableLinks();
    std::unique_ptr<IDisplayObject> clone = m_layer->Clone(true);
    auto& copy = dynamic_cast<CLinkableTextLayer&>(*clone);
    Frame(5.0f, CFakeInput::kPressed, &copy);
    EXPECT_EQ(m_notes, "");
    copy.EnableLinks();
    Frame(6.0f, CFakeInput::kPressed, &copy);
    EXPECT_EQ(m_notes, "c1");
}

TEST_F(LinkTest, AClickThatClearsThePageStopsThePollOfTheOtherLinks) {
    m_layer->BeginLink(
        [this] {
            m_layer->StopAllTweens();
            return false;
        },
        nullptr, nullptr);
    ASSERT_EQ(m_layer->Print("ab"), 2);
    BeginLink("2");
    ASSERT_EQ(m_layer->Print(" cd"), 5);
    m_layer->EndLink();
    Frame(5.0f, CFakeInput::kPressed);  // the second link's glyphs are freed by the first's click (ASan)
    EXPECT_TRUE(m_layer->GetLinks().empty());
    EXPECT_EQ(m_layer->GetCharCount(), 0);
    EXPECT_EQ(m_notes, "");
}

}  // namespace
}  // namespace velmora
