// The game window: full screen over the nearest monitor, an aspect-ratio lock
// while the player sizes the window, and a second creation attempt fitted to
// the desktop.
#pragma once
#include "platform/window_types.h"
#include "shell/window.h"

namespace velmora {

class CGameWindow : public CWindow {
public:
    // CWindow::Create; when that fails, once more with the largest client
    // size of the asked shape that fits the desktop.
    [[nodiscard]] bool Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, HICON icon,
                              const std::string& className, const std::string& title, uint32_t style,
                              int32_t showCommand, HWND parent) override;
    int32_t GetX() const override { return m_fullScreen ? 0 : CWindow::GetX(); }
    int32_t GetY() const override { return m_fullScreen ? 0 : CWindow::GetY(); }
    // Keeps the client area's shape during WM_SIZING while the lock is on; always passes the message on.
    bool WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // Entering covers the whole monitor nearest the window; leaving puts the
    // window back where and as large as it was created.
    virtual void ToggleFullScreen();
    // Whether the window is full screen as the window system has made it: a
    // window manager may take its time, refuse or undo the switch.
    virtual bool IsFullScreen() const;
    virtual bool IsFixedAspectRatio() const { return m_fixedAspectRatio; }
    virtual void SetFixedAspectRatio(bool fixed) { m_fixedAspectRatio = fixed; }

private:
    bool m_fullScreen = false;
    bool m_fixedAspectRatio = false;
    bool m_sizingMode = false;  // the last correction derived the width from the height
};

// Where the second creation attempt puts a window of the asked shape: the
// largest client size that fits the desktop less the frame, centred along
// the other axis.
struct FittedPlacement {
    int32_t x, y, width, height;
};
FittedPlacement FitToDesktop(int32_t desktopWidth, int32_t desktopHeight, int32_t frameWidth, int32_t frameHeight,
                             int32_t askedWidth, int32_t askedHeight);

// Corrects the proposed outer rectangle of a WM_SIZING (edge = its wParam) so
// that the client area keeps the aspect ratio. frameWidth and frameHeight are
// the frame sizes plus one; current is the window's rectangle before the drag.
// widthFromHeight is the mode of the last correction; the new mode is returned.
bool KeepAspectWhileSizing(platform::RECT& proposed, uint32_t edge, const platform::RECT& current,
                           int32_t frameWidth, int32_t frameHeight, float aspectRatio, bool widthFromHeight);

}  // namespace velmora
