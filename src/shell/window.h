// Native windows of the engine: a class of their own, creation centred on the
// desktop, and a chain of message listeners in front of the window's own
// procedure, so that other parts can see and take its messages.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/window_types.h"

namespace velmora {

using platform::HDC;
using platform::HICON;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

class CWindow {
public:
    // Called before the window's own procedure, in the order of the keys:
    // true passes the message on; false ends it, and the value left in result
    // (0 unless the listener wrote another) is the message's result.
    using Listener = std::function<bool(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;
    static constexpr int32_t kCentered = 0x7FFFFFFF;  // as x or y

    CWindow() = default;
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;
    virtual ~CWindow();  // Destroy

    // Registers the class and creates the window with the given client size
    // (0 in either: the desktop's size), centred where x or y is kCentered.
    // Class name and title are UTF-8. True on failure: the framed window does
    // not fit the desktop, the class cannot be registered, or the native
    // window cannot be made (GetHandle is then null).
    [[nodiscard]] virtual bool Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, HICON icon,
                                      const std::string& className, const std::string& title, uint32_t style,
                                      int32_t showCommand, HWND parent);
    // Re-styles and moves the window; only the frame size is stored.
    virtual void SetWindowRect(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, uint32_t style);
    // Destroys the window, unregisters its class and leaves the window list;
    // safe when there is none.
    virtual void Destroy();

    virtual int32_t GetX() const { return m_x; }
    virtual int32_t GetY() const { return m_y; }
    virtual int32_t GetClientWidth() const { return m_clientWidth; }
    virtual int32_t GetClientHeight() const { return m_clientHeight; }
    virtual float GetAspectRatio() const { return m_aspectRatio; }
    virtual std::string GetClassName() const { return m_className; }
    virtual uint32_t GetStyle() const { return m_style; }
    virtual int32_t GetShowCommand() const { return m_showCommand; }
    virtual HWND GetParent() const { return m_parent; }
    virtual int32_t GetDesktopWidth() const { return m_desktopWidth; }
    virtual int32_t GetDesktopHeight() const { return m_desktopHeight; }
    virtual HWND GetHandle() const { return m_handle; }
    virtual HDC GetDC() const { return m_dc; }

    virtual void AddListener(const void* key, Listener listener);  // replaces one of the same key
    virtual void RemoveListener(const void* key);
    // The window's own procedure, after the listeners; true passes the message on.
    virtual bool WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    static LRESULT StaticWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

protected:
    int32_t GetFrameWidth() const { return m_frameWidth; }
    int32_t GetFrameHeight() const { return m_frameHeight; }

private:
    void ReadDesktopSize();

    int32_t m_x = 0, m_y = 0;
    int32_t m_clientWidth = 0, m_clientHeight = 0;
    float m_aspectRatio = 1.0f;
    std::string m_className;  // empty when no class is registered
    uint32_t m_style = 0;
    int32_t m_showCommand = 0;
    HWND m_parent = nullptr;
    int32_t m_desktopWidth = 0, m_desktopHeight = 0;
    int32_t m_frameWidth = 0, m_frameHeight = 0;  // outer size minus client size
    HWND m_handle = nullptr;
    HDC m_dc = nullptr;
    std::map<const void*, Listener> m_listeners;
};

// Top-level windows in the order they were created; the front one is the
// game window. Main thread only.
extern std::deque<CWindow*> g_windowList;

}  // namespace velmora
