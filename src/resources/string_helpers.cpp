// Charset-aware string helpers and percent coding.
#include "resources/string_helpers.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/charset.h"

namespace velmora {

size_t CharacterLength(unsigned char lead, int32_t charset) {
    size_t length = 1;
    if (charset == kCharsetShiftJis) {
        // The XOR with 0x20 swaps the two lead ranges into one run, 0xA1 to 0xDC, and unsigned
        // wrap-around turns anything below it into a huge value. For example, 0x81 gives 0xA1 -
        // 0xA1 = 0, 0xFC gives 0xDC - 0xA1 = 59, and 0x7F wraps far past 60.
        if (static_cast<unsigned>((lead ^ 0x20) - 0xA1) < 60u) length = 2;  // 0x81-0x9F, 0xE0-0xFC
    } else if (charset == kCharsetEucJp) {
        if ((lead >= 0xA1 && lead <= 0xF4) || lead == 0x8E) length = 2;
    } else if (charset == kCharsetUtf8 && (lead & 0xC0) == 0xC0) {
        // For example, 0xE3 (1110 0011) counts three leading ones and gives length 3.
        length = 0;  // as many bytes as leading 1 bits; a lone 10xxxxxx stays one byte
        for (unsigned mask = 0x80; lead & mask; mask >>= 1) ++length;
    }
    return length;
}

// Any charset other than Shift-JIS or EUC-JP is treated as UTF-8 here, as in CharacterLength.
bool IsTrailByte(unsigned char b, int32_t charset) {
    if (charset == kCharsetShiftJis) return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    if (charset == kCharsetEucJp) return b >= 0xA1 && b <= 0xFE;
    return (b & 0xC0) == 0x80;  // UTF-8's continuation bytes
}

// Returns 0 only at the terminating NUL, so callers that loop on the result must treat 0 specially
// or stop at NUL.
size_t MultibyteLength(const char* text, int32_t charset) {
    const auto b = static_cast<unsigned char>(text[0]);
    if (b == 0) return 0;
    const size_t length = CharacterLength(b, charset);
    // A byte that cannot continue the character (the NUL among them) ends it
    // there: a stray lead byte never swallows a quote, a bracket or a line feed.
    for (size_t i = 1; i < length; ++i)
        if (!IsTrailByte(static_cast<unsigned char>(text[i]), charset)) return i;
    return length;
}

// Walks from the start of the text each time, so an offset inside a character is stepped over. For
// example, UTF-8 "é" (0xC3 0xA9) at offset 1 ends the walk at 2 and gives false. An offset past
// the size is never a start; offset == size is one.
bool IsCharacterStart(const std::string& text, size_t offset, int32_t charset) {
    const char* p = text.c_str();
    size_t pos = 0;
    while (pos < offset && pos < text.size()) {
        size_t n = MultibyteLength(p + pos, charset);
        if (n == 0) n = 1;  // an embedded NUL is a character of its own
        pos += n;
    }
    return pos == offset;
}

// Stops at the first embedded NUL. A character cut short by a non-trail byte still counts as one.
int64_t CountCharacters(const std::string& text, int32_t charset) {
    int64_t count = 0;
    for (const char* p = text.c_str(); *p; p += MultibyteLength(p, charset)) ++count;
    return count;
}

// start and count are in characters. A start past the end gives the empty string, and a zero or
// negative count takes nothing.
std::string SubStringMultibyte(const std::string& text, int32_t start, int32_t count, int32_t charset) {
    const char* p = text.c_str();
    for (int32_t i = 0; i < start && *p; ++i) p += MultibyteLength(p, charset);
    const char* begin = p;
    for (int32_t i = 0; i < count && *p; ++i) p += MultibyteLength(p, charset);
    return std::string(begin, p);
}

namespace {
template <char kFirst, char kLast, int kShift>
std::string MapAscii(const std::string& text, int32_t charset) {
    std::string result;
    result.reserve(text.size());
    for (const char* p = text.c_str(); *p;) {
        const size_t n = MultibyteLength(p, charset);
        // Only single-byte characters are mapped, so a Shift-JIS trail byte that happens to be an
        // ASCII letter is copied unchanged with its lead.
        if (n == 1 && *p >= kFirst && *p <= kLast)
            result += static_cast<char>(*p + kShift);
        else
            result.append(p, n);
        p += n;
    }
    return result;
}
}  // namespace

std::string ToLowerMultibyte(const std::string& text, int32_t charset) {
    return MapAscii<'A', 'Z', 'a' - 'A'>(text, charset);
}

std::string ToUpperMultibyte(const std::string& text, int32_t charset) {
    return MapAscii<'a', 'z', 'A' - 'a'>(text, charset);
}

std::string ReplaceString(const std::string& subject, const std::string& from, const std::string& to,
                          int32_t charset) {
    if (from.empty()) return subject;
    std::string result = subject;
    size_t pos = 0;
    // A match that starts inside a multibyte character is skipped one byte at a time. After a
    // replacement the search resumes past the inserted text, so `to` is never searched again even
    // when it contains `from`.
    while ((pos = result.find(from, pos)) != std::string::npos) {
        if (!IsCharacterStart(result, pos, charset)) {
            ++pos;  // the match begins inside a multibyte character
            continue;
        }
        result.replace(pos, from.size(), to);
        pos += to.size();
    }
    return result;
}

// Appends to out without clearing it and always adds at least one element. For example, "a,b"
// split on "," adds "a" and "b", and "" adds a single empty string.
void SplitString(const char* text, std::vector<std::string>& out, const std::string& delimiter,
                 const std::string& escapes, int32_t charset) {
    out.emplace_back();
    std::string gathered;
    const char* p = text;
    while (*p) {
        if (escapes.find(*p) != std::string::npos) {
            out.back() += gathered;
            gathered.clear();
            ++p;  // the escape byte itself is dropped
            // The newline or the end is not consumed here; the next pass handles it as ordinary
            // text, so only the escape byte is lost.
            if (*p == '\n' || *p == '\0') continue;
            const size_t n = MultibyteLength(p, charset);
            gathered.append(p, n);  // taken literally, never a delimiter or escape
            p += n;
            continue;
        }
        // An empty delimiter never matches (it would match everywhere).
        if (!delimiter.empty() && *p == delimiter[0]) {
            size_t i = 0;
            while (i < delimiter.size() && p[i] != '\0' && p[i] == delimiter[i]) ++i;
            const bool textEnded = p[i] == '\0' && i < delimiter.size();
            if (i == delimiter.size() || textEnded) {
                out.back() += gathered;
                gathered.clear();
                out.emplace_back();
                p += i;  // a delimiter cut short by the end stops the walk at the end
                continue;
            }
        }
        const size_t n = MultibyteLength(p, charset);
        gathered.append(p, n);
        p += n;
    }
    out.back() += gathered;
}

void SplitStringSimple(const char* text, std::vector<std::string>& out, const std::string& delimiter,
                       int32_t charset) {
    SplitString(text, out, delimiter, std::string(), charset);
}

// Returns a pointer to the first single-byte c, or to the terminating NUL when there is none. A
// trail byte equal to c inside a multibyte character never matches.
const char* FindCharSkippingMultibyte(const char* text, char c, std::string* prefix, int32_t charset) {
    const char* p = text;
    while (*p) {
        const size_t n = MultibyteLength(p, charset);
        if (n == 1 && *p == c) break;
        p += n;
    }
    if (prefix) prefix->assign(text, p);
    return p;
}

std::string FormatHex(int32_t value, bool withPrefix, bool upperCase) {
    const char* format = withPrefix ? (upperCase ? "0x%X" : "0x%x") : (upperCase ? "%X" : "%x");
    char buffer[16];
    // The cast prints negatives as their 32-bit two's complement, for example -1 as "ffffffff".
    // The longest result, "0xFFFFFFFF", needs 11 bytes of the 16.
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
    return buffer;
}

std::string FormatFloat(float value) {
    char text[32];
    // Nine significant digits are enough to read any float back to the same value.
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                      std::chars_format::general, 9);
    return std::string(text, result.ptr);
}

