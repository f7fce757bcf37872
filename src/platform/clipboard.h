// The system clipboard's text.
#pragma once
#include <string>

namespace velmora::platform {

// Puts UTF-8 text on the clipboard; nothing happens without a video driver.
void SetClipboardText(const std::string& utf8);
// The clipboard's text in UTF-8; empty when there is none or no video driver.
std::string GetClipboardText();

}  // namespace velmora::platform
