// What the event translator hands to the touch layer. Only the platform layer includes this header.
#pragma once

struct SDL_TouchFingerEvent;

namespace velmora::platform {

// Posts WM_TOUCH with one record to the window under the finger, when it registered for touch.
void TranslateFinger(const SDL_TouchFingerEvent& finger);

}  // namespace velmora::platform