// Keeps RFC 3986 unreserved characters and writes every other byte as %XX in upper case. For
// example, a space becomes "%20" and 0xE3 becomes "%E3".
std::string PercentEncode(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char b : bytes) {
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                           b == '-' || b == '.' || b == '_' || b == '~';
        if (plain) {
            result += static_cast<char>(b);
        } else {
            result += '%';
            result += kDigits[b >> 4];
            result += kDigits[b & 15];
        }
    }
    return result;
}

namespace {
// -1 tells the caller the character is not a hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string PercentDecode(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // '+' stands for a space, as in form encoding.
        if (c == '+') {
            result += ' ';
        } else if (c == '%') {
            // The next two characters (or what remains) read as hex as far as they are digits.
            const size_t end = std::min(text.size(), i + 3);
            unsigned value = 0;
            for (size_t j = i + 1; j < end && HexDigit(text[j]) >= 0; ++j) value = value * 16 + HexDigit(text[j]);
            result += static_cast<char>(value);
            // Skips both characters after '%' whether or not they were digits. For example, "%41"
            // gives 'A', and a trailing "%4" gives the byte 4.
            i = end - 1;
        } else {
            result += c;
        }
    }
    return result;
}

namespace {
// Any charset value not listed maps to UTF-8.
platform::Codepage CodepageOf(int32_t charset) {
    switch (charset) {
    case kCharsetShiftJis: return platform::Codepage::kShiftJis;
    case kCharsetEucJp: return platform::Codepage::kEucJp;
    default: return platform::Codepage::kUtf8;
    }
}
}  // namespace

std::string EngineText(const std::string& utf8, int32_t charset) {
    if (charset == kCharsetUtf8) return utf8;
    std::string text;
    (void)platform::ConvertCodepage(utf8, platform::Codepage::kUtf8, CodepageOf(charset), text);
    return text;
}

std::string TextToUtf8(const std::string& text, int32_t charset) {
    std::string utf8;
    // Replaced bytes are part of the result; UTF-8 to UTF-8 checks every sequence.
    (void)platform::ConvertCodepage(text, CodepageOf(charset), platform::Codepage::kUtf8, utf8);
    return utf8;
}

}  // namespace velmora
