// The main window: engine creation and boot, its message table with
// injected messages, the message loop, quitting and the modal-loop thread.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "child_process.h"
#include "fake_shell_engine.h"
#include "platform/cursor.h"
#include "platform/message_queue.h"
#include "platform/termination_signals.h"
#include "platform/virtual_keys.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "resources/dynamic_variables.h"
#include "thread_refusal.h"
#include "window_style.h"

namespace velmora {
namespace {

using namespace platform;


// Takes every waiting message, WM_QUIT included, and says whether one of them was `wanted`.
bool Drain(uint32_t wanted = WM_NULL) {
    bool seen = false;
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) seen |= message.message == wanted;
    return seen;
}

// Waits until condition holds, for at most two seconds.
template <typename Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 200 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Drain();
        SetShellEngineFactory(&CFakeShellEngine::Make);
        m_engine = std::make_shared<CFakeShellEngine>();
        CFakeShellEngine::s_next = m_engine;
    }
    void TearDown() override {
        m_window.reset();
        SetShellEngineFactory(nullptr);
        CDynamicVariables::DeleteInstance();
        Drain();
    }
    // Creates the main window on the fake engine; true on failure.
    bool Create(int32_t width = 640, int32_t height = 480) {
        m_window = std::make_unique<CMainWindow>();
        return m_window->Create(CWindow::kCentered, CWindow::kCentered, width, height, nullptr, "Velmora", "",
                                kFramedStyle, SW_SHOWNORMAL, nullptr);
    }
    LRESULT Send(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(m_window->GetHandle(), message, wParam, lParam);
    }

    std::shared_ptr<CFakeShellEngine> m_engine;
    std::unique_ptr<CMainWindow> m_window;
};

TEST_F(MainWindowTest, CreationMakesAndBootsTheEngine) {
    ASSERT_FALSE(Create());
    EXPECT_EQ(m_window->GetEngine(), m_engine.get());
    EXPECT_EQ(m_engine->m_boots, 1);
    EXPECT_EQ(m_window->GetClientWidth(), 640);
    EXPECT_FALSE(m_window->IsFixedAspectRatio());
}

TEST_F(MainWindowTest, AFailedBootFailsCreationWithTheWindowInPlace) {
    m_engine->m_bootFails = true;
    EXPECT_TRUE(Create());
    EXPECT_NE(m_window->GetHandle(), nullptr);
    EXPECT_EQ(m_window->GetEngine(), m_engine.get());
    EXPECT_TRUE(m_window->HasBootFailed()) << "the start-up error then names the boot script";
}

TEST_F(MainWindowTest, NoRegisteredEngineRunsTheWindowAlone) {
    SetShellEngineFactory(nullptr);
    ASSERT_FALSE(Create());
    EXPECT_EQ(m_window->GetEngine(), nullptr);
    PostMessage(m_window->GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(m_window->Run(), 0);  // closing still ends the loop
}

TEST_F(MainWindowTest, SettingsGiveTheAspectLock) {
    CDynamicVariables::GetInstance()->SetBool("ini.FixedAspectRatio", true);
    ASSERT_FALSE(Create());
    EXPECT_TRUE(m_window->IsFixedAspectRatio());
}

// The software renderer follows a resized window as the GPU one does.
TEST_F(MainWindowTest, BothRenderersKeepTheSizingBorderTheSettingsAskFor) {
    for (const bool software : {false, true}) {
        SCOPED_TRACE(software);
        m_engine->m_softwareRenderer = software;
        m_window = std::make_unique<CMainWindow>();
        ASSERT_FALSE(m_window->Create(CWindow::kCentered, CWindow::kCentered, 640, 480, nullptr, "Velmora", "",
                                      WS_OVERLAPPEDWINDOW, SW_SHOWNORMAL, nullptr));
        const auto style = static_cast<uint32_t>(GetWindowLong(m_window->GetHandle(), GWL_STYLE));
        EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), WS_THICKFRAME | WS_MAXIMIZEBOX);
        EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    }
}

