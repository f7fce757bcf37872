// SDL events to window messages. Only the platform layer includes this header.
#pragma once
#include <cstdint>

union SDL_Event;

namespace velmora::platform {

// Turns every waiting SDL event into messages (queued or sent). Window thread only.
void TranslatePendingEvents();
void TranslateEvent(const SDL_Event& event);
// Waits up to timeout milliseconds for an SDL event or a message posted from another thread.
void WaitForEvents(int32_t timeout);
void WakeMessageWait();  // any thread

}  // namespace velmora::platform
