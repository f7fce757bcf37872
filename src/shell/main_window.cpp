// The main window: engine creation and boot, the window procedure, the idle
// steps and the modal-loop thread.
#include "shell/main_window.h"

#include "display/tween_registry.h"
#include "platform/cursor.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/termination_signals.h"
#include "platform/thread_start.h"
#include "platform/virtual_keys.h"
#include "platform/window_placement.h"
#include "resources/dynamic_variables.h"

namespace velmora {

using namespace platform;

namespace {
const char kDesktopTooSmall[] = "デスクトップ解像度が不足しているため起動できません。";
constexpr int32_t kCloseButton = 0, kMaximizeButton = 1, kMinimizeButton = 2;
constexpr LPARAM kKeyWasDown = 1 << 30;  // a key message's bit: a repeat of a held key
}  // namespace

CMainWindow::CMainWindow() = default;

// In this order: nothing saves for a window that goes; no other thread
// works on the engine; the engine goes (its tweens first, then its
// members, which listen to this window); then the native window, as the
// base classes go.
CMainWindow::~CMainWindow() {
    SetCloseSaves(nullptr);
    StopModalLoop();
    if (m_engine) {
        if (CWindow* dialog = m_engine->GetDialogWindow()) dialog->RemoveListener(this);
    }
    m_engine.reset();
}

bool CMainWindow::Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, HICON icon,
                         const std::string& className, const std::string& title, uint32_t style,
                         int32_t showCommand, HWND parent) {
    if (CGameWindow::Create(x, y, clientWidth, clientHeight, icon, className, title, style, showCommand, parent))
        return true;
    const CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    SetFixedAspectRatio(settings.GetBool("ini.FixedAspectRatio"));
    m_screenSaver = settings.GetBool("ini.ScreenSaver");

    if (const ShellEngineFactory factory = GetShellEngineFactory()) m_engine = factory(this);
    if (!m_engine) return false;  // no engine in this program: the window runs empty frames
    // A display that goes away cannot wait for the close message: the close's saves run at once.
    SetCloseSaves([this] { SaveAtClose(); });

    // The software renderer follows a resized window as the GPU one does, so
    // the window keeps the style the settings ask for.
    if (m_engine->IsSoftwareRenderer() && (GetClientWidth() != clientWidth || GetClientHeight() != clientHeight)) {
        MessageBox(GetHandle(), kDesktopTooSmall, "", MB_OK);
        return true;
    }
    if (CWindow* dialog = m_engine->GetDialogWindow()) {
        dialog->AddListener(this, [this](HWND window, uint32_t message, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
            return MessageHook(window, message, wParam, lParam, result);
        });
    }
    m_bootFailed = m_engine->Boot(false);
    return m_bootFailed;
}

void CMainWindow::OnFrame() {
    if (m_modalKind != 0) StopModalLoop();  // its end message never came
    if (!m_engine) {
        GetFps().SetFreeRun(true);
        return;
    }
    // Presses of Alt+Enter since the last frame make one toggle at most, and
    // none once the game is to close.
    if (m_toggleAsked && !IsTerminationRequested()) {
        m_toggling = true;
        m_engine->OnMaximize(false);
        m_toggling = false;
    }
    m_toggleAsked = false;
    m_engine->Update(GetFps().GetNow());
    // A termination signal closes the game as its window would: with the one save.
    if (m_engine->GetStatus() == IShellEngine::kStatusQuit || platform::TakeTerminationRequest()) PostDestroy();
    GetFps().SetFreeRun(!m_engine->HasMovie());
}

void CMainWindow::OnRender() {
    if (m_engine) m_engine->RenderStage();
}

void CMainWindow::PostDestroy() { PostMessage(GetHandle(), WM_DESTROY, 0, 0); }

void CMainWindow::SaveAtClose() {
    std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
    if (m_savedAtClose || m_engine->GetStatus() == IShellEngine::kStatusQuit) return;  // a quitting engine has saved
    m_savedAtClose = true;
    m_engine->SetVariable("s.status.fullscreenatexit", IsFullScreen() ? 1 : 0);
    m_engine->Save(m_engine->IsAutoSave() ? "autosave.dat" : "", 1, true);
}

bool CMainWindow::OnClose() {
    if (m_engine->OnWindowButton(kCloseButton)) return true;
    PostDestroy();
    return false;
}