TEST_F(MainWindowTest, OnlyWholeWheelNotchesStep) {
    ASSERT_FALSE(Create());
    const struct {
        int32_t delta;
        std::vector<bool> steps;
    } kCases[] = {{120, {true}}, {-120, {false}}, {240, {}}, {-240, {}}, {60, {}}, {0, {}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.delta);
        m_engine->m_wheel.clear();
        Send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(c.delta)) << 16, 0);
        EXPECT_EQ(m_engine->m_wheel, c.steps);
    }
    Send(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
    Send(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
    EXPECT_EQ(m_engine->m_wheel, (std::vector<bool>{true, true}));
}

// Alt+Enter asks for full screen at the next frame, never inside the key's
// message; the WM_SIZE the toggle itself causes does not lay the display out
// a second time.
TEST_F(MainWindowTest, AltEnterTogglesFullScreenAtTheNextFrame) {
    ASSERT_FALSE(Create());
    m_engine->m_onMaximize = [this] { Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)); };
    EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_RETURN, 0), 0);
    EXPECT_EQ(m_engine->m_buttons, std::vector<int32_t>{1});
    EXPECT_TRUE(m_engine->m_maximizes.empty());
    m_window->OnFrame();
    EXPECT_EQ(m_engine->m_maximizes, std::vector<bool>{false});
    EXPECT_EQ(m_engine->m_displayChanges, 0);
    m_window->OnFrame();
    EXPECT_EQ(m_engine->m_maximizes.size(), 1u) << "one press, one toggle";

    m_engine->m_onMaximize = nullptr;
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));  // a size change of its own re-lays out
    EXPECT_EQ(m_engine->m_displayChanges, 1);
    Send(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480));
    EXPECT_EQ(m_engine->m_maximizes, (std::vector<bool>{false, true}));
}

