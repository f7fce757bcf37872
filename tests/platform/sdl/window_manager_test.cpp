// Window classes, creation and destruction, properties and the default procedure.
#include "platform/window_manager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/message_queue.h"
#include "platform/sdl/native_window.h"
#include "platform/window_placement.h"
#include "platform/sdl/window_recorder.h"

namespace velmora::platform {
namespace {

using testing::Hook;
using testing::Log;
using testing::MakeWindow;
using testing::Messages;
using testing::PumpAndDispatch;

// This procedure returns 0 for every message, so a window of this class accepts WM_CREATE and does
// nothing else.
LRESULT NullProc(HWND, uint32_t, WPARAM, LPARAM) { return 0; }

// The log is the program's: a test starts without the records others left.
class WindowManagerTest : public ::testing::Test {
protected:
    // Clearing the hook as well means no test runs under a hook that another test left set.
    void SetUp() override { TearDown(); }
    void TearDown() override {
        Hook() = nullptr;
        Log().clear();
    }
};

TEST_F(WindowManagerTest, ClassNamesAreUniqueAndStayWhileWindowsUseThem) {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = NullProc;
    windowClass.lpszClassName = "Velmora.Unique";
    // RegisterClass returns nonzero on success and 0 for a name already taken or an empty name.
    EXPECT_NE(RegisterClass(&windowClass), 0);
    EXPECT_EQ(RegisterClass(&windowClass), 0) << "a duplicate name fails";
    windowClass.lpszClassName = "";
    EXPECT_EQ(RegisterClass(&windowClass), 0);

    HWND window = CreateWindowEx(0, "Velmora.Unique", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A class cannot be unregistered while one of its windows lives. Once it is gone, a second
    // unregister fails and creating by that name gives nullptr.
    EXPECT_FALSE(UnregisterClass("Velmora.Unique")) << "its window still exists";
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClass("Velmora.Unique"));
    EXPECT_FALSE(UnregisterClass("Velmora.Unique"));
    EXPECT_EQ(CreateWindowEx(0, "Velmora.Unique", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr), nullptr);
}

TEST_F(WindowManagerTest, CreationSendsCreateThenSizeAndMove) {
    testing::RegisterRecorderClass();
    int parameter = 0;
    void* seenParameter = nullptr;
    // The hook only watches: it returns false, and on WM_CREATE it reads the last CreateWindowEx
    // argument back through lpCreateParams.
    Hook() = [&](HWND, uint32_t message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_CREATE) seenParameter = reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams;
        return false;
    };
    HWND window = CreateWindowEx(0, testing::kRecorderClass, "タイトル", WS_OVERLAPPEDWINDOW, 120, 80, 320, 200,
                                 nullptr, &parameter);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(seenParameter, &parameter);
    // Creation sends WM_CREATE, then WM_SIZE with the size (320, 200), then WM_MOVE with the
    // position (120, 80), each packed low word first by MAKELPARAM.
    ASSERT_EQ(Messages(window), (std::vector<uint32_t>{WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(Log()[1].lParam, MAKELPARAM(320, 200));
    EXPECT_EQ(Log()[2].lParam, MAKELPARAM(120, 80));
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 120);
    EXPECT_EQ(rect.right - rect.left, 320);
    // The UTF-8 title reaches both the handle's text and the SDL window unchanged. With no
    // WS_VISIBLE in the style, the window starts hidden.
    EXPECT_EQ(GetWindowText(window), "タイトル");
    EXPECT_STREQ(SDL_GetWindowTitle(GetNativeWindow(window)), "タイトル");
    EXPECT_FALSE(IsWindowVisible(window));
    DestroyWindow(window);
}

TEST_F(WindowManagerTest, CreationFailsWhenCreateRefusesOrTheNativeWindowCannotBeMade) {
    testing::RegisterRecorderClass();
    // Answering WM_CREATE with -1 makes CreateWindowEx return nullptr. WM_DESTROY still follows
    // for the window that never finished.
    Hook() = [](HWND, uint32_t message, WPARAM, LPARAM, LRESULT& result) {
        result = -1;
        return message == WM_CREATE;
    };
    EXPECT_EQ(CreateWindowEx(0, testing::kRecorderClass, "", 0, 0, 0, 10, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_CREATE, WM_DESTROY}));

    Hook() = nullptr;
    EXPECT_EQ(CreateWindowEx(0, testing::kRecorderClass, "", 0, 0, 0, 100000, 100, nullptr, nullptr), nullptr)
        << "SDL makes no window this large";
    EXPECT_EQ(CreateWindowEx(0, testing::kRecorderClass, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr), nullptr)
        << "a child needs a parent";
}

// Destroying the parent sends WM_DESTROY to it first and then to the child, leaves both handles
// invalid and drops both queued WM_USER posts. The child has no SDL window of its own.
TEST_F(WindowManagerTest, DestroyingSendsDestroyToTheWindowThenItsChildrenAndDropsTheirMessages) {
    HWND parent = MakeWindow();
    HWND child = CreateWindowEx(0, testing::kRecorderClass, "", WS_CHILD, 10, 10, 50, 50, parent, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetNativeWindow(child), nullptr);
    ASSERT_TRUE(PostMessage(child, WM_USER, 1, 2));
    ASSERT_TRUE(PostMessage(parent, WM_USER, 3, 4));
    Log().clear();

    ASSERT_TRUE(DestroyWindow(parent));
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].window, parent);
    EXPECT_EQ(Log()[0].message, WM_DESTROY);
    EXPECT_EQ(Log()[1].window, child);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(parent));
    MSG message;
    EXPECT_FALSE(PeekMessage(&message, nullptr, WM_USER, WM_USER, PM_REMOVE)) << "queued messages are dropped";
    // Posting to a destroyed handle fails.
    EXPECT_FALSE(PostMessage(parent, WM_USER, 0, 0));

    HWND next = MakeWindow();
    EXPECT_NE(next, parent) << "handles are never used again";
    DestroyWindow(next);
}

