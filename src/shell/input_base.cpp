// Input states, the injected-event queues and the mouse mode.
#include "shell/input_base.h"

#include <algorithm>

#include "resources/clock.h"

namespace velmora {

namespace {

// Queued 0s and 2s (the resting states) go, so that a new event follows the
// pending presses and releases at once.
void RemoveRestingStates(std::deque<int>& queue) {
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [](int state) { return state == CInputBase::kUp || state == CInputBase::kHeld; }),
                queue.end());
}

}  // namespace

CInputBase::CInputBase() = default;

// Only clears the current input when it is this object, so destroying some other input object
// leaves the current one in place.
CInputBase::~CInputBase() {
    if (GetCurrentInput() == this) SetCurrentInput(nullptr);
}

// Up or released stays up when not down, and any down state turns released. A down poll from up or
// released gives pressed, and otherwise repeating once IsTickAfter puts now past pressTime +
// repeatDelay. With pressTime 1000 and delay 500, a poll at 1400 gives held and one at 1600 gives
// repeating. The press time is never written here; the caller keeps it.
int CInputBase::NextPolledState(int state, bool down, uint32_t pressTime, uint32_t now, int repeatDelay) {
    if (!down) return state == kPressed || state == kHeld || state == kRepeating ? kReleased : kUp;
    if (state == kUp || state == kReleased) return kPressed;
    return IsTickAfter(now, pressTime + static_cast<uint32_t>(repeatDelay)) ? kRepeating : kHeld;
}

void CInputBase::Update(uint32_t) {
    ApplyQueuedStates();
    AdvanceMouseMode();
}

void CInputBase::ApplyQueuedStates() {
    // Each queue gives up a single state per Update, so a queued pressed-then-held pair spans two
    // frames. A code with an empty queue keeps whatever state it has.
    for (size_t code = 0; code < m_pending.size(); ++code) {
        std::deque<int>& queue = m_pending[code];
        if (queue.empty()) continue;
        m_states[code] = queue.front();
        queue.pop_front();
    }
}

// A touch that ended keeps the mouse in touch mode until the injected click
// codes are up; then the pointer counts as gone until the mouse moves.
void CInputBase::AdvanceMouseMode() {
    if (m_mouseMode == kMouseTouchEnding) {
        // Any release-click code with states still queued, or whose last injected event was a
        // press, keeps the touch ending.
        const bool clickPending = std::any_of(m_releaseClickCodes.begin(), m_releaseClickCodes.end(), [&](int code) {
            return IsKeyCode(code) && (HasQueuedStates(code) || IsDispatchedDown(code));
        });
        if (!clickPending) m_mouseMode = kMouseHidden;
    } else if (m_mouseMode == kMouseHidden) {
        ClearPositions();
        m_mouseMode = kMouseNormal;
    }
}

// The queues and held-over flags are left alone, so injected states still pending apply on the
// next Update.
void CInputBase::Reset() {
    m_states.fill(kUp);
    m_pressTimes.fill(0);
    m_dispatchedDown.fill(false);
}

void CInputBase::ClearKeys() {
    Reset();
    for (auto& queue : m_pending) queue.clear();
    // Every code starts held over; IsHeldOver clears each one at the first poll that sees it up.
    m_heldOver.fill(true);
}

// Once cleared by an up poll, the flag stays false until the next ClearKeys. Enter held through
// ClearKeys answers true while polled down, then false from its first up poll on.
bool CInputBase::IsHeldOver(int code, bool down) {
    bool& heldOver = m_heldOver[static_cast<size_t>(code)];
    if (!down) heldOver = false;
    return heldOver;
}

bool CInputBase::IsTriggered(int code) {
    if (!IsKeyCode(code)) return false;
    const int state = GetState(code);
    // Repeating counts as triggered, so a held key triggers again in every frame past the repeat
    // delay.
    return state == kPressed || state == kRepeating;
}

bool CInputBase::IsDown(int code) {
    if (!IsKeyCode(code)) return false;
    const int state = GetState(code);
    return state == kPressed || state == kHeld || state == kRepeating;
}

bool CInputBase::IsPressed(int code) { return IsKeyCode(code) && GetState(code) == kPressed; }
bool CInputBase::IsReleased(int code) { return IsKeyCode(code) && GetState(code) == kReleased; }

bool CInputBase::IsClicked(int code) { return IsReleaseClickCode(code) ? IsReleased(code) : IsPressed(code); }

bool CInputBase::IsMouseInRect(const FloatRect& rect) {
    const float x = m_mousePosition.GetX(), y = m_mousePosition.GetY();
    return rect.GetLeft() <= x && x <= rect.GetRight() && rect.GetTop() <= y && y <= rect.GetBottom();
}

void CInputBase::SetMouseOffset(float x, float y) {
    m_mouseOffsetX = x;
    m_mouseOffsetY = y;
}

void CInputBase::DispatchKey(int code, bool down) {
    if (!IsKeyCode(code)) return;
    std::deque<int>& queue = m_pending[static_cast<size_t>(code)];
    // The last queued state stands for where the code will be once the queue drains, not its state
    // this frame.
    const int before = queue.empty() ? GetState(code) : queue.back();
    // A second press while one is pending changes nothing: removing its
    // queued 2 would leave the code pressed in every frame until released.
    if (down && (before == kPressed || before == kHeld)) return;
    // A press then a release in one frame: the queue [1, 2] gives before = 2, loses its 2 to [1],
    // then gains [4, 0]. That yields pressed, released, up over three frames.
    RemoveRestingStates(queue);
    if (down) {
        queue.insert(queue.end(), {kPressed, kHeld});
        m_dispatchedDown[static_cast<size_t>(code)] = true;
    } else if (before != kUp && before != kReleased) {
        queue.insert(queue.end(), {kReleased, kUp});
        m_dispatchedDown[static_cast<size_t>(code)] = false;
    }
}

void CInputBase::DispatchClick(int code) {
    if (!IsKeyCode(code)) return;
    std::deque<int>& queue = m_pending[static_cast<size_t>(code)];
    RemoveRestingStates(queue);
    queue.insert(queue.end(), {kPressed, kReleased, kUp});
}

void CInputBase::ResetKey(int code) {
    if (!IsKeyCode(code)) return;
    // Replacing the whole queue drops any pending press or release.
    m_pending[static_cast<size_t>(code)] = {kUp};
    m_dispatchedDown[static_cast<size_t>(code)] = false;
}

void CInputBase::SetMousePosition(const IntPoint& point) { SetPositions(point); }

// Inactive leads to touch ending, not to normal; AdvanceMouseMode finishes the change.
void CInputBase::SetTouchMode(bool active) { m_mouseMode = active ? kMouseTouch : kMouseTouchEnding; }

void CInputBase::SetPositions(const IntPoint& raw) {
    m_rawMousePosition = raw;
    // Raw (100, 50) with offset (20, 10) and scale 0.5 gives (40, 20).
    m_mousePosition = FloatPoint((static_cast<float>(raw.GetX()) - m_mouseOffsetX) * m_mouseScale,
                                 (static_cast<float>(raw.GetY()) - m_mouseOffsetY) * m_mouseScale);
}

void CInputBase::ClearPositions() {
    m_rawMousePosition = IntPoint(-1, -1);
    m_mousePosition = FloatPoint(-1.0f, -1.0f);
}

}  // namespace velmora