// Presses between two frames make one toggle at most: a held key's repeats
// none, a second press takes the first back, and a game that is to close
// toggles nothing.
TEST_F(MainWindowTest, AltEnterPressesBetweenFramesCoalesce) {
    constexpr LPARAM kRepeat = 1 << 30;
    const struct {
        const char* name;
        std::vector<LPARAM> presses;
        bool terminating;
        size_t toggles;
    } kCases[] = {
        {"a press held", {0, kRepeat, kRepeat, kRepeat}, false, 1},
        {"two presses", {0, 0}, false, 0},
        {"three presses", {0, 0, 0}, false, 1},
        {"forty presses", std::vector<LPARAM>(40, 0), false, 0},
        {"a press, then a signal", {0}, true, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto play = [&] {
            m_engine = std::make_shared<CFakeShellEngine>();
            CFakeShellEngine::s_next = m_engine;
            const bool failed = Create();
            EXPECT_FALSE(failed);
            if (failed) return 2;
            for (const LPARAM lParam : c.presses) Send(WM_SYSKEYDOWN, VK_RETURN, lParam);
            if (c.terminating) RequestTermination();
            m_window->OnFrame();
            EXPECT_EQ(m_engine->m_maximizes.size(), c.toggles);
            EXPECT_EQ(TakeTerminationRequest(), false) << "the frame took the request";
            m_window.reset();
            Drain();
            return ::testing::Test::HasFailure() ? 1 : 0;
        };
        // The game is ending from a request on: that case runs in a child.
        if (c.terminating) {
            EXPECT_EQ(RunInFreshChild(play), "exit 0");
        } else {
            play();
        }
    }
}

TEST_F(MainWindowTest, AScriptThatTakesTheMaximiseButtonStopsAltEnter) {
    ASSERT_FALSE(Create());
    m_engine->m_takesButtons = true;
    Send(WM_SYSKEYDOWN, VK_RETURN, 0);
    Send(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Send(WM_SYSCOMMAND, SC_MINIMIZE | 0x2, 0);  // the low bits are the system's own
    EXPECT_EQ(m_engine->m_buttons, (std::vector<int32_t>{1, 1, 2}));
    EXPECT_TRUE(m_engine->m_maximizes.empty());
    EXPECT_FALSE(IsIconic(m_window->GetHandle()));
}

TEST_F(MainWindowTest, ClosingSavesOnceAndQuits) {
    const struct {
        bool autoSave;
        const char* file;
    } kCases[] = {{false, ""}, {true, "autosave.dat"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        m_engine = std::make_shared<CFakeShellEngine>();
        CFakeShellEngine::s_next = m_engine;
        m_engine->m_autoSave = c.autoSave;
        ASSERT_FALSE(Create());
        PostMessage(m_window->GetHandle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(m_window->Run(), 0);
        EXPECT_FALSE(IsWindow(m_window->GetHandle()));
        ASSERT_EQ(m_engine->m_saves.size(), 1u);
        EXPECT_EQ(m_engine->m_saves[0].name, c.file);
        EXPECT_EQ(m_engine->m_saves[0].flag, 1);
        EXPECT_TRUE(m_engine->m_saves[0].force);
        EXPECT_EQ(m_engine->m_variables, std::vector<std::string>{"s.status.fullscreenatexit=0"});
        EXPECT_EQ(m_engine->m_buttons, std::vector<int32_t>{0});
        m_window.reset();
        Drain();
    }
}

TEST_F(MainWindowTest, AltF4ClosesLikeTheCloseButton) {
    ASSERT_FALSE(Create());
    PostMessage(m_window->GetHandle(), WM_SYSKEYDOWN, VK_F4, 0);
    EXPECT_EQ(m_window->Run(), 0);
    EXPECT_EQ(m_engine->m_saves.size(), 1u);
}

TEST_F(MainWindowTest, AScriptVetoKeepsTheWindowAndSavesNothing) {
    ASSERT_FALSE(Create());
    m_engine->m_takesButtons = true;
    EXPECT_EQ(Send(WM_CLOSE), 0);
    Send(WM_SYSKEYDOWN, VK_F4, 0);
    EXPECT_TRUE(IsWindow(m_window->GetHandle()));
    EXPECT_EQ(m_engine->m_buttons, (std::vector<int32_t>{0, 0}));
    EXPECT_FALSE(Drain(WM_DESTROY));
    EXPECT_TRUE(m_engine->m_saves.empty());
}

// The engine that reached the end of its script has saved already: the loop
// ends without another save.
TEST_F(MainWindowTest, RunStateQuitEndsTheLoopWithoutSaving) {
    ASSERT_FALSE(Create());
    m_engine->m_status = IShellEngine::kStatusQuit;
    EXPECT_EQ(m_window->Run(), 0);
    EXPECT_EQ(m_engine->m_updates, 1);
    EXPECT_EQ(m_engine->m_renders, 1);
    EXPECT_TRUE(m_engine->m_saves.empty());
    EXPECT_TRUE(m_engine->m_variables.empty());
}

TEST_F(MainWindowTest, FramesRunWhenNoMessageWaits) {
    ASSERT_FALSE(Create());
    Drain();
    m_window->OnFrame();
    m_window->OnRender();
    EXPECT_EQ(m_engine->m_updates, 1);
    EXPECT_EQ(m_engine->m_renders, 1);
    EXPECT_FALSE(Drain(WM_DESTROY));
}

// Without power saving too: a still scene is not drawn again unless asked.
TEST_F(MainWindowTest, PaintAsksPowerSavingToDrawOnce) {
    ASSERT_FALSE(Create());
    Send(WM_PAINT);
    EXPECT_EQ(m_engine->m_powerSaving, 0);
    EXPECT_EQ(m_engine->m_redraws, 1);
    m_engine->m_powerSaving = 1;
    Send(WM_PAINT);
    EXPECT_EQ(m_engine->m_powerSaving, 2);
    EXPECT_EQ(m_engine->m_redraws, 2);
}

TEST_F(MainWindowTest, AMouseMoveShowsTheAutoHiddenCursor) {
    ASSERT_FALSE(Create());
    m_engine->m_autoHideDelay = 3000;
    m_engine->m_frameTime = 1234;
    while (ShowCursor(false) >= 0) {
    }
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(ShowCursor(true), 1);  // it was shown again (count 0)
    ShowCursor(false);
    EXPECT_EQ(m_engine->m_lastMouseMove, 1234u);

    m_engine->m_cursorHidden = true;  // hidden by the script: left alone
    m_engine->m_frameTime = 2000;
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    EXPECT_EQ(m_engine->m_lastMouseMove, 1234u);
}

TEST_F(MainWindowTest, AScreenSaverEndsAtTheSecondMouseMoveElsewhere) {
    CDynamicVariables::GetInstance()->SetBool("ini.ScreenSaver", true);
    ASSERT_FALSE(Create());
    Drain();
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    EXPECT_FALSE(Drain(WM_DESTROY));
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(11, 20));
    EXPECT_TRUE(Drain(WM_DESTROY));
    for (const uint32_t message : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_MOUSEWHEEL}) {
        SCOPED_TRACE(message);
        Send(message);
        EXPECT_TRUE(Drain(WM_DESTROY));
    }
}

TEST_F(MainWindowTest, KeysAndMouseDoNotEndANormalRun) {
    ASSERT_FALSE(Create());
    Drain();
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    Send(WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(Drain(WM_DESTROY));
    EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_MENU, 0), 0);
    EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_F10, 0), 0);
}

