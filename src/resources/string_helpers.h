// Charset-aware helpers over byte strings in Shift_JIS, EUC-JP or UTF-8.
// None keeps state; none reads past a terminating NUL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// Charset kinds of files, script text and text layers.
enum : int32_t { kCharsetShiftJis = 0, kCharsetEucJp = 1, kCharsetUtf8 = 2 };

// Bytes of the character that starts at text (1 for a one-byte character),
// cut short by the first byte that cannot be one of its trail bytes (a NUL
// included); 0 at the NUL itself. Every scanner of script text, file names and
// INI text steps with this, so trail bytes never count as syntax and a stray
// lead byte never takes a syntax byte as its trail.
size_t MultibyteLength(const char* text, int32_t charset);
// Bytes of a character that begins with lead, as the charset's lead-byte rule says.
size_t CharacterLength(unsigned char lead, int32_t charset);
// Whether b may follow a lead byte in the charset: Shift_JIS 0x40-0x7E and
// 0x80-0xFC, EUC-JP 0xA1-0xFE, UTF-8 10xxxxxx.
bool IsTrailByte(unsigned char b, int32_t charset);
// True when offset is the first byte of a character of text.
bool IsCharacterStart(const std::string& text, size_t offset, int32_t charset);

int64_t CountCharacters(const std::string& text, int32_t charset);
std::string SubStringMultibyte(const std::string& text, int32_t start, int32_t count, int32_t charset);
std::string ToLowerMultibyte(const std::string& text, int32_t charset);  // only 'A'..'Z' change
std::string ToUpperMultibyte(const std::string& text, int32_t charset);  // only 'a'..'z' change
std::string ReplaceString(const std::string& subject, const std::string& from, const std::string& to,
                          int32_t charset);
// Appends the fields of text to out: n delimiters give n + 1 fields. An escape
// byte is dropped and the character after it is taken literally.
void SplitString(const char* text, std::vector<std::string>& out, const std::string& delimiter,
                 const std::string& escapes, int32_t charset);
void SplitStringSimple(const char* text, std::vector<std::string>& out, const std::string& delimiter,
                       int32_t charset);
// The first byte equal to c that is a character of its own, else the NUL.
const char* FindCharSkippingMultibyte(const char* text, char c, std::string* prefix, int32_t charset);
std::string FormatHex(int32_t value, bool withPrefix, bool upperCase);
// "%.9g" of the value widened to double, in the C locale: "nan", "inf", "-" when negative.
std::string FormatFloat(float value);
std::string PercentEncode(const std::string& bytes);
std::string PercentDecode(const std::string& text);
// The one road between the engine's own texts, the script charset and UTF-8.
// Our texts are written in UTF-8; EngineText gives them in a charset kind, so
// that they join script text in strings, variables and log lines.
std::string EngineText(const std::string& utf8, int32_t charset);
// Text of a charset kind as UTF-8 for the log, boxes, the window and the OS.
// Bytes that do not decode become U+FFFD, so the result is always valid UTF-8
// (also from UTF-8 text, whose broken sequences are replaced the same way).
std::string TextToUtf8(const std::string& text, int32_t charset);

}  // namespace velmora
