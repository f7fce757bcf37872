// Names of the engine's charsets turned into the host's paths.
#include "resources/host_path.h"

#include <algorithm>

#include "platform/charset.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"

namespace velmora {

bool ToHostPath(const std::string& name, int32_t charset, std::string& path) {
    if (name.find('\0') != std::string::npos) return true;
    std::string mapped;
    const char* p = name.c_str();
    for (size_t n; (n = MultibyteLength(p, charset)) != 0; p += n) {
        if (n == 1 && (*p == '\\' || *p == '/'))
            mapped += '/';
        else
            mapped.append(p, n);
    }
    // Both Japanese code pages keep ASCII as it is: most names need no converter.
    const bool ascii =
        std::all_of(mapped.begin(), mapped.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (charset == kCharsetUtf8 || ascii) {
        path = std::move(mapped);
        return false;
    }
    const auto from = charset == kCharsetEucJp ? platform::Codepage::kEucJp : platform::Codepage::kShiftJis;
    return platform::ConvertCodepage(mapped, from, platform::Codepage::kUtf8, path);
}

}  // namespace velmora
