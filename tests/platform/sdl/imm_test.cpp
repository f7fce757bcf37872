// SDL text editing and text events as input-method messages, and the
// control characters that key-downs make.
#include "platform/imm.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/sdl/native_window.h"
#include "platform/window_manager.h"
#include "platform/sdl/window_recorder.h"

namespace velmora::platform {
namespace {

using testing::Hook;
using testing::Log;
using testing::MakeWindow;
using testing::PumpAndDispatch;

// Each test gets a fresh window. A hook records the string that the window reads back while each
// composition message is handled.
class ImmTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = MakeWindow();
        // What a composition message offers while it is handled, as the window reads it.
        Hook() = [this](HWND window, uint32_t message, WPARAM, LPARAM lParam, LRESULT&) {
            if (message == WM_IME_COMPOSITION) {
                const HIMC context = ImmGetContext(window);
                // A message flagged GCS_RESULTSTR reads the committed text. Any other composition
                // message reads the text still being edited.
                const uint32_t index = (lParam & GCS_RESULTSTR) ? GCS_RESULTSTR : GCS_COMPSTR;
                m_read.push_back(Utf16ToUtf8(ImmGetCompositionStringW(context, index)));
                EXPECT_TRUE(ImmReleaseContext(window, context));
            }
            return false;
        };
    }
    void TearDown() override {
        // The hook captures this fixture, so it is cleared before the fixture goes away.
        Hook() = nullptr;
        DestroyWindow(m_window);
        Log().clear();
    }
    uint32_t WindowId() { return SDL_GetWindowID(GetNativeWindow(m_window)); }
    // SDL_TEXTEDITING_EXT carries its text on the heap rather than in the event, so the event is
    // built by hand here.
    void PushLongEditing(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING_EXT;
        e.editExt.windowID = WindowId();
        e.editExt.text = SDL_strdup(text);  // the translator frees it, as SDL's own
        SDL_PushEvent(&e);
    }
    void PushEditing(const char* text) { testing::PushText(m_window, SDL_TEXTEDITING, text); }
    void PushText(const char* text) { testing::PushText(m_window, SDL_TEXTINPUT, text); }
    void PushKeyDown(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0) {
        testing::PushKey(m_window, true, scancode, keycode, mod);
    }
    // The logged messages of interest as (message, wParam or lParam) pairs.
    std::vector<std::pair<uint32_t, uint64_t>> Taken() {
        // A character keeps its wParam, a composition keeps its lParam flags, and start and end
        // keep 0. Clearing the log lets the next call see only newer messages.
        std::vector<std::pair<uint32_t, uint64_t>> taken;
        for (const auto& r : Log()) {
            if (r.message == WM_CHAR) taken.emplace_back(r.message, r.wParam);
            if (r.message == WM_IME_COMPOSITION) taken.emplace_back(r.message, static_cast<uint64_t>(r.lParam));
            if (r.message == WM_IME_STARTCOMPOSITION || r.message == WM_IME_ENDCOMPOSITION)
                taken.emplace_back(r.message, 0);
        }
        Log().clear();
        return taken;
    }

    HWND m_window = nullptr;
    std::vector<std::string> m_read;
};

// Text input stays on while any context is held: two gets need two releases. A release beyond
// those fails, and a null window gives no context.
TEST_F(ImmTest, TextInputIsOnOnlyWhileAContextIsHeld) {
    EXPECT_FALSE(SDL_IsTextInputActive()) << "play keys must not reach an input method";
    const HIMC first = ImmGetContext(m_window);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(SDL_IsTextInputActive());
    const HIMC second = ImmGetContext(m_window);
    EXPECT_TRUE(ImmReleaseContext(m_window, second));
    EXPECT_TRUE(SDL_IsTextInputActive()) << "one context is still held";
    EXPECT_TRUE(ImmReleaseContext(m_window, first));
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_FALSE(ImmReleaseContext(m_window, first)) << "released once only";
    EXPECT_EQ(ImmGetContext(nullptr), nullptr);
}