bool CMainWindow::WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    CGameWindow::WindowProc(window, message, wParam, lParam, result);  // the aspect lock of WM_SIZING
    if (!m_engine) {
        if (message == WM_DESTROY) PostQuitMessage(0);  // the loop must end with the window
        return true;
    }
    // End messages join the thread before the lock is taken: the thread needs it to finish its pass.
    const uint32_t kind = m_modalKind;
    if ((message == WM_EXITMENULOOP && kind == WM_ENTERMENULOOP) ||
        (message == WM_CAPTURECHANGED && (kind == WM_NCLBUTTONDOWN || kind == WM_NCRBUTTONDOWN)) ||
        (message == WM_EXITSIZEMOVE && kind == WM_ENTERSIZEMOVE))
        StopModalLoop();

    std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
    switch (message) {
    case WM_DESTROY:
        SaveAtClose();
        PostQuitMessage(0);
        return true;
    case WM_SIZE:
        if (m_modalKind != 0 || m_toggling) return true;
        if (wParam == SIZE_RESTORED) m_engine->OnDisplayChanged();
        if (wParam == SIZE_MAXIMIZED) m_engine->OnMaximize(true);
        return true;
    case WM_PAINT:
        if (m_engine->GetPowerSaving() != 0) m_engine->SetPowerSaving(2);  // draw once
        m_engine->RedrawStage();  // under every value: an unchanged scene is not drawn otherwise
        return true;
    case WM_CLOSE:
        return !OnClose();
    case WM_NCLBUTTONDOWN:
        if ((wParam == HTMINBUTTON || wParam == HTMAXBUTTON || wParam == HTCLOSE) && m_modalKind == 0)
            StartModalLoop(message);
        return true;
    case WM_NCRBUTTONDOWN:
        if ((wParam == HTCAPTION || wParam == HTSYSMENU || wParam == HTMINBUTTON || wParam == HTMAXBUTTON) &&
            m_modalKind == 0)
            StartModalLoop(message);
        return true;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (m_screenSaver) PostDestroy();
        return true;
    case WM_SYSKEYDOWN:
        if (m_screenSaver) PostDestroy();
        switch (wParam) {
        case VK_RETURN:  // Alt+Enter: window or full screen, at the next frame
            if (lParam & kKeyWasDown) return true;  // a held key's repeats toggle nothing
            if (m_engine->OnWindowButton(kMaximizeButton)) return false;
            m_toggleAsked = !m_toggleAsked;  // a second press before that frame takes the first back
            return true;
        case VK_MENU:
        case VK_F10:
            return false;  // no menu bar to enter
        case VK_F4:
            return !OnClose();
        default:
            return true;
        }
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: return !m_engine->OnWindowButton(kMinimizeButton);
        case SC_MAXIMIZE: return !m_engine->OnWindowButton(kMaximizeButton);
        default: return true;
        }
    case WM_MOUSEMOVE:
        if (m_screenSaver) {
            const TPoint<int32_t> position(LOWORD(static_cast<uintptr_t>(lParam)),
                                           HIWORD(static_cast<uintptr_t>(lParam)));
            if (m_lastMousePosition.GetX() == 0 && m_lastMousePosition.GetY() == 0) {
                m_lastMousePosition = position;
            } else if (position.GetX() != m_lastMousePosition.GetX() ||
                       position.GetY() != m_lastMousePosition.GetY()) {
                PostDestroy();
            }
        }
        if (m_engine->GetCursorAutoHideDelay() != 0 && !m_engine->IsCursorHidden()) {
            if (m_engine->GetLastMouseMoveTime() == 0) {
                while (ShowCursor(true) < 0) {
                }
            }
            m_engine->SetLastMouseMoveTime(m_engine->GetFrameTime());
        }
        return true;
    case WM_MOUSEWHEEL:
        if (m_screenSaver) PostDestroy();
        // One notch per message only: a message carrying several is ignored.
        if (GET_WHEEL_DELTA_WPARAM(wParam) == WHEEL_DELTA) m_engine->Wheel(true);
        if (GET_WHEEL_DELTA_WPARAM(wParam) == -WHEEL_DELTA) m_engine->Wheel(false);
        return true;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        if (m_modalKind == 0) StartModalLoop(message);
        return true;
    case WM_EXITSIZEMOVE:
        if (IsZoomed(window)) {
            m_engine->OnMaximize(true);
        } else {
            m_engine->OnDisplayChanged();
        }
        return true;
    default:
        return true;
    }
}

bool CMainWindow::MessageHook(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const uint32_t kind = m_modalKind;
    switch (message) {
    case WM_CONTEXTMENU:
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        if (kind == 0) StartModalLoop(message);
        break;
    case WM_NCRBUTTONDOWN:
        if ((wParam == HTCAPTION || wParam == HTHSCROLL || wParam == HTVSCROLL) && kind == 0)
            StartModalLoop(WM_NCRBUTTONDOWN);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (LOWORD(wParam) == SB_ENDSCROLL) {
            if (kind == WM_HSCROLL || kind == WM_VSCROLL) StopModalLoop();
        } else if (kind == 0) {
            StartModalLoop(message);
        }
        break;
    case WM_EXITMENULOOP:
        if (kind == WM_ENTERMENULOOP) StopModalLoop();
        break;
    case WM_CAPTURECHANGED:
        if (kind == WM_CONTEXTMENU || kind == WM_NCRBUTTONDOWN) StopModalLoop();
        break;
    case WM_EXITSIZEMOVE:
        if (kind == WM_ENTERSIZEMOVE) StopModalLoop();
        if (m_engine) {
            std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
            m_engine->OnDisplayChanged();
        }
        break;
    default:
        break;
    }
    return true;
}

void CMainWindow::StartModalLoop(uint32_t kind) {
    if (m_modalLoopThread.joinable()) m_modalLoopThread.join();  // a finished thread is never overwritten
    m_modalKind = kind;
    // Without a thread the loop is not tracked: the main loop's frames go on as they do here anyway.
    if (StartThread(m_modalLoopThread, &CMainWindow::ModalLoopThread, this)) m_modalKind = 0;
}

void CMainWindow::StopModalLoop() {
    m_modalKind = 0;
    if (m_modalLoopThread.joinable()) m_modalLoopThread.join();
}

void CMainWindow::ModalLoopThread() {
    while (m_modalKind != 0) {
        const uint64_t presents = GetPacer().GetPresentCount();
        GetFps().Tick();
        const uint32_t now = GetFps().GetNow();
        const bool late = GetFps().IsLate();
        {
            std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
            if (m_modalKind == 0 || !m_engine) break;
            // Script steps, input, the Lua frame hook and the debugger link wait for the main loop.
            m_engine->CountFrame(now);
            UpdateTweens(now);
            m_engine->UpdateStage();
            m_engine->RefillSound();
            m_engine->PollDebugServer();
            if (!late) m_engine->RenderStage();
        }
        // Input is the main thread's: a frame that showed nothing only sleeps to the next tick.
        if (GetFps().IsFreeRun() && GetPacer().GetPresentCount() == presents) GetPacer().SleepToTick();
    }
}

}  // namespace velmora
