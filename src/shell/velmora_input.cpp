// Overrides, the touch alias of the left button and global capture.
#include "shell/velmora_input.h"

namespace velmora {

// The base input updates first and the overrides are cleared after it, so an override set between
// two Update calls answers every query until the next Update.
void CVelmoraInput::Update(uint32_t now) {
    CInput::Update(now);
    m_overrides.fill(0);
}

template <typename RealAnswer>
bool CVelmoraInput::Answer(int code, int bit, RealAnswer real) {
    // Depth counts nested Answer calls; the left-button fallback below runs only at depth 1, so
    // the nested touch query cannot start another fallback.
    ++m_queryDepth;
    bool answer = false;
    // Codes outside 0..kCodeCount-1 never index the array and go to the real input. An entry of 0
    // means no override; any set override has the active bit, so it answers even when all its
    // query bits are clear.
    if (code >= 0 && code < kCodeCount && m_overrides[static_cast<size_t>(code)] != 0) {
        answer = (m_overrides[static_cast<size_t>(code)] & bit) != 0;
    } else {
        answer = real(code);
    }
    // For example, with no overrides, the mouse button up and a finger down, the real left-button
    // answer is false and the touch code's true answer is returned.
    if (code == kLeftButton && !answer && m_queryDepth < 2) answer = Answer(kTouchFirst, bit, real);
    --m_queryDepth;
    return answer;
}

bool CVelmoraInput::IsTriggered(int code) {
    return Answer(code, kOverrideTriggered, [this](int c) { return CInput::IsTriggered(c); });
}
bool CVelmoraInput::IsDown(int code) {
    return Answer(code, kOverrideDown, [this](int c) { return CInput::IsDown(c); });
}
bool CVelmoraInput::IsPressed(int code) {
    return Answer(code, kOverridePressed, [this](int c) { return CInput::IsPressed(c); });
}
bool CVelmoraInput::IsReleased(int code) {
    return Answer(code, kOverrideReleased, [this](int c) { return CInput::IsReleased(c); });
}
// The release-click rule goes through the overriding queries above.
bool CVelmoraInput::IsClicked(int code) {
    return Answer(code, kOverrideClicked, [this](int c) { return CInput::IsClicked(c); });
}

bool CVelmoraInput::IsForeground() { return m_globalCapture || CInput::IsForeground(); }

bool CVelmoraInput::OverrideKey(int code, int status) {
    if (code < -1 || code >= kCodeCount) return true;
    // Only bits 1..5 are kept, and the active bit is forced on. Status 0x07 gives 0x07: active,
    // triggered and down. Status 0 gives 0x01, which answers false to every query and so hides the
    // real input. Status -1 gives 0, the real input again.
    const int value = status == -1 ? 0 : (status & 0x3E) | kOverrideActive;
    if (code == -1) {
        m_overrides.fill(value);
    } else {
        m_overrides[static_cast<size_t>(code)] = value;
    }
    return false;
}

}  // namespace velmora