TEST_F(ImmTest, EditingAndCommittedTextBecomeCompositionMessagesEachWithItsOwnStrings) {
    const HIMC context = ImmGetContext(m_window);
    const std::string kLong = "ながいながいながいへんかんちゅうのもじ";  // 57 bytes: over SDL's 32
    PushEditing("か");
    PushEditing("かん");
    PushText("缶");
    PushText("a");  // typing outside a composition
    PushLongEditing(kLong.c_str());
    PushEditing("");  // cancelled
    PushText("あ");
    PumpAndDispatch();  // all in one batch: each message must still read its own strings
    // Committed text inside a composition gives a GCS_RESULTSTR message followed by the end
    // message. Committed text outside one gives WM_CHAR. An empty edit still sends a GCS_COMPSTR
    // message, whose read is "", and then ends the composition. That is why there are five reads
    // for the five composition messages.
    const std::vector<std::pair<uint32_t, uint64_t>> kExpected = {
        {WM_IME_STARTCOMPOSITION, 0}, {WM_IME_COMPOSITION, GCS_COMPSTR}, {WM_IME_COMPOSITION, GCS_COMPSTR},
        {WM_IME_COMPOSITION, GCS_RESULTSTR}, {WM_IME_ENDCOMPOSITION, 0}, {WM_CHAR, 'a'},
        {WM_IME_STARTCOMPOSITION, 0}, {WM_IME_COMPOSITION, GCS_COMPSTR}, {WM_IME_COMPOSITION, GCS_COMPSTR},
        {WM_IME_ENDCOMPOSITION, 0}, {WM_CHAR, 0x3042},
    };
    EXPECT_EQ(Taken(), kExpected);
    EXPECT_EQ(m_read, (std::vector<std::string>{"か", "かん", "缶", kLong, ""}));
    EXPECT_TRUE(ImmReleaseContext(m_window, context));
}

TEST_F(ImmTest, ReleasingTheContextDropsTheComposition) {
    HIMC context = ImmGetContext(m_window);
    PushEditing("か");
    PumpAndDispatch();
    EXPECT_TRUE(ImmReleaseContext(m_window, context));
    // Drops the messages from the editing step, so Taken sees only what "b" brings. It shows a
    // plain WM_CHAR with no end-composition message.
    Log().clear();
    PushText("b");
    PumpAndDispatch();
    EXPECT_EQ(Taken(), (std::vector<std::pair<uint32_t, uint64_t>>{{WM_CHAR, 'b'}}));
}

TEST_F(ImmTest, KeyDownsMakeTheControlCharacters) {
    PushKeyDown(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    PushKeyDown(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT);
    PushKeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN);
    PushKeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PushKeyDown(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    PushKeyDown(SDL_SCANCODE_A, SDLK_a);                    // printable: text input's job
    PushKeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);  // a system key makes no character
    PumpAndDispatch();
    // Backspace, Tab (even with Shift), Return and Escape give 8, 9, 13 and 27. Ctrl+C gives 3,
    // the position of C in the alphabet. The plain letter and Alt+Return give nothing.
    const std::vector<std::pair<uint32_t, uint64_t>> kExpected = {
        {WM_CHAR, 8}, {WM_CHAR, 9}, {WM_CHAR, 13}, {WM_CHAR, 27}, {WM_CHAR, 3},
    };
    EXPECT_EQ(Taken(), kExpected);
}

TEST_F(ImmTest, CandidateListsExistOnlyWhenHandedIn) {
    // ImmGetCandidateListW fails until SetCandidateList hands in a list. It then copies the
    // selection and the candidates, and after SetCandidateList(nullptr) it fails again.
    const HIMC context = ImmGetContext(m_window);
    CANDIDATELIST list;
    EXPECT_FALSE(ImmGetCandidateListW(context, 0, &list)) << "SDL2 has none";
    CANDIDATELIST given;
    given.dwSelection = 1;
    given.candidates = {u"感", u"缶"};
    SetCandidateList(&given);
    ASSERT_TRUE(ImmGetCandidateListW(context, 0, &list));
    EXPECT_EQ(list.dwSelection, 1u);
    EXPECT_EQ(list.candidates, given.candidates);
    SetCandidateList(nullptr);
    EXPECT_FALSE(ImmGetCandidateListW(context, 0, &list));
    EXPECT_TRUE(ImmSetOpenStatus(context, false));
    EXPECT_TRUE(ImmReleaseContext(m_window, context));
}

}  // namespace
}  // namespace velmora::platform
