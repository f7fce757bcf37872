// Polled key and mouse-button state, shaped like GetAsyncKeyState. The event
// translator keeps it from the SDL events it translates, so injected events
// count as real ones. Window thread only.
#pragma once
#include <cstdint>

namespace velmora::platform {

// Bit 15 (0x8000) while the key is down; bit 0 when it went down since the
// previous call for the same key, so a tap that begins and ends between two
// polls is still seen once. VK_SHIFT, VK_CONTROL and VK_MENU answer for either
// side; VK_LBUTTON, VK_RBUTTON, VK_MBUTTON and the X buttons are the mouse's
// buttons as the window system reports them (already swapped). 0 for a code
// outside 0..255 and for every key while no key event has told otherwise.
int16_t GetAsyncKeyState(int32_t virtualKey);

// What the event translator records. A key that goes up while the game has no
// focus sends no event, so losing the focus lets every key go.
void RecordKeyState(uint8_t virtualKey, bool down);
void ReleaseAllKeys();

}  // namespace velmora::platform
