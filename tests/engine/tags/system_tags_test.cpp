// The "ime" tag's text entry and text field and the "dialog" tag's input
// panel driven by window events, and the "mouse" tag's hiding of the cursor
// by hand and after a pause.
#include "graphics/gdi_renderer.h"
#include "platform/imm.h"
#include "engine/input_path_fixture.h"
#include "shell/ime/ime.h"
#include "shell/velmora_touch.h"
#include "shell/widgets/dialog.h"
#include "shell/widgets/text_field.h"

namespace velmora::test {
namespace {

// Helpers that push window events through the platform testing layer and dispatch them at once, so
// an assertion right after sees their effect without a frame.
class SystemTagsTest : public InputPathTest {
protected:
    // The text goes to whatever input object currently has focus; a replaced one hears nothing.
    void Type(const char* text) {
        platform::testing::PushText(m_window.GetHandle(), SDL_TEXTINPUT, text);
        platform::testing::PumpAndDispatch();
    }
    // Only the press is dispatched here; the release is pushed after it and handled by whatever
    // pumps next, such as the following frames.
    void Enter() {
        PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
        platform::testing::PumpAndDispatch();
        PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    }
    void Escape() {
        PushKey(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        platform::testing::PumpAndDispatch();
        PushKey(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    }
    // Frames until the clock has moved on by at least ms.
    void Wait(uint32_t ms) {
        // Each Frame moves m_now on; with ms 0 no frame runs.
        const uint32_t until = m_now + ms;
        while (m_now < until) Frame();
    }
    // The cursor's display count, read without changing it.
    static int32_t CursorCount() {
        // Showing raises the display count by one, so the first call's result minus one is the
        // count before it, and the opposite call then restores that count.
        const int32_t count = platform::ShowCursor(true) - 1;
        (void)platform::ShowCursor(false);
        return count;
    }
};

TEST_F(SystemTagsTest, ImeWaitsForEnterAndStoresTheTypedText) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[ime varname=name default=\"a\"]\n[after]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    ASSERT_NE(Engine().GetIme(), nullptr);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateWait);
    Type("名無");
    // The default "a" is in the variable when the input opens, and typing appends to it.
    EXPECT_EQ(Variables().GetString("name"), "a名無");
    Frames(3);
    // Frames alone never end the wait; only Enter does.
    EXPECT_EQ(Engine().GetCaret().m_status, kStateWait) << "no deadline ends it";
    NewLog();
    Enter();
    Frames(2);
    EXPECT_NE(NewLog().find("[after]"), std::string::npos);
    EXPECT_EQ(Engine().GetIme(), nullptr);
    // After [after] the caret reaches [stop], and the input object is gone.
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
}

TEST_F(SystemTagsTest, ASecondImeReplacesTheFirst) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[ime varname=first]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    const CIme* first = Engine().GetIme();
    ASSERT_NE(first, nullptr);
    CScriptBlock second("ime", 0);
    second.SetAttribute("varname", "second");
    // Running a second ime while the first waits replaces the engine's input object.
    Engine().ExecuteTag(second, false);
    EXPECT_NE(Engine().GetIme(), first);
    Type("x");
    EXPECT_EQ(Variables().GetString("second"), "x");
    EXPECT_EQ(Variables().GetString("first"), "") << "the first input object no longer hears the keys";
    Enter();
    Frames(2);
    // A single Enter ends the wait: the second ime does not leave the first one waiting behind it.
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped) << "the state before the first one came back";
}

TEST_F(SystemTagsTest, ImeFieldTakesTypingOverTheSceneAndEndsOnEnterAfterASecond) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[ime type=field left=10 top=20 width=100 height=20 varname=name default=\"ab\"]\n"
                      "[after]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    ASSERT_NE(Engine().GetTextField(), nullptr);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateWait);
    // The field's x equals its left attribute, 10.
    EXPECT_EQ(Engine().GetTextField()->GetX(), 10) << "the logical screen fills the window: scale 1";
    Type("c");
    EXPECT_EQ(Variables().GetString("name"), "abc");

    // Drawn after the scene, exactly over its rectangle: white, with black text.
    Engine().RenderStage();
    auto* backBuffer = dynamic_cast<CGdiRenderer*>(Engine().GetStage().GetRenderer().get());
    ASSERT_NE(backBuffer, nullptr);
    // With left 10, top 20, width 100 and height 20 the field spans x 10 to 109 and y 20 to 39, so
    // (109, 39) is its last pixel, while (110, 39) and (9, 20) lie just outside it and show the
    // black scene.
    EXPECT_GE(backBuffer->GetPixel(IntPoint(109, 39)) & 0xFFFFFF, 0xF0F0F0u) << "white";
    EXPECT_EQ(backBuffer->GetPixel(IntPoint(110, 39)) & 0xFFFFFF, 0u);
    EXPECT_EQ(backBuffer->GetPixel(IntPoint(9, 20)) & 0xFFFFFF, 0u);
    // Counts dark pixels in the field's first 30 columns, where the text "abc" is drawn; more than
    // 20 shows the text is there.
    int dark = 0;
    for (int32_t y = 20; y < 40; ++y)
        for (int32_t x = 10; x < 40; ++x) dark += (backBuffer->GetPixel(IntPoint(x, y)) & 0xFFFFFF) < 0x404040;
    EXPECT_GT(dark, 20);

    NewLog();
    Enter();
    Frames(2);
    EXPECT_EQ(NewLog().find("[after]"), std::string::npos) << "Enter in the first second is swallowed";
    // Only after a full second does Enter end the field.
    Wait(1000);
    Enter();
    Frames(2);
    EXPECT_NE(NewLog().find("[after]"), std::string::npos);
    EXPECT_EQ(Engine().GetTextField(), nullptr);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_EQ(Variables().GetString("name"), "abc");
    Engine().RenderStage();
    // The pixel that was white is black again once the field is closed.
    EXPECT_EQ(backBuffer->GetPixel(IntPoint(109, 39)) & 0xFFFFFF, 0u) << "gone from the screen";
}

// Both forms write the text they offer when they open: Enter alone keeps
// the default, or an empty text, never the variable's earlier value.
TEST_F(SystemTagsTest, EnterAloneStoresTheOfferedTextInBothForms) {
    ASSERT_TRUE(Open());
    // Each variable is set to 7 before its form opens, so the checks prove the form overwrote it.
    Write("main.iet", "[var name=t.a data=7]\n[ime varname=t.a default=\"Sam\"]\n"
                      "[var name=t.b data=7]\n[ime type=field left=0 top=0 width=100 height=20 varname=t.b "
                      "default=\"Sam\"]\n"
                      "[var name=t.c data=7]\n[ime type=field left=0 top=0 width=100 height=20 varname=t.c]\n"
                      "[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    const struct {
        const char* what;
        const char* variable;
        const char* stored;
    } kCases[] = {
        {"the message layer's form", "t.a", "Sam"},
        {"a field with a default", "t.b", "Sam"},
        {"a field without one", "t.c", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // One frame runs the script on to the next ime, which waits.
        Frame();
        ASSERT_EQ(Engine().GetCaret().m_status, kStateWait);
        EXPECT_EQ(Variables().GetString(c.variable), c.stored) << "written when it opens";
        // The pause is needed only for the two fields, but it does no harm for the message layer's
        // form.
        Wait(1000);  // the field's first second swallows Enter
        Enter();
        Frames(2);
        EXPECT_EQ(Variables().GetString(c.variable), c.stored);
    }
    // After the third form closes, the script reaches [stop].
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
}

// Fields whose edges lie beyond int: each is kept where the script put it
// (a place beyond int, once scaled, as the processor converts it: INT32_MIN),
// still takes typing, and shows nowhere on the screen.
TEST_F(SystemTagsTest, AnImeFieldAtTheLimitsOfIntStaysUsable) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    const struct {
        const char *left, *top, *width, *height, *varname;
        // The expected left edge after passing through float: 2147483000 becomes 2147483008, the
        // nearest float, since floats there lie 128 apart; 2147483647 becomes 2^31, beyond int.
        int32_t x;
    } kCases[] = {
        {"-2147483648", "0", "-1", "20", "first", -2147483647 - 1},           // right edge below int
        {"2147483647", "2147483647", "10", "20", "second", -2147483647 - 1},  // beyond int as a float
        {"2147483000", "2147483000", "10", "1000", "third", 2147483008},      // bottom edge beyond int
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.varname);
        CScriptBlock tag("ime", 0);
        for (const auto& [key, value] : {std::pair{"type", "field"}, {"left", c.left}, {"top", c.top},
                                         {"width", c.width}, {"height", c.height}, {"varname", c.varname}})
            tag.SetAttribute(key, value);
        Engine().ExecuteTag(tag, false);
        // Each new field replaces the one before, so GetTextField always refers to this case's
        // field.
        ASSERT_NE(Engine().GetTextField(), nullptr);
        EXPECT_EQ(Engine().GetTextField()->GetX(), c.x);
        Type("x");
        EXPECT_EQ(Variables().GetString(c.varname), "x");
        Frame();
        Engine().RenderStage();
        auto* backBuffer = dynamic_cast<CGdiRenderer*>(Engine().GetStage().GetRenderer().get());
        ASSERT_NE(backBuffer, nullptr);
        // A pixel well inside the screen stays black: none of these fields is drawn where it could
        // be seen.
        EXPECT_EQ(backBuffer->GetPixel(IntPoint(0, 10)) & 0xFFFFFF, 0u) << "nothing on the screen";
    }
}

TEST_F(SystemTagsTest, ASecondImeFieldReplacesTheFirst) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[ime type=field left=0 top=0 width=50 height=20 varname=first]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    CScriptBlock second("ime", 0);
    for (const auto& [key, value] : {std::pair{"type", "field"}, {"left", "0"}, {"top", "30"}, {"width", "50"},
                                     {"height", "20"}, {"varname", "second"}})
        second.SetAttribute(key, value);
    Engine().ExecuteTag(second, false);
    ASSERT_NE(Engine().GetTextField(), nullptr);
    // y 30 shows the engine now holds the second field, not the first at y 0.
    EXPECT_EQ(Engine().GetTextField()->GetY(), 30);
    Type("x");
    EXPECT_EQ(Variables().GetString("second"), "x");
    EXPECT_EQ(Variables().GetString("first"), "") << "the first field no longer hears the keys";
    Wait(1000);
    Enter();
    Frames(2);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped) << "the state before the first one came back";
}

