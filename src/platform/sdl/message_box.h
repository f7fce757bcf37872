// Message boxes with an OK button.
#pragma once
#include "platform/sdl/window_types.h"

namespace velmora::platform {

// Writes the caption and the text to standard error and, on a real display,
// shows them in a box until the player closes it. With no display (the
// offscreen or dummy video driver) or with VELMORA_NO_MESSAGEBOX=1 in the
// environment, no box appears and the call returns at once. UTF-8. IDOK.
int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t type);

}  // namespace velmora::platform
