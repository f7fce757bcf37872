// Keyboard, mouse and game-controller polling on the game window.
#include "shell/input.h"

#include <cmath>
#include <limits>

#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/game_controller.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"

namespace velmora {

using platform::DIJOYSTATE;

namespace {

enum : int { kFirstAxisCode = 32, kFirstHatCode = 48 };

// The axis half-directions of codes 288..303: which axis, and which half.
struct AxisHalf {
    int axis;  // 0 X, 1 Y, 2 Z, 3 RX, 4 RY, 5 RZ, 6 slider 0, 7 slider 1
    bool negative;
};
const AxisHalf kAxisHalves[16] = {
    {0, true}, {1, true}, {0, false}, {1, false}, {2, true}, {2, false}, {3, true}, {4, true},
    {3, false}, {4, false}, {5, true}, {5, false}, {6, true}, {6, false}, {7, true}, {7, false},
};
constexpr int32_t kAxisThreshold = 500;  // axes run -1000..1000

int32_t AxisValue(const DIJOYSTATE& state, int axis) {
    const int32_t values[] = {state.lX,  state.lY,  state.lZ,           state.lRx,
                              state.lRy, state.lRz, state.rglSlider[0], state.rglSlider[1]};
    return values[axis];
}

// A hat's direction (0 left, 1 up, 2 right, 3 down) by its sector in hundredths of a degree.
bool HatPoints(uint32_t pov, int direction) {
    if ((pov & 0xFFFF) == 0xFFFF) return false;  // centred
    switch (direction) {
    case 0: return pov >= 22500 && pov <= 31499;
    case 1: return (pov >= 31500 && pov <= 35999) || pov <= 4499;
    case 2: return pov >= 4500 && pov <= 13499;
    default: return pov >= 13500 && pov <= 22499;
    }
}

// Whether controller code 256 + index is down in a read state.
bool ControllerCodeDown(const DIJOYSTATE& state, int index) {
    if (index < kFirstAxisCode) return (state.rgbButtons[index] & 0x80) != 0;
    if (index < kFirstHatCode) {
        const AxisHalf& half = kAxisHalves[index - kFirstAxisCode];
        const int32_t value = AxisValue(state, half.axis);
        return half.negative ? value <= -kAxisThreshold : value >= kAxisThreshold;
    }
    const int hat = (index - kFirstHatCode) / 4;
    return HatPoints(state.rgdwPOV[hat], (index - kFirstHatCode) % 4);
}

// The cursor in the window's client pixels; true when it cannot be read.
[[nodiscard]] bool ReadCursor(platform::HWND window, IntPoint& position) {
    platform::POINT point;
    if (!platform::GetCursorPos(&point) || !platform::ScreenToClient(window, &point)) return true;
    position = IntPoint(point.x, point.y);
    return false;
}

}  // namespace

CInput::CInput(platform::HWND window) : m_otherWindow(window), m_window(window) {
    if (!GetCurrentInput()) SetCurrentInput(this);
    m_swappedButtons = platform::GetSystemMetrics(platform::SM_SWAPBUTTON) != 0;
    CInput::Reset();
    m_controller = platform::CGameController::OpenFirst();
}

CInput::~CInput() = default;

void CInput::Reset() {
    CInputBase::Reset();
    m_controllerStates.fill(kUp);
    m_controllerPressTimes.fill(0);
}

void CInput::Update(uint32_t now) {
    const int entryMode = GetMouseMode();
    ApplyQueuedStates();
    AdvanceMouseMode();
    // The pointer stays hidden after a touch until the mouse really moves.
    IntPoint cursor;
    if (entryMode == kMouseTouchEnding && GetMouseMode() == kMouseHidden) {
        if (ReadCursor(m_window, m_touchEndPosition)) m_touchEndPosition = IntPoint(-1, -1);
    } else if (entryMode == kMouseHidden && GetMouseMode() == kMouseNormal && !ReadCursor(m_window, cursor) &&
               cursor.GetX() == m_touchEndPosition.GetX() && cursor.GetY() == m_touchEndPosition.GetY()) {
        SetMouseMode(kMouseHidden);
    }
    m_positionTaken = GetMouseMode() != kMouseNormal;

    for (int code = 0; code < kKeyCount; ++code) {
        const bool down = IsKeyDownNow(code);  // read for every code, so no tap is kept for later
        if (code == kWheelUp || code == kWheelDown || HasQueuedStates(code) || IsDispatchedDown(code) ||
            (code == kLeftButton && GetMouseMode() == kMouseTouch)) {
            continue;
        }
        if (IsHeldOver(code, down)) continue;
        const int next = NextPolledState(GetState(code), down, PressTime(code), now, GetRepeatDelay());
        if (next == kPressed) {
            PressTime(code) = now;
            if ((code == kLeftButton || code == kRightButton) && GetMouseMode() == kMouseHidden) {
                SetMouseMode(kMouseNormal);
                m_positionTaken = false;
            }
        }
        SetState(code, next);
    }
    PollController(now);
}

// The high bit says down; the low bit a press since the last read, so a
// press and release between two frames still counts as down once.
bool CInput::IsKeyDownNow(int code) {
    if (code >= kWheelUp && code <= kTouchLast) return false;  // the engine's own codes: no device has them
    int virtualKey = code;
    if (m_swappedButtons && code == kLeftButton) virtualKey = platform::VK_RBUTTON;
    if (m_swappedButtons && code == kRightButton) virtualKey = platform::VK_LBUTTON;
    return (platform::GetAsyncKeyState(virtualKey) & 0x8001) != 0;
}

void CInput::PollController(uint32_t now) {
    if (!m_controller) return;
    m_controller->Poll();
    DIJOYSTATE state;
    const platform::HRESULT result = m_controller->GetDeviceState(&state);
    if (result == platform::DIERR_INPUTLOST) {
        // Held codes stay as they are for this frame; a controller that is
        // gone for good lets them go, so that none stays held for ever.
        if (!platform::FAILED(m_controller->Acquire())) return;
        state = DIJOYSTATE();
    } else if (platform::FAILED(result)) {
        return;
    }
    for (int index = 0; index < kControllerCodes; ++index) {
        int& current = m_controllerStates[static_cast<size_t>(index)];
        uint32_t& pressTime = m_controllerPressTimes[static_cast<size_t>(index)];
        current = NextPolledState(current, ControllerCodeDown(state, index), pressTime, now, GetRepeatDelay());
        if (current == kPressed) pressTime = now;
    }
}

bool CInput::StateAnswers(int state, Query query) {
    switch (query) {
    case Query::kTriggered: return state == kPressed || state == kRepeating;
    case Query::kDown: return state == kPressed || state == kHeld || state == kRepeating;
    case Query::kPressed: return state == kPressed;
    default: return state == kReleased;
    }
}

bool CInput::Ask(int code, Query query) {
    if (code < 0 || code >= kCodeCount || !IsForeground()) return false;
    if ((code == kLeftButton || code == kRightButton) && !IsCursorInClient()) return false;
    const int state = code < kKeyCount ? GetState(code) : m_controllerStates[static_cast<size_t>(code - kKeyCount)];
    const bool answer = StateAnswers(state, query);
    if (answer && (code == kWheelUp || code == kWheelDown) && query != Query::kReleased) SetState(code, kUp);
    return answer;
}

bool CInput::IsTriggered(int code) { return Ask(code, Query::kTriggered); }
bool CInput::IsDown(int code) { return Ask(code, Query::kDown); }
bool CInput::IsPressed(int code) { return Ask(code, Query::kPressed); }
bool CInput::IsReleased(int code) { return Ask(code, Query::kReleased); }

bool CInput::IsMouseInRect(const FloatRect& rect) {
    UpdateMousePosition();
    return CInputBase::IsMouseInRect(rect);
}

bool CInput::IsCursorInClient() {
    UpdateMousePosition();
    platform::RECT client;
    if (!platform::GetClientRect(m_window, &client)) return false;
    const IntPoint p = CInputBase::GetRawMousePosition();
    return p.GetX() >= 0 && p.GetY() >= 0 && p.GetX() <= client.right && p.GetY() <= client.bottom;
}

FloatPoint CInput::GetMousePosition() {
    UpdateMousePosition();
    return CInputBase::GetMousePosition();
}

IntPoint CInput::GetRawMousePosition() {
    UpdateMousePosition();
    return CInputBase::GetRawMousePosition();
}

void CInput::UpdateMousePosition() {
    if (m_positionTaken) return;
    IntPoint cursor;
    if (IsForeground() && !ReadCursor(m_window, cursor)) {
        SetPositions(cursor);
    } else {
        ClearPositions();
    }
    m_positionTaken = true;
}

void CInput::Wheel(bool up) { SetState(up ? kWheelUp : kWheelDown, kPressed); }

void CInput::SetCursorPosition(float x, float y) {
    const float scale = GetMouseScale();
    if (!(scale > 0.0f)) return;  // no layout yet: no window point answers a logical one
    const double px = std::floor(static_cast<double>(x) / scale + GetMouseOffsetX());
    const double py = std::floor(static_cast<double>(y) / scale + GetMouseOffsetY());
    constexpr double kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    if (!(px >= kMin && px <= kMax && py >= kMin && py <= kMax)) return;  // also NaN
    platform::POINT point{static_cast<int32_t>(px), static_cast<int32_t>(py)};
    if (platform::ClientToScreen(m_window, &point)) platform::SetCursorPos(point.x, point.y);
}

bool CInput::IsForeground() {
    const platform::HWND foreground = platform::GetForegroundWindow();
    return foreground && (foreground == m_window || foreground == m_otherWindow);
}

}  // namespace velmora
