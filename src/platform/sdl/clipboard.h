// The clipboard's text, over SDL's clipboard (which keeps its own copy where
// the video driver has none, as the offscreen driver).
#pragma once
#include <string>

namespace velmora::platform {

std::string GetClipboardText();                         // UTF-8; empty when there is none
[[nodiscard]] bool SetClipboardText(const std::string& text);  // UTF-8; true on failure

}  // namespace velmora::platform
