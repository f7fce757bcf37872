// The system clipboard.
#pragma once
#include <string>

namespace velmora::platform {

// Puts UTF-8 text on the clipboard; nothing happens without a video driver.
void SetClipboardText(const std::string& utf8);

}  // namespace velmora::platform
