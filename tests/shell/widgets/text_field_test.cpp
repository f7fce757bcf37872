// The text field: what each key does to the text and when on change hears
// of it, the first second's Enter, compositions at the caret, the keys it
// keeps from the game window, and its picture.
#include "shell/widgets/text_field.h"

#include <string>
#include <vector>

#include "display/layer.h"
#include "display/matrix_2d.h"
#include "graphics/gdi_renderer.h"
#include "platform/clipboard.h"
#include "platform/imm.h"
#include "platform/virtual_keys.h"
#include "widget_fixture.h"

namespace velmora::test {
namespace {

using namespace platform;

class TextFieldTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The field reads the fixture's clock, so the test sets the time it sees.
        m_field.SetClock([this] { return Now(); });
        // Records every text the field reports, in order.
        m_field.SetOnChange([this](const std::string& text) { m_changes.push_back(text); });
        m_field.SetOnEnter([this] { ++m_enters; });
    }

    // The field is built without a renderer; the drawing test makes its own field with one.
    CTextField m_field{nullptr};
    std::vector<std::string> m_changes;
    int m_enters = 0;
};

TEST_F(TextFieldTest, OnChangeHearsTheTextAfterEveryChange) {
    ASSERT_FALSE(m_field.Show(10, 20, 200, 24, "ab"));
    EXPECT_TRUE(SDL_IsTextInputActive()) << "typing goes through text input while the field lives";
    SetClipboardText("漢字\nsecond line");
    Type("c");
    Key(SDL_SCANCODE_LEFT, SDLK_LEFT);
    Key(SDL_SCANCODE_HOME, SDLK_HOME);
    // With the caret at the start, Delete removes the a: "abc" becomes "bc".
    Key(SDL_SCANCODE_DELETE, SDLK_DELETE);        // the character after the caret
    Key(SDL_SCANCODE_END, SDLK_END);
    Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);  // on empty text: no change, no report
    Key(SDL_SCANCODE_DELETE, SDLK_DELETE);
    Key(SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL);      // the clipboard's first line
    Type("😀");                                   // two UTF-16 units, one character
    // After the paste and the emoji the text is 漢字😀; Left steps over both units of the emoji, so
    // Backspace removes 字.
    Key(SDL_SCANCODE_LEFT, SDLK_LEFT);            // steps over both
    Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Key(SDL_SCANCODE_TAB, SDLK_TAB);              // a control character types nothing
    // The text it opens with first: the variable holds what the field shows from the start.
    EXPECT_EQ(m_changes, (std::vector<std::string>{"ab", "abc", "bc", "b", "", "漢字", "漢字😀", "漢😀"}));
    EXPECT_EQ(m_field.GetText(), "漢😀");
    // The caret sits just after 漢, at index 1.
    EXPECT_EQ(m_field.GetEdit().GetCaret(), 1u);
    EXPECT_EQ(m_enters, 0);
}

TEST_F(TextFieldTest, EnterEndsTheFieldOnlyAfterItsFirstSecond) {
    ASSERT_FALSE(m_field.Show(0, 0, 100, 20, "name"));
    const struct { uint32_t after; int enters; } kCases[] = {{900, 0}, {1000, 0}, {1100, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.after);
        // The time is set from the Show time of 5000 rather than added up, so each case is
        // measured from the open.
        m_now = 5000 + c.after;
        m_enters = 0;
        // Enter at 900 and at exactly 1000 ms after the open is ignored; at 1100 ms it counts.
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        EXPECT_EQ(m_enters, c.enters);
    }
    EXPECT_EQ(m_changes, (std::vector<std::string>{"name"}))
        << "Enter changes nothing: the value at Enter is the last one reported, the default at the least";
    EXPECT_EQ(m_field.GetText(), "name");
}

TEST_F(TextFieldTest, ACompositionShowsAtTheCaretUntilItsResultIsTyped) {
    ASSERT_FALSE(m_field.Show(0, 0, 100, 20, "ab"));
    Key(SDL_SCANCODE_LEFT, SDLK_LEFT);
    // The composition is placed between a and b, where Left left the caret.
    Compose("かな");
    EXPECT_EQ(m_field.GetEdit().GetComposition(), u"かな");
    EXPECT_EQ(m_changes, (std::vector<std::string>{"ab"})) << "a composition is not yet text";
    // Typing the result ends the composition, and the result goes in at the caret in a single
    // report.
    Type("仮名");  // ends the composition
    EXPECT_EQ(m_field.GetEdit().GetComposition(), u"");
    EXPECT_EQ(m_changes, (std::vector<std::string>{"ab", "a仮名b"}));
}