// Properties are looked up by window and name together. RemoveProp hands back the stored pointer
// once and nullptr after that, and destroying a window drops its properties.
TEST_F(WindowManagerTest, PropertiesBelongToTheirWindow) {
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    int a = 0, b = 0;
    EXPECT_TRUE(SetProp(first, "core", &a));
    EXPECT_TRUE(SetProp(second, "core", &b));
    EXPECT_EQ(GetProp(first, "core"), &a);
    EXPECT_EQ(GetProp(second, "core"), &b);
    EXPECT_EQ(GetProp(first, "other"), nullptr);
    EXPECT_EQ(RemoveProp(first, "core"), &a);
    EXPECT_EQ(GetProp(first, "core"), nullptr);
    EXPECT_EQ(RemoveProp(first, "core"), nullptr);
    DestroyWindow(first);
    DestroyWindow(second);
    EXPECT_FALSE(SetProp(first, "core", &a));
    EXPECT_EQ(GetProp(second, "core"), nullptr);
}

TEST_F(WindowManagerTest, TheDefaultProcedureClosesThroughTheSystemCommand) {
    HWND window = MakeWindow();
    // The default procedure turns SC_CLOSE into WM_CLOSE and WM_CLOSE into destruction.
    // SendMessage runs the whole chain before it returns, so the log is complete here.
    SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));

    window = MakeWindow();
    // Bit 29 of lParam is the context code, set while Alt is held, so together with VK_F4 this is
    // Alt+F4.
    SendMessage(window, WM_SYSKEYDOWN, 0x73 /* VK_F4 */, 1 | (1 << 29));
    EXPECT_FALSE(IsWindow(window)) << "Alt+F4 closes";
}

TEST_F(WindowManagerTest, StylesShapeTheNativeWindow) {
    // The offscreen driver cannot re-style a window, so only creation is seen here.
    HWND framed = MakeWindow(0, 0, 200, 100, WS_OVERLAPPED | WS_CAPTION);
    HWND sizeable = MakeWindow(0, 0, 200, 100, WS_OVERLAPPEDWINDOW);
    HWND popup = MakeWindow(0, 0, 200, 100, WS_POPUP);
    // A caption without WS_THICKFRAME gives a fixed, bordered window. WS_OVERLAPPEDWINDOW includes
    // the thick frame and so becomes resizable, and WS_POPUP becomes borderless.
    EXPECT_EQ(SDL_GetWindowFlags(GetNativeWindow(framed)) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS), 0u);
    EXPECT_TRUE(SDL_GetWindowFlags(GetNativeWindow(sizeable)) & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(SDL_GetWindowFlags(GetNativeWindow(popup)) & SDL_WINDOW_BORDERLESS);

    // SetWindowLong returns the previous style, which shows the window visible besides its
    // caption. WS_VISIBLE is kept when the style becomes WS_POPUP.
    EXPECT_EQ(SetWindowLong(framed, GWL_STYLE, static_cast<int32_t>(WS_POPUP)),
              static_cast<int32_t>(WS_CAPTION | WS_VISIBLE));
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLong(framed, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
    for (HWND window : {framed, sizeable, popup}) DestroyWindow(window);
}

TEST_F(WindowManagerTest, OpenGlIsEnabledOnTheSameHandle) {
    HWND window = MakeWindow();
    // Kept loaded to the end: the GL driver, once unloaded, leaves allocations that look like leaks.
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
    int core = 0;
    SetProp(window, "core", &core);
    SDL_Window* before = GetNativeWindow(window);
    // A false result is success here; on failure the SDL error is printed.
    ASSERT_FALSE(EnableOpenGl(window)) << SDL_GetError();
    SDL_Window* after = GetNativeWindow(window);
    EXPECT_TRUE(SDL_GetWindowFlags(after) & SDL_WINDOW_OPENGL);
    // The SDL window is replaced by a new one, yet the handle keeps its properties and stays
    // visible.
    EXPECT_NE(before, after);
    EXPECT_EQ(GetProp(window, "core"), &core);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(EnableOpenGl(window)) << "a second call has nothing to do";

    // Events of the new SDL window reach the same handle.
    testing::PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    // Closing the new SDL window destroys the handle through the default procedure.
    PumpAndDispatch();
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace velmora::platform
