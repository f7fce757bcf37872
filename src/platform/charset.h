// Conversions between the code pages the engine meets, over the host's converter.
#pragma once
#include <string>

namespace velmora::platform {

enum class Codepage { kShiftJis, kEucJp, kIso2022Jp, kUtf8, kUtf16le };
constexpr size_t kCodepageCount = 5;

// Converts text between code pages. Bytes that cannot be converted become
// U+FFFD (or '?' where the target has no such character) and the conversion
// goes on, as Windows' converters do by default. Returns true when any byte
// had to be replaced. Safe from any thread: each keeps its own converters.
bool ConvertCodepage(const std::string& in, Codepage from, Codepage to, std::string& out);

std::u16string ShiftJisToUtf16(const std::string& text);
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
std::string Utf16ToShiftJis(const std::u16string& text);

}  // namespace velmora::platform
