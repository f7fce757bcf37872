// The "ime" tag's text entry driven by window events, and the "mouse" tag's
// hiding of the cursor by hand and after a pause.
#include "platform/sdl/imm.h"
#include "script/engine/input_path_fixture.h"
#include "shell/ime/ime.h"

namespace velmora::test {
namespace {

// Fixture helpers that drive text entry and Enter through window events, and read the cursor's
// display count without leaving it changed.
class SystemTagsTest : public InputPathTest {
protected:
    void Type(const char* text) {
        // The text event goes to the fixture's own window and is dispatched at once, so the input
        // object has seen it before the test checks the variable.
        platform::testing::PushText(m_window.GetHandle(), SDL_TEXTINPUT, text);
        platform::testing::PumpAndDispatch();
    }
    void Enter() {
        PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
        platform::testing::PumpAndDispatch();
        // The release is only queued here; it is dispatched by whatever pumps events next, such as
        // the following frames.
        PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    }
    // The cursor's display count, read without changing it.
    static int32_t CursorCount() {
        // The call raises the count and returns the new value, so one less is the count before;
        // the next call lowers it again. Example: hidden at -1, the call returns 0, count is -1,
        // and the count goes back to -1.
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
    // The typed text is appended to the default "a", not put in its place.
    Type("名無");
    EXPECT_EQ(Variables().GetString("name"), "a名無");
    Frames(3);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateWait) << "no deadline ends it";
    // Empties the log so that the search below sees only what the script printed after Enter.
    NewLog();
    Enter();
    Frames(2);
    EXPECT_NE(NewLog().find("[after]"), std::string::npos);
    EXPECT_EQ(Engine().GetIme(), nullptr);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
}

// A second ime tag replaces the first: only the new one receives keys, and ending it restores the
// status from before the first, not the wait the second found.
TEST_F(SystemTagsTest, ASecondImeReplacesTheFirst) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[ime varname=first]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    const CIme* first = Engine().GetIme();
    ASSERT_NE(first, nullptr);
    CScriptBlock second("ime", 0);
    second.SetAttribute("varname", "second");
    Engine().ExecuteTag(second, false);
    EXPECT_NE(Engine().GetIme(), first);
    Type("x");
    EXPECT_EQ(Variables().GetString("second"), "x");
    EXPECT_EQ(Variables().GetString("first"), "") << "the first input object no longer hears the keys";
    Enter();
    Frames(2);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped) << "the state before the first one came back";
}

TEST_F(SystemTagsTest, MouseHidesTheCursorByHandAndAfterAPause) {
    ASSERT_TRUE(Open());
    // The script hides the cursor by hand, then the *show label shows it and sets an automatic
    // hide after 100.
    Write("main.iet", "[mouse hide=1]\n[m1]\n[stop]\n*show\n[mouse hide=0]\n[mouse autohide=100]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    EXPECT_LT(CursorCount(), 0);
    EXPECT_TRUE(Engine().IsCursorHidden());
    // Moves the script to the *show label; as with Boot, false means it worked.
    ASSERT_FALSE(Engine().Jump("", "show"));
    Frame();
    EXPECT_GE(CursorCount(), 0);
    EXPECT_FALSE(Engine().IsCursorHidden());
    EXPECT_EQ(Engine().GetCursorAutoHideDelay(), 100u);
    // Three frames are too few for the 100 pause, and eleven in all are enough.
    Frames(3);
    EXPECT_GE(CursorCount(), 0) << "not before the pause is over";
    Frames(8);
    EXPECT_LT(CursorCount(), 0);
    (void)platform::ShowCursor(true);  // the next test starts with a shown cursor
}

}  // namespace
}  // namespace velmora::test
