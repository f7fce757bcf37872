// The input object on a window: polls the keyboard and mouse buttons, reads
// and moves the cursor, and reads the first game controller as codes 256..319.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "platform/window_types.h"
#include "shell/input_base.h"

namespace velmora {

namespace platform {
class CGameController;
}

class CInput : public CInputBase {
public:
    enum : int { kControllerCodes = 64 };

    // Becomes the current input object when there is none; opens the first
    // attached game controller, if any.
    explicit CInput(platform::HWND window);
    ~CInput() override;

    void Update(uint32_t now) override;
    void Reset() override;  // the controller's states too
    // Codes 0..319; false while neither window is in the foreground, and for
    // the mouse buttons while the cursor is outside the client area. A true
    // answer for a wheel code takes its notch: one notch, one true answer.
    bool IsTriggered(int code) override;
    bool IsDown(int code) override;
    bool IsPressed(int code) override;
    bool IsReleased(int code) override;
    bool IsMouseInRect(const FloatRect& rect) override;
    bool IsCursorInClient() override;  // right and bottom edges included
    FloatPoint GetMousePosition() override;
    IntPoint GetRawMousePosition() override;

    virtual void SetOtherWindow(platform::HWND window) { m_otherWindow = window; }  // also counts as foreground
    virtual void SetWindow(platform::HWND window) { m_window = window; }
    virtual void Wheel(bool up);  // one notch: code 136 (up) or 137 (down) pressed
    virtual void SetCursorPosition(float x, float y);  // logical pixels
    virtual bool IsForeground();
    // Reads the cursor once per frame: (-1, -1) while not in the foreground.
    virtual void UpdateMousePosition();

private:
    enum class Query { kTriggered, kDown, kPressed, kReleased };
    static bool StateAnswers(int state, Query query);
    bool Ask(int code, Query query);
    bool IsKeyDownNow(int code);  // the polled device state of a code 0..255
    void PollController(uint32_t now);

    platform::HWND m_otherWindow = nullptr;
    platform::HWND m_window = nullptr;
    bool m_swappedButtons = false;
    bool m_positionTaken = false;    // the cursor is not read again this frame
    IntPoint m_touchEndPosition{-1, -1};  // where the cursor was when a touch ended
    std::unique_ptr<platform::CGameController> m_controller;
    std::array<int, kControllerCodes> m_controllerStates{};
    std::array<uint32_t, kControllerCodes> m_controllerPressTimes{};
};

}  // namespace velmora
