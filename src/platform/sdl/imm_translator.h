// What the event translator and the message queue hand to the input-method
// layer. Only the platform layer includes this header.
#pragma once
#include <string>

#include "platform/window_types.h"

namespace velmora::platform {

// An SDL editing event (UTF-8): starts, changes or (when empty) cancels the composition.
void TranslateEditing(HWND window, const std::string& text);
// An SDL text event that ends a composition becomes its result. True when
// no composition is in progress (nothing is posted): the text is plain typing.
[[nodiscard]] bool TranslateCompositionResult(HWND window, const std::string& text);
// The message queue took a WM_IME_COMPOSITION: its strings become the ones
// ImmGetCompositionStringW reports while it is handled.
void OnCompositionTaken(WPARAM wParam);

}  // namespace velmora::platform
