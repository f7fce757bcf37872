// Conversion of script text between the four Japanese encodings a game may
// hold, with a guess of the encoding of a text whose source is unknown.
#pragma once
#include <cstddef>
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
// The same answer for a text given a part at a time (a long script's, whose
// reader may stop between them): each part in order, cut anywhere.
class COtherCharsetScan {
public:
    explicit COtherCharsetScan(int32_t charset) : m_charset(charset) {}
    void Scan(std::string_view part);
    bool IsInOtherCharset() const;  // for the parts so far

private:
    int32_t m_charset;
    bool m_utf8 = true;        // the bytes keep UTF-8's rules (a trail cut by the end counts as kept)
    bool m_multibyte = false;  // and hold a character of more than one byte
    size_t m_trail = 0;        // trail bytes the last character still has to come
};
// The name of the UTF-16 or UTF-32 form whose byte-order mark starts the
// text ("UTF-16 (little-endian)", ...), or null when none does.
const char* WideUnicodeFormByMark(std::string_view text);

}  // namespace velmora
