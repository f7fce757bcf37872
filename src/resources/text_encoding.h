// Conversion of script text between the four Japanese encodings a game may
// hold, with a guess of the encoding of a text whose source is unknown.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/charset.h"

namespace velmora {

using TextEncoding = platform::Codepage;  // kShiftJis (as CP932), kEucJp, kIso2022Jp or kUtf8

// Guesses from at most the first 8192 bytes: escape sequences mean JIS;
// well-formed UTF-8 holding a multi-byte character means UTF-8; else the one
// of Shift_JIS and EUC-JP whose byte rules the text keeps, Shift_JIS when
// both or neither do. A character cut at the end of the sample is allowed.
TextEncoding GuessTextEncoding(const std::string& text);
// Bytes that have no character in the target become U+FFFD or "?".
std::string ConvertTextEncoding(const std::string& text, TextEncoding from, TextEncoding to);
// Whether the whole text is written in the other of the two script charsets
// than charset (a kind of string_helpers.h) says: UTF-8 holding a multi-byte
// character where Shift_JIS is expected, or bytes that break UTF-8's rules
// where UTF-8 is.
bool IsInOtherScriptCharset(std::string_view text, int32_t charset);
// The name of the UTF-16 or UTF-32 form whose byte-order mark starts the
// text ("UTF-16 (little-endian)", ...), or null when none does.
const char* WideUnicodeFormByMark(std::string_view text);

}  // namespace velmora
