// SDL events injected into the queue come out as window messages packed as on Windows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/message_queue.h"
#include "platform/sdl/native_window.h"
#include "platform/virtual_keys.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "platform/sdl/window_recorder.h"

namespace velmora::platform {
namespace {

using testing::Hook;
using testing::Log;
using testing::MakeWindow;
using testing::Messages;
using testing::PumpAndDispatch;
using testing::PushWindowEvent;
using testing::Recorded;

// TearDown clears the hook before destroying the window, so a test's hook sees none of the
// destruction messages. It then empties the log for the next test.
class EventTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override { m_window = MakeWindow(); }
    void TearDown() override {
        Hook() = nullptr;
        DestroyWindow(m_window);
        Log().clear();
    }
    // Injected events carry this SDL window id so that the translator routes them to m_window.
    uint32_t NativeId() const { return SDL_GetWindowID(GetNativeWindow(m_window)); }

    // Only queues the event; nothing is translated until PumpAndDispatch.
    void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = NativeId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = keycode;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void PushButton(bool down, uint8_t button, int32_t x, int32_t y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = NativeId();
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }

    HWND m_window = nullptr;
};

TEST_F(EventTranslatorTest, KeysCarryVirtualKeysAndWindowsKeyFlags) {
    PushKey(true, SDL_SCANCODE_A, SDLK_a);
    PushKey(true, SDL_SCANCODE_A, SDLK_a, 0, true);
    PushKey(false, SDL_SCANCODE_A, SDLK_a);
    PushKey(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL);
    PushKey(true, SDL_SCANCODE_F10, SDLK_F10);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    PushKey(false, SDL_SCANCODE_LALT, SDLK_LALT);
    PumpAndDispatch();

    // lParam follows the Windows key layout: the repeat count sits in the low 16 bits (here 1),
    // bit 24 marks an extended key, bit 29 marks Alt held, bit 30 marks the key as previously down
    // and bit 31 marks a release. For example, 0xC0000001 sets bits 31 and 30 with a count of 1.
    // F10 goes out as a system key even without Alt.
    const struct { uint32_t message; WPARAM key; uint32_t flags; } kExpected[] = {
        {WM_KEYDOWN, 'A', 0x00000001},
        {WM_KEYDOWN, 'A', 0x40000001},      // repeated: was down before
        {WM_KEYUP, 'A', 0xC0000001},        // released
        {WM_KEYDOWN, VK_CONTROL, 0x01000001},  // right Ctrl is an extended key, reported as Ctrl
        {WM_SYSKEYDOWN, VK_F10, 0x00000001},
        {WM_SYSKEYDOWN, VK_RETURN, 0x20000001},  // Alt+Enter: bit 29 says Alt is held
        {WM_SYSKEYUP, VK_MENU, 0xC0000001},
    };
    // Asserting the count first keeps the loop's indexing within kExpected.
    ASSERT_EQ(Log().size(), std::size(kExpected));
    for (size_t i = 0; i < Log().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Log()[i].message, kExpected[i].message);
        EXPECT_EQ(Log()[i].wParam, kExpected[i].key);
        EXPECT_EQ(static_cast<uint64_t>(Log()[i].lParam), kExpected[i].flags);
    }
}

TEST_F(EventTranslatorTest, TextBecomesUtf16Characters) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = NativeId();
    // The UTF-8 text holds one ASCII character, one character below U+10000 that becomes a single
    // unit, and one above it that becomes the surrogate pair D83D DE00.
    std::strcpy(e.text.text, "aあ😀");
    SDL_PushEvent(&e);
    PumpAndDispatch();
    std::vector<WPARAM> units;
    // Only WM_CHAR is kept, so the check concerns characters alone.
    for (const Recorded& r : Log())
        if (r.message == WM_CHAR) units.push_back(r.wParam);
    EXPECT_EQ(units, (std::vector<WPARAM>{'a', 0x3042, 0xD83D, 0xDE00}));
}

