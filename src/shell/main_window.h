// The game window and the application in one: it builds and boots the
// engine inside its creation, turns window events into engine calls, and
// runs one engine frame on every idle pass of the message loop. While a
// modal size, move, menu or scroll loop is tracked, a second thread keeps
// the animation, sound and drawing going.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "resources/geometry.h"
#include "shell/game_application.h"
#include "shell/game_window.h"
#include "shell/shell_engine.h"

namespace velmora {

class CMainWindow : public CGameApplication, public CGameWindow {
public:
    CMainWindow();
    // Stops a modal-loop thread that still runs, releases the engine, then the window.
    ~CMainWindow() override;

    // Creates the window (a fitted second attempt when needed), makes the
    // engine through the registered factory and boots it. True on failure:
    // no window (GetHandle is null), a window too small for the software
    // renderer (which its box says), or a failed boot (HasBootFailed; the
    // window and the engine stay).
    [[nodiscard]] bool Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, HICON icon,
                              const std::string& className, const std::string& title, uint32_t style,
                              int32_t showCommand, HWND parent) override;
    bool WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnFrame() override;
    void OnRender() override;
    // Listens to the engine's dialog window to track its modal loops; always passes messages on.
    bool MessageHook(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    IShellEngine* GetEngine() const { return m_engine.get(); }
    bool HasBootFailed() const { return m_bootFailed; }
    uint32_t GetModalKind() const { return m_modalKind; }  // 0, or the message that started the tracked loop

private:
    void ModalLoopThread();
    void StartModalLoop(uint32_t kind);
    void StopModalLoop();
    bool OnClose();  // true when a script takes the close button
    void PostDestroy();
    // What a close saves: the autosave, the global and system files; once,
    // and not after the engine quit (it saved then). Files only.
    void SaveAtClose();

    std::shared_ptr<IShellEngine> m_engine;
    std::thread m_modalLoopThread;
    std::atomic<uint32_t> m_modalKind{0};
    bool m_toggling = false;     // Alt+Enter's full-screen request runs
    bool m_toggleAsked = false;  // Alt+Enter was pressed (an odd number of times) since the last frame
    bool m_screenSaver = false;  // "ini.ScreenSaver"
    TPoint<int32_t> m_lastMousePosition{0, 0};  // screen-saver mode; (0, 0) = not yet seen
    bool m_savedAtClose = false;
    bool m_bootFailed = false;
    // This host has no modal loops that block the main thread: while the
    // modal-loop thread runs, the main thread goes on dispatching messages,
    // so the two take turns at the engine under this lock.
    std::recursive_mutex m_engineMutex;
};

}  // namespace velmora
