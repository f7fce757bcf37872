// Windows-compatible 32-bit number parsing: strtol, strtoul and atoi as they
// behave where `long` is 32 bits, so the same text gives the same number as
// in a game's original environment. None reads past a terminating NUL.
#pragma once
#include <cstdint>
#include <string>

namespace velmora {

// strtol with a 32-bit long: leading white space, an optional sign, an
// optional "0x" for base 16 (base 0 also takes a leading "0" as octal), then
// digits up to the first that does not fit. Out of range saturates to
// INT32_MAX or INT32_MIN. With no digits the result is 0 and *end == text.
// A base other than 0 or 2..36 gives 0. end may be null.
int32_t Strtol32(const char* text, const char** end, int base);

// strtoul with a 32-bit unsigned long: as Strtol32, but a minus sign negates
// in unsigned arithmetic, and a magnitude above UINT32_MAX gives UINT32_MAX.
uint32_t Strtoul32(const char* text, const char** end, int base);

// atoi of the current C runtime: Strtol32 in base 10, saturating.
int32_t Atoi32(const char* text);

// A colour with its alpha, as the tags that make or fill pictures read one:
// six hexadecimal digits (after an optional "0x") are an opaque 0xRRGGBB;
// any other length is 0xAARRGGBB as written, so "0" is transparent black.
bool IsOpaqueColorText(const std::string& text);
uint32_t ArgbColorOf(const std::string& text);  // alpha 255 where IsOpaqueColorText

// atof in the C locale: white space, a sign, then the longest decimal or "0x"
// hexadecimal number, "inf" or "nan" that follows; 0 when none does. A
// magnitude beyond a double gives infinity, one below it 0.
double AtofC(const std::string& text);

// ASCII digits, whatever the locale.
inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) { return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace velmora