TEST_F(EventTranslatorTest, MouseButtonsMovesAndWheelSteps) {
    PushButton(true, SDL_BUTTON_LEFT, 10, 20);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = NativeId();
    motion.motion.x = 11;
    motion.motion.y = 22;
    SDL_PushEvent(&motion);
    PushButton(false, SDL_BUTTON_LEFT, 11, 22);
    PushButton(true, SDL_BUTTON_RIGHT, 1, 2);
    PushButton(false, SDL_BUTTON_RIGHT, 1, 2);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = NativeId();
    // A two-notch event becomes two messages of WHEEL_DELTA (120) each, as the first two wheel
    // rows show.
    wheel.wheel.y = 2;  // two notches in one event
    wheel.wheel.mouseX = 5;
    wheel.wheel.mouseY = 6;
    SDL_PushEvent(&wheel);
    wheel.wheel.y = 1;
    // The struct is reused with y 1. The flipped direction negates the step to -120, stored in the
    // high word as 0xFF88.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&wheel);
    PumpAndDispatch();

    // wParam reports the buttons held after the event: MK_LBUTTON on the press and during the
    // move, and 0 once released.
    const struct { uint32_t message; WPARAM wParam; LPARAM lParam; } kExpected[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(11, 22)},
        {WM_LBUTTONUP, 0, MAKELPARAM(11, 22)},
        {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 2)},
        {WM_RBUTTONUP, 0, MAKELPARAM(1, 2)},
        {WM_MOUSEWHEEL, 120u << 16, MAKELPARAM(105, 56)},  // screen coordinates of the cursor
        {WM_MOUSEWHEEL, 120u << 16, MAKELPARAM(105, 56)},
        {WM_MOUSEWHEEL, 0xFF88u << 16, MAKELPARAM(105, 56)},  // -120 from a flipped wheel
    };
    ASSERT_EQ(Log().size(), std::size(kExpected));
    for (size_t i = 0; i < Log().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Log()[i].message, kExpected[i].message);
        EXPECT_EQ(Log()[i].wParam, kExpected[i].wParam);
        EXPECT_EQ(Log()[i].lParam, kExpected[i].lParam);
    }
    // GET_WHEEL_DELTA_WPARAM reads the high word as signed, confirming that 0xFF88 means -120.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Log().back().wParam), -WHEEL_DELTA);
}

// A button let go while another window has the focus sends no event: when
// the focus goes, the mouse messages stop saying it is held, as the keys do.
TEST_F(EventTranslatorTest, AButtonHeldWhenTheFocusGoesIsLetGo) {
    PushButton(true, SDL_BUTTON_RIGHT, 1, 2);
    PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = NativeId();
    SDL_PushEvent(&motion);
    PumpAndDispatch();
    ASSERT_EQ(Log().back().message, WM_MOUSEMOVE);
    // The right button was pressed before the focus loss, yet the move reports no buttons.
    EXPECT_EQ(Log().back().wParam, 0u);
}

TEST_F(EventTranslatorTest, AResizeIsOfferedForCorrectionThenReported) {
    Hook() = [](HWND, uint32_t message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message != WM_SIZING) return false;
        RECT* proposed = reinterpret_cast<RECT*>(lParam);
        // Width 800 gives height 800 * 3 / 4 = 600. Returning true marks WM_SIZING handled with
        // the rectangle changed.
        proposed->bottom = proposed->top + (proposed->right - proposed->left) * 3 / 4;  // keep 4:3
        return true;
    };
    PushWindowEvent(m_window, SDL_WINDOWEVENT_RESIZED, 800, 480);
    PumpAndDispatch();
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{WM_SIZING, WM_SIZE}));
    EXPECT_EQ(Log()[0].wParam, WMSZ_RIGHT);
    EXPECT_EQ(Log()[1].wParam, SIZE_RESTORED);
    EXPECT_EQ(Log()[1].lParam, MAKELPARAM(800, 600));
    int width = 0, height = 0;
    SDL_GetWindowSize(GetNativeWindow(m_window), &width, &height);
    EXPECT_EQ(height, 600) << "the corrected size reaches the native window";

    Log().clear();
    // A size change matching the current 800 by 600 produces no message; only the move is
    // reported.
    PushWindowEvent(m_window, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);  // SDL's echo of our own change
    PushWindowEvent(m_window, SDL_WINDOWEVENT_MOVED, 30, 40);
    PumpAndDispatch();
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{WM_MOVE}));
    EXPECT_EQ(Log()[0].lParam, MAKELPARAM(30, 40));
}