// There are no modal size or move loops on this host: the messages that
// would start and end them are sent by hand.
TEST_F(MainWindowTest, ASizeMoveLoopKeepsTheStageGoingUntilItEnds) {
    ASSERT_FALSE(Create());
    Send(WM_ENTERSIZEMOVE);
    EXPECT_EQ(m_window->GetModalKind(), WM_ENTERSIZEMOVE);
    ASSERT_TRUE(WaitFor([&] { return m_engine->m_renders > 2 && m_engine->m_soundRefills > 2; }));
    EXPECT_GT(m_engine->m_frameCount, 0);
    EXPECT_GT(m_engine->m_stageUpdates, 0);
    EXPECT_GT(m_engine->m_serverPolls, 0);

    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));  // ignored during the loop
    Send(WM_EXITMENULOOP);  // the end of another kind of loop
    EXPECT_EQ(m_window->GetModalKind(), WM_ENTERSIZEMOVE);
    Send(WM_EXITSIZEMOVE);
    EXPECT_EQ(m_window->GetModalKind(), 0u);
    const int frames = m_engine->m_frameCount;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m_engine->m_frameCount, frames);  // the thread has ended
    EXPECT_EQ(m_engine->m_updates, 0);         // no script step ran
    EXPECT_EQ(m_engine->m_displayChanges, 1);  // only the end of the loop re-lays out
}

TEST_F(MainWindowTest, ModalLoopsStartAndEndOnlyByTheirOwnMessages) {
    ASSERT_FALSE(Create());
    const struct {
        uint32_t start;
        WPARAM wParam;
        uint32_t kind;  // 0: does not start
        uint32_t end;
    } kCases[] = {
        {WM_NCLBUTTONDOWN, HTCLOSE, WM_NCLBUTTONDOWN, WM_CAPTURECHANGED},
        {WM_NCLBUTTONDOWN, HTMINBUTTON, WM_NCLBUTTONDOWN, WM_CAPTURECHANGED},
        {WM_NCLBUTTONDOWN, HTCAPTION, 0, 0},
        {WM_NCRBUTTONDOWN, HTCAPTION, WM_NCRBUTTONDOWN, WM_CAPTURECHANGED},
        {WM_NCRBUTTONDOWN, HTCLOSE, 0, 0},
        {WM_ENTERMENULOOP, 0, WM_ENTERMENULOOP, WM_EXITMENULOOP},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        Send(c.start, c.wParam);
        EXPECT_EQ(m_window->GetModalKind(), c.kind);
        if (c.kind == 0) continue;
        Send(WM_EXITSIZEMOVE);
        EXPECT_EQ(m_window->GetModalKind(), c.kind);
        Send(c.end);
        EXPECT_EQ(m_window->GetModalKind(), 0u);
    }
}

