// The edit that both text fields share, tried through each of them (the
// "ime" tag's field and the "dialog" tag's input panel): a paste keeps the
// clipboard's first line within the field's bound, typing stops at the
// bound, and a full field costs a frame no more than a short one.
#include "shell/widgets/text_edit.h"

#include <ctime>
#include <memory>
#include <string>

#include "graphics/gdi_renderer.h"
#include "graphics/surface.h"
#include "platform/clipboard.h"
#include "shell/widgets/dialog.h"
#include "shell/widgets/text_field.h"
#include "widget_fixture.h"

namespace velmora::test {
namespace {

using namespace platform;

// The parameter: false for the text field, true for the dialog's panel. Both
// draw through a renderer, so that every change is drawn as a player sees it.
class FieldTest : public WidgetTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ASSERT_FALSE(m_renderer->Initialize(Window()));
        m_dialog = std::make_unique<CDialog>(m_renderer);
    }
    // Opens the field anew holding text; limit is the dialog's "textfieldsize" (0: none).
    [[nodiscard]] bool Open(const std::string& text, size_t limit = 0) {
        m_dialog->Destroy();
        m_field.reset();
        if (!GetParam()) {
            m_field = std::make_unique<CTextField>(m_renderer);
            return m_field->Show(0, 0, 200, 24, text);
        }
        m_dialog->SetTextLimit(limit);
        return m_dialog->Show(&m_window, "題名", text, false, true, nullptr);
    }
    std::string Text() const { return GetParam() ? m_dialog->GetText() : m_field->GetText(); }
    size_t Bound(size_t limit) const { return GetParam() && limit != 0 ? limit : CTextEdit::kDefaultLimit; }
    void Paste() { Key(SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL); }

    std::shared_ptr<CGdiRenderer> m_renderer = std::make_shared<CGdiRenderer>();
    std::unique_ptr<CTextField> m_field;
    std::unique_ptr<CDialog> m_dialog;
};

INSTANTIATE_TEST_SUITE_P(BothFields, FieldTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dialog" : "TextField"; });

TEST_P(FieldTest, APasteTakesTheClipboardsFirstLineWithinTheBound) {
    const std::string million(1000000, 'x');
    const std::string full = "ab" + std::string(CTextEdit::kDefaultLimit - 2, 'x');
    const struct {
        const char* what;
        std::string clipboard, text;
    } kCases[] = {
        {"one line", "テキスト", "abテキスト"},  // no line break at all: once the game's end
        {"CR", "one\rtwo", "abone"},
        {"LF", "one\ntwo", "abone"},
        {"CRLF", "one\r\ntwo", "abone"},
        {"a line break first", "\r\ntwo", "ab"},
        {"empty", "", "ab"},
        {"invalid UTF-8", "a\xFF" "b", "ab" "a\xEF\xBF\xBD" "b"},  // the stray byte as U+FFFD
        {"a million characters", million, full},
        {"a million characters and a line break", million + "\n", full},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(Open("ab"));
        SetClipboardText(c.clipboard);
        Paste();
        EXPECT_EQ(Text(), c.text);
    }
}

TEST_P(FieldTest, TypingAndPastingStopAtTheBound) {
    for (const size_t limit : {size_t{0}, size_t{4}}) {
        SCOPED_TRACE(limit);
        const size_t bound = Bound(limit);
        const std::string start(bound - 2, 'a');
        ASSERT_FALSE(Open(start, limit));
        Type("b");
        Type("😀");  // two UTF-16 units, one character: the field is full
        Type("c");
        SetClipboardText("xyz");
        Paste();
        EXPECT_EQ(Text(), start + "b😀");
        Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);  // room for one
        Paste();
        EXPECT_EQ(Text(), start + "bx");
        // A text given longer than the bound is cut to it.
        ASSERT_FALSE(Open(std::string(bound + 3, 'a'), limit));
        EXPECT_EQ(Text(), std::string(bound, 'a'));
    }
}

// CPU time, not the wall clock: the machine's other load does not count.
double SecondsDrawing(CTextEdit& edit, ISurface& surface, const IntRect& rect) {
    const std::clock_t start = std::clock();
    for (int i = 0; i < 20; ++i) edit.Draw(surface, rect, true);
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Only what shows is measured and drawn: a field holding its whole bound
// costs about what one holding a screenful does, and its caret shows.
TEST(TextEditTest, AFullFieldCostsAFrameNoMoreThanAShortOne) {
    CSurface surface;
    ASSERT_FALSE(surface.Create(200, 24, kFormatAlpha, 0));
    const IntRect rect(0, 0, 200, 24);
    CTextEdit edit;
    (void)edit.SetFont(CTextField::kFace, 20);  // without the face every character is a pixel wide: the same walk
    edit.SetText(std::string(40, 'x'));
    const double screenful = SecondsDrawing(edit, surface, rect);
    edit.SetText(std::string(CTextEdit::kDefaultLimit, 'x'));
    const double full = SecondsDrawing(edit, surface, rect);
    EXPECT_LT(full, 4 * screenful + 0.05) << "a screenful " << screenful << " s, a full field " << full << " s";
    EXPECT_GT(edit.GetCaretX(), 0);
    EXPECT_LT(edit.GetCaretX(), rect.GetWidth());
}

}  // namespace
}  // namespace velmora::test
