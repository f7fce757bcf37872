// The polled key table behind GetAsyncKeyState.
#include "platform/key_state.h"

#include <array>

#include "platform/sdl/key_map.h"
#include "platform/virtual_keys.h"

namespace velmora::platform {

namespace {

struct KeyState {
    bool down = false;
    bool pressedSinceRead = false;  // went down since the last GetAsyncKeyState of this key
};

std::array<KeyState, 256> g_keys;

void Press(KeyState& key, bool down) {
    if (down && !key.down) key.pressedSinceRead = true;
    key.down = down;
}

// The generic Shift, Ctrl or Alt follows its two sided keys.
void UpdateGeneric(uint8_t generic, uint8_t left, uint8_t right) {
    Press(g_keys[generic], g_keys[left].down || g_keys[right].down);
}

}  // namespace

int16_t GetAsyncKeyState(int32_t virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    KeyState& key = g_keys[static_cast<size_t>(virtualKey)];
    const uint16_t result = (key.down ? 0x8000 : 0) | (key.pressedSinceRead ? 0x0001 : 0);
    key.pressedSinceRead = false;
    return static_cast<int16_t>(result);
}

void RecordKeyState(uint8_t virtualKey, bool down) {
    if (virtualKey == 0) return;
    Press(g_keys[virtualKey], down);
    switch (GenericVirtualKey(virtualKey)) {
    case VK_SHIFT: UpdateGeneric(VK_SHIFT, VK_LSHIFT, VK_RSHIFT); break;
    case VK_CONTROL: UpdateGeneric(VK_CONTROL, VK_LCONTROL, VK_RCONTROL); break;
    case VK_MENU: UpdateGeneric(VK_MENU, VK_LMENU, VK_RMENU); break;
    default: break;
    }
}

void ReleaseAllKeys() {
    for (KeyState& key : g_keys) key.down = false;
}

}  // namespace velmora::platform