TEST_F(SystemTagsTest, DialogInputAnswersWithTheTypedTextCutToItsSize) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[dialog title=\"名前\" message=\"ab\" varname=answer textfield=text textfieldsize=4]\n"
                      "[after]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    // While the dialog is open the caret is in its own dialog state and touch input is suspended.
    EXPECT_EQ(Engine().GetCaret().m_status, kStateDialog);
    ASSERT_TRUE(Engine().GetDialog().IsOpen());
    EXPECT_TRUE(Engine().GetTouch().IsSuspended());
    // The panel is drawn over the scene: its face beside the OK button, in the centred client area.
    auto* backBuffer = dynamic_cast<CGdiRenderer*>(Engine().GetStage().GetRenderer().get());
    ASSERT_NE(backBuffer, nullptr);
    // Renders the stage and tests one pixel of the panel's light face beside the OK button; the
    // same pixel tells open from closed.
    const auto panelShown = [&] {
        Engine().RenderStage();
        return (backBuffer->GetPixel(IntPoint(42, 150)) & 0xFFFFFF) > 0xE0E0E0;
    };
    EXPECT_TRUE(panelShown());
    Type("cdef");
    // The field starts with the message "ab", so of "cdef" only "cd" fits within the size 4.
    EXPECT_EQ(Engine().GetDialog().GetText(), "abcd") << "typing stops at textfieldsize";
    NewLog();
    Enter();
    Frames(2);
    EXPECT_TRUE(Engine().GetDialog().IsOpen()) << "Enter within half a second is ignored";
    Wait(CDialog::kGuard);
    Enter();
    Frames(2);
    EXPECT_FALSE(Engine().GetDialog().IsOpen());
    EXPECT_FALSE(panelShown());
    // The dialog answers 1 for OK and writes the typed text to the textfield variable.
    EXPECT_EQ(Variables().GetInt("answer"), 1);
    EXPECT_EQ(Variables().GetString("text"), "abcd");
    EXPECT_FALSE(Engine().GetTouch().IsSuspended());
    EXPECT_NE(NewLog().find("[after]"), std::string::npos);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
}

