// Feeds arbitrary text to the URL splitter in each charset; the first byte picks the charset.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/url.h"
#include "resources/globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    velmora::g_charset = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const velmora::CUrl url(text);
    const std::string target = url.GetRequestTarget();
    // Normalising only takes away: the target is never longer than the text and the "/" of a bare host.
    if (target.size() > text.size() + 1) __builtin_trap();
    if (url.GetHost().size() > text.size()) __builtin_trap();
    (void)url.GetPort();
    (void)url.NormalizePath(text);
    return 0;
}
