// The map from SDL keys to virtual-key codes, shared by key messages and
// polled key states. Only the platform layer includes this header.
#pragma once
#include <SDL_keyboard.h>

#include <cstddef>
#include <cstdint>

namespace velmora::platform {

// A key that is found by its position on the keyboard.
struct ScancodeKey {
    SDL_Scancode scancode;
    uint8_t virtualKey;
};
extern const ScancodeKey kScancodeKeys[];
extern const size_t kScancodeKeyCount;

// The virtual key of an SDL key: letters and digits by the keycode of the
// active layout (as Windows does), with their position as the fallback for
// layouts whose keys make other characters; every other key by its position.
// Shift, Ctrl and Alt give their left or right codes. 0 when the key has none.
uint8_t VirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode);

// VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1 or VK_XBUTTON2 for an SDL
// mouse button; 0 for others.
uint8_t VirtualKeyFromMouseButton(uint8_t button);

// VK_SHIFT, VK_CONTROL or VK_MENU for a left or right one, as key messages carry them.
uint8_t GenericVirtualKey(uint8_t virtualKey);

// Keys that Windows flags as extended in bit 24 of a key message's lParam.
bool IsExtendedKey(SDL_Scancode scancode);

}  // namespace velmora::platform