TEST_F(SystemTagsTest, DialogEndsAsCancelByEscapeOrAWindowButton) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[stop]\n*ask\n[dialog message=\"msg\" varname=answer textfield=text]\n[stop]\n*closing\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape);
        // Jump returns false on success, as Boot does; setting the status to run lets the next
        // frame execute the dialog at the label.
        ASSERT_FALSE(Engine().Jump("", "ask"));
        Engine().GetCaret().SetStatus(kStateRun);
        Frame();
        ASSERT_TRUE(Engine().GetDialog().IsOpen());
        // The 5 set here proves that the 0 read below was written by the cancel.
        Variables().SetInt("answer", 5);
        Wait(CDialog::kGuard);
        if (byEscape) {
            Escape();
        } else {
            CScriptBlock event("jump", 0);
            event.SetAttribute("label", "closing");
            // A window button runs the event stored here, a jump to "closing", and closing the
            // dialog that way also cancels it.
            Engine().GetWindowButtonEvent() = event;
            EXPECT_TRUE(Engine().OnWindowButton(0));
        }
        EXPECT_FALSE(Engine().GetDialog().IsOpen());
        EXPECT_EQ(Variables().GetInt("answer"), 0);
        // Escape keeps the field's text, which started as the message; the window button leaves
        // the text empty.
        EXPECT_EQ(Variables().GetString("text"), byEscape ? "msg" : "");
    }
}