TEST_F(TextFieldTest, SystemKeysAreSwallowedAndAltF4ClosesTheGame) {
    ASSERT_FALSE(m_field.Show(0, 0, 100, 20, ""));
    // Bit 29 of a WM_SYSKEYDOWN lParam is the Win32 context code meaning Alt is held.
    constexpr LPARAM kAltHeld = 1 << 29;
    MSG message;
    EXPECT_EQ(SendMessage(Window(), WM_SYSKEYDOWN, VK_SPACE, kAltHeld), 0);
    // Alt+Space is swallowed, and no WM_DESTROY is posted.
    EXPECT_FALSE(PeekMessage(&message, Window(), WM_DESTROY, WM_DESTROY, PM_REMOVE));
    EXPECT_EQ(SendMessage(Window(), WM_SYSKEYDOWN, VK_F4, kAltHeld), 0);
    EXPECT_TRUE(IsWindow(Window())) << "the window's own Alt+F4 handling never saw it";
    // Alt+F4 does not destroy the window directly; it posts WM_DESTROY for the game's own loop to
    // handle.
    ASSERT_TRUE(PeekMessage(&message, Window(), WM_DESTROY, WM_DESTROY, PM_REMOVE)) << "WM_DESTROY posted to the game";
}

TEST_F(TextFieldTest, ALaterShowMovesTheFieldAndOnlyATextReplacesTheContent) {
    ASSERT_FALSE(m_field.Show(10, 20, 200, 24, "first"));
    // An empty text moves and resizes the field but keeps "first".
    ASSERT_FALSE(m_field.Show(30, 40, 100, 12, ""));
    EXPECT_EQ(m_field.GetText(), "first");
    EXPECT_EQ(m_field.GetX(), 30);
    EXPECT_EQ(m_field.GetClientHeight(), 12);
    ASSERT_FALSE(m_field.Show(30, 40, 100, 12, "second"));
    EXPECT_EQ(m_field.GetText(), "second");
    EXPECT_EQ(m_changes, (std::vector<std::string>{"first", "second"}))
        << "the text it opens with and the one that replaces it; a move alone reports nothing";
}

TEST_F(TextFieldTest, GoingAwayGivesTheKeysBack) {
    {
        CTextField field(nullptr);
        ASSERT_FALSE(field.Show(0, 0, 100, 20, ""));
        // The handler is set on a field that dies at the closing brace, so the typing below can
        // reach no handler.
        field.SetOnChange([this](const std::string& text) { m_changes.push_back(text); });
    }
    // Destroying the field turns text input off.
    EXPECT_FALSE(SDL_IsTextInputActive());
    Type("x");
    EXPECT_TRUE(m_changes.empty());
}

TEST_F(TextFieldTest, DrawsWhiteWithBlackTextAndACaretThatBlinks) {
    auto renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->Initialize(Window()));
    CTextField field(renderer);
    field.SetClock([this] { return Now(); });
    ASSERT_FALSE(field.Show(20, 30, 120, 24, "WW"));
    const auto draw = [&] {
        renderer->Clear();
        // Identity transform and full opacity, so the pixels map directly to window coordinates.
        field.GetLayer()->Update(CMatrix2D(), 1.0f);
        field.GetLayer()->Render(CMatrix2D(), 1.0f);
    };
    // Dark pixels in a column of the field (the text's, or the caret's).
    const auto darkInColumn = [&](int32_t x) {
        int dark = 0;
        // Rows 30 to 53 cover the field's 24 pixels of height from y 30; a pixel counts as dark
        // when its masked RGB value is below 0x404040.
        for (int32_t y = 30; y < 54; ++y) dark += (renderer->GetPixel(IntPoint(x, y)) & 0xFFFFFF) < 0x404040;
        return dark;
    };
    draw();
    // x 19 is one column left of the field, which starts at x 20.
    EXPECT_EQ(renderer->GetPixel(IntPoint(19, 40)) & 0xFFFFFF, 0u) << "nothing outside the rectangle";
    // x 139 is the last column of a field 120 wide starting at 20.
    EXPECT_GE(renderer->GetPixel(IntPoint(139, 31)) & 0xFFFFFF, 0xF0F0F0u) << "white up to its right edge";
    int text = 0;
    for (int32_t x = 20; x < 20 + field.GetEdit().GetCaretX(); ++x) text += darkInColumn(x);
    EXPECT_GT(text, 20) << "black text";
    const int32_t caret = 20 + field.GetEdit().GetCaretX();
    EXPECT_GT(darkInColumn(caret), 10) << "the caret after the text";
    // After one blink period, Update switches the caret off.
    m_now += CTextEdit::kBlinkTime;
    field.Update();
    draw();
    EXPECT_EQ(darkInColumn(caret), 0) << "and off for the next phase";
}

TEST(TextFieldWithoutWindowTest, ShowFailsWithoutAGameWindow) {
    // No fixture runs here, so no window exists; Show returns true and the field takes no text.
    ASSERT_TRUE(g_windowList.empty());
    CTextField field(nullptr);
    EXPECT_TRUE(field.Show(0, 0, 100, 20, "x"));
    EXPECT_EQ(field.GetText(), "");
}

}  // namespace
}  // namespace velmora::test