TEST_F(EventTranslatorTest, ACloseRequestGoesThroughTheSystemCommandAndCanBeRefused) {
    Hook() = [](HWND, uint32_t message, WPARAM, LPARAM, LRESULT& result) {
        result = 0;
        // Setting result to 0 and handling WM_CLOSE leaves the window alive, since the default
        // handling never runs.
        return message == WM_CLOSE;  // handled: DefWindowProc never sees it
    };
    PushWindowEvent(m_window, SDL_WINDOWEVENT_CLOSE);
    PumpAndDispatch();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_EQ(Log()[0].wParam, SC_CLOSE);
    EXPECT_TRUE(IsWindow(m_window));

    Hook() = nullptr;
    Log().clear();
    PushWindowEvent(m_window, SDL_WINDOWEVENT_CLOSE);
    PumpAndDispatch();
    // With no hook, default handling of WM_CLOSE destroys the window, which sends WM_DESTROY.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(m_window));
}

TEST_F(EventTranslatorTest, MinimiseAndMaximiseAskTheWindowFirst) {
    PushWindowEvent(m_window, SDL_WINDOWEVENT_MINIMIZED);
    PumpAndDispatch();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_SYSCOMMAND, WM_SIZE}));
    EXPECT_EQ(Log()[1].wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(IsIconic(m_window));

    Log().clear();
    PushWindowEvent(m_window, SDL_WINDOWEVENT_RESTORED);
    PumpAndDispatch();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_SYSCOMMAND, WM_SIZE}));
    EXPECT_EQ(Log()[0].wParam, SC_RESTORE);
    EXPECT_EQ(Log()[1].wParam, SIZE_RESTORED);
    EXPECT_FALSE(IsIconic(m_window));

    Hook() = [](HWND, uint32_t message, WPARAM wParam, LPARAM, LRESULT&) {
        // The mask drops the low four bits, which Windows reserves in system command values.
        // Handling the command stops the maximise before any WM_SIZE.
        return message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MAXIMIZE;  // the game takes the button
    };
    Log().clear();
    PushWindowEvent(m_window, SDL_WINDOWEVENT_MAXIMIZED);
    PumpAndDispatch();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_SYSCOMMAND}));
    EXPECT_FALSE(IsZoomed(m_window));
}

TEST_F(EventTranslatorTest, FocusAndPaint) {
    PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(m_window, SDL_WINDOWEVENT_EXPOSED);
    // Both exposures produce only one WM_PAINT.
    PushWindowEvent(m_window, SDL_WINDOWEVENT_EXPOSED);  // one paint for both
    PumpAndDispatch();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_SETFOCUS, WM_PAINT}));
    EXPECT_EQ(GetFocus(), m_window);
    EXPECT_EQ(GetForegroundWindow(), m_window);

    Log().clear();
    PushWindowEvent(m_window, SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_LOST);
    PumpAndDispatch();
    // The exposure was pushed before the focus loss, yet its WM_PAINT follows WM_KILLFOCUS, as
    // painting does on Windows after other queued messages.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_KILLFOCUS, WM_PAINT})) << "a paint waits in the queue";
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(EventTranslatorTest, DisplayChangesReachEveryTopLevelWindow) {
    HWND second = MakeWindow();
    SDL_Event e{};
    e.type = SDL_DISPLAYEVENT;
    e.display.event = SDL_DISPLAYEVENT_CONNECTED;
    // A display event names no window, yet each of the two top-level windows receives
    // WM_DISPLAYCHANGE, in creation order.
    SDL_PushEvent(&e);
    PumpAndDispatch();
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].message, WM_DISPLAYCHANGE);
    EXPECT_EQ(Log()[0].window, m_window);
    EXPECT_EQ(Log()[1].window, second);
    // lParam packs width low and height high, here 1024 by 768.
    EXPECT_EQ(Log()[1].lParam, MAKELPARAM(1024, 768));
    // The second window is destroyed here; TearDown destroys only m_window.
    DestroyWindow(second);
}

}  // namespace
}  // namespace velmora::platform
