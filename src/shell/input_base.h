// Polled input as per-code state machines: each frame's Update moves every
// input code through up, pressed, held, repeating and released. CInputBase
// keeps the states, the pointer in logical pixels and the queues through
// which the touch object injects events; CInput adds the devices.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>

#include "resources/geometry.h"
#include "resources/input_query.h"

namespace velmora {

class CInputBase : public IInputQuery {
public:
    // States of a code.
    enum : int { kUp = 0, kPressed = 1, kHeld = 2, kRepeating = 3, kReleased = 4 };
    // Input codes the engine gives a meaning of its own.
    enum : int {
        kLeftButton = 1,
        kRightButton = 2,
        kWheelUp = 136,
        kWheelDown = 137,
        kTouchFirst = 138,  // a one-finger touch, which also answers for the left button
        kTouchLast = 154,
        kKeyCount = 256,
        kControllerFirst = 256,
        kCodeCount = 320,
    };
    // Mouse modes.
    enum : int { kMouseNormal = 0, kMouseTouch = 1, kMouseTouchEnding = 2, kMouseHidden = 3 };

    CInputBase();
    ~CInputBase() override;  // no longer the current input object
    CInputBase(const CInputBase&) = delete;
    CInputBase& operator=(const CInputBase&) = delete;

    // Applies one queued state per code and advances the mouse mode; now is
    // the frame time in milliseconds.
    virtual void Update(uint32_t now);
    virtual void Reset();  // every state, press time and dispatched flag to 0; queues stay
    // Every key up and its queue emptied, and a key still held from before
    // (the Enter that closed a dialog) is not taken as a new press: it
    // counts again once the poll has seen it up.
    void ClearKeys();

    // The base queries read the states of codes 0..255 only.
    bool IsTriggered(int code) override;
    bool IsDown(int code) override;
    bool IsPressed(int code) override;
    bool IsReleased(int code) override;
    bool IsClicked(int code) override;  // IsReleased for a release-click code, else IsPressed
    virtual bool IsMouseInRect(const FloatRect& rect);  // edges included
    virtual bool IsCursorInClient() { return true; }
    FloatPoint GetMousePosition() override { return m_mousePosition; }
    virtual IntPoint GetRawMousePosition() { return m_rawMousePosition; }  // window client pixels
    virtual int GetRepeatDelay() { return m_repeatDelay; }
    virtual float GetMouseScale() { return m_mouseScale; }
    virtual float GetMouseOffsetX() { return m_mouseOffsetX; }
    virtual float GetMouseOffsetY() { return m_mouseOffsetY; }
    virtual void SetRepeatDelay(int milliseconds) { m_repeatDelay = milliseconds; }
    // Logical position = (window position - offset) x scale; the stage sets both for its letterbox.
    virtual void SetMouseScale(float scale) { m_mouseScale = scale; }
    virtual void SetMouseOffset(float x, float y);
    virtual void SetReleaseClickCodes(const std::set<int>& codes) { m_releaseClickCodes = codes; }
    // Injected events for codes 0..255 (others are ignored). A press and a
    // release within one frame still show as pressed in one frame and
    // released in the next.
    virtual void DispatchKey(int code, bool down);
    virtual void DispatchClick(int code);  // pressed, released, up in three frames
    virtual void ResetKey(int code);       // up in the next frame
    virtual void SetMousePosition(const IntPoint& point);  // window client pixels
    virtual void SetTouchMode(bool active);

protected:
    static bool IsKeyCode(int code) { return code >= 0 && code < kKeyCount; }
    // The state that a code in state `state` takes from a poll.
    static int NextPolledState(int state, bool down, uint32_t pressTime, uint32_t now, int repeatDelay);
    int GetState(int code) const { return m_states[static_cast<size_t>(code)]; }
    void SetState(int code, int state) { m_states[static_cast<size_t>(code)] = state; }
    uint32_t& PressTime(int code) { return m_pressTimes[static_cast<size_t>(code)]; }
    bool HasQueuedStates(int code) const { return !m_pending[static_cast<size_t>(code)].empty(); }
    bool IsDispatchedDown(int code) const { return m_dispatchedDown[static_cast<size_t>(code)]; }
    bool IsReleaseClickCode(int code) const { return m_releaseClickCodes.count(code) != 0; }
    int GetMouseMode() const { return m_mouseMode; }
    void SetMouseMode(int mode) { m_mouseMode = mode; }
    void SetPositions(const IntPoint& raw);  // the logical position follows the raw one
    void ClearPositions();                   // both (-1, -1)
    // True while a key held over a ClearKeys is still down: its poll is ignored.
    bool IsHeldOver(int code, bool down);
    // The two steps every Update starts with.
    void ApplyQueuedStates();
    void AdvanceMouseMode();

private:
    int m_repeatDelay = 500;
    float m_mouseScale = 1.0f;
    float m_mouseOffsetX = 0.0f, m_mouseOffsetY = 0.0f;
    std::array<int, kKeyCount> m_states{};
    std::array<uint32_t, kKeyCount> m_pressTimes{};
    std::array<std::deque<int>, kKeyCount> m_pending;  // states to apply, one per Update
    std::array<bool, kKeyCount> m_dispatchedDown{};    // the last injected event was a press
    std::array<bool, kKeyCount> m_heldOver{};          // cleared keys not yet seen up
    IntPoint m_rawMousePosition{-1, -1};
    FloatPoint m_mousePosition{-1.0f, -1.0f};
    std::set<int> m_releaseClickCodes;                 // codes whose click is the release
    int m_mouseMode = kMouseNormal;
};

}  // namespace velmora
