// The mouse cursor, shaped like the Windows calls of the same names.
#pragma once
#include "platform/window_types.h"

namespace velmora::platform {

// Windows' display counter: TRUE adds one, FALSE takes one away, and the
// cursor shows while the count is 0 or more. Returns the new count.
int32_t ShowCursor(bool show);
bool GetCursorPos(POINT* point);  // screen coordinates
bool SetCursorPos(int32_t x, int32_t y);

}  // namespace velmora::platform