TEST_F(MainWindowTest, TheNextFrameEndsALoopWhoseEndNeverCame) {
    ASSERT_FALSE(Create());
    Send(WM_ENTERMENULOOP);
    ASSERT_TRUE(WaitFor([&] { return m_engine->m_frameCount > 0; }));
    m_window->OnFrame();
    EXPECT_EQ(m_window->GetModalKind(), 0u);
    EXPECT_EQ(m_engine->m_updates, 1);
}

// A modal loop the system gives no thread (a cap on threads) is not
// tracked: the main loop's frames go on as they do on this host anyway, and
// a later loop starts its thread when one is to be had.
TEST_F(MainWindowTest, AModalLoopWithoutAThreadIsNotTracked) {
    ASSERT_FALSE(Create());
    {
        test::ScopedThreadRefusal refusal("CMainWindow");
        const int refused = test::CountRefusedThreadStarts();
        Send(WM_NCLBUTTONDOWN, HTCLOSE);
        EXPECT_EQ(test::CountRefusedThreadStarts(), refused + 1);
        EXPECT_EQ(m_window->GetModalKind(), 0u);
        m_window->OnFrame();
        EXPECT_EQ(m_engine->m_updates, 1);
    }
    Send(WM_ENTERSIZEMOVE);
    EXPECT_EQ(m_window->GetModalKind(), WM_ENTERSIZEMOVE);
    EXPECT_TRUE(WaitFor([&] { return m_engine->m_frameCount > 0; }));
    Send(WM_EXITSIZEMOVE);
    EXPECT_EQ(m_window->GetModalKind(), 0u);
}

TEST_F(MainWindowTest, DestroyingTheWindowJoinsARunningLoop) {
    ASSERT_FALSE(Create());
    Send(WM_ENTERSIZEMOVE);
    ASSERT_TRUE(WaitFor([&] { return m_engine->m_frameCount > 0; }));
    m_window.reset();  // must not leave a joinable thread behind
    SUCCEED();
}

// The dialog window's own modal loops (its scroll bars, its menu) are tracked
// through a listener the main window puts on it.
TEST_F(MainWindowTest, TheDialogsLoopsAreTrackedThroughItsListener) {
    CWindow dialog;
    ASSERT_FALSE(dialog.Create(CWindow::kCentered, CWindow::kCentered, 200, 100, nullptr, "CDialog", "", kFramedStyle,
                               SW_SHOWNORMAL, nullptr));
    m_engine->m_dialog = &dialog;
    ASSERT_FALSE(Create());
    const HWND handle = dialog.GetHandle();

    SendMessage(handle, WM_VSCROLL, 1, 0);  // a line down starts the loop
    EXPECT_EQ(m_window->GetModalKind(), WM_VSCROLL);
    SendMessage(handle, WM_HSCROLL, 1, 0);  // another loop cannot start meanwhile
    EXPECT_EQ(m_window->GetModalKind(), WM_VSCROLL);
    SendMessage(handle, WM_HSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(m_window->GetModalKind(), 0u);

    SendMessage(handle, WM_CONTEXTMENU, 0, 0);
    EXPECT_EQ(m_window->GetModalKind(), WM_CONTEXTMENU);
    SendMessage(handle, WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(m_window->GetModalKind(), 0u);

    SendMessage(handle, WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_EQ(m_window->GetModalKind(), WM_ENTERSIZEMOVE);
    SendMessage(handle, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(m_window->GetModalKind(), 0u);
    EXPECT_EQ(m_engine->m_displayChanges, 1);
    m_window.reset();
}

}  // namespace
}  // namespace velmora
