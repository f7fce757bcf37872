// Feeds arbitrary text to the INI scanner in each charset; the first byte picks the charset.
#include <cstddef>
#include <cstdint>
#include <string>

#include "resources/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t charset = data[0] % 4;  // 3 is no known charset: single bytes only
    // the text ends at its first NUL, as a file read into a buffer does
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    velmora::CIni ini(charset);
    (void)ini.Parse(text.c_str());
    for (const auto& [name, section] : ini.GetSections())
        for (const auto& [key, value] : section)
            if (ini.GetValue(name, key) != value || ini.Trim(key) != key) __builtin_trap();
    (void)ini.GetPlatformValue("WIDTH", "800");
    return 0;
}