TEST_F(SystemTagsTest, DialogDoesNothingInADebugSkipAndAQuestionAnswersCancelAtOnceHeadless) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    CScriptBlock dialog("dialog", 0);
    dialog.SetAttribute("message", "hello");
    dialog.SetAttribute("varname", "answer");
    // During a debug skip the dialog tag does nothing, leaving the caret stopped and the answer
    // unset; the target is reset before the next call.
    Engine().SetDebugSkipTarget(3);
    Engine().ExecuteTag(dialog, false);
    Engine().SetDebugSkipTarget(0);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_EQ(Variables().GetString("answer"), "");
    Engine().ExecuteTag(dialog, false);  // no display: no box asks, and a question is never a yes
    // The answer is written as the string "0", the cancel value.
    EXPECT_EQ(Variables().GetString("answer"), "0");
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_FALSE(Engine().GetDialog().IsOpen());
}

TEST_F(SystemTagsTest, MouseHidesTheCursorByHandAndAfterAPause) {
    ASSERT_TRUE(Open());
    // The first [stop] runs [mouse hide=1] and then waits; jumping to "show" shows the cursor and
    // sets a 100 ms auto-hide pause.
    Write("main.iet", "[mouse hide=1]\n[m1]\n[stop]\n*show\n[mouse hide=0]\n[mouse autohide=100]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    // A negative display count means the cursor is hidden.
    EXPECT_LT(CursorCount(), 0);
    EXPECT_TRUE(Engine().IsCursorHidden());
    ASSERT_FALSE(Engine().Jump("", "show"));
    Frame();
    EXPECT_GE(CursorCount(), 0);
    EXPECT_FALSE(Engine().IsCursorHidden());
    EXPECT_EQ(Engine().GetCursorAutoHideDelay(), 100u);
    Frames(3);
    // Three frames are not yet past the 100 ms pause; the eight that follow are.
    EXPECT_GE(CursorCount(), 0) << "not before the pause is over";
    Frames(8);
    EXPECT_LT(CursorCount(), 0);
    (void)platform::ShowCursor(true);  // the next test starts with a shown cursor
}

}  // namespace
}  // namespace velmora::test
