// Windows-compatible 32-bit number parsing.
#include "resources/number_parsing.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace velmora {

namespace {

struct ParsedNumber {
    bool negative = false;
    bool overflow = false;   // the magnitude does not fit in 32 bits
    uint32_t magnitude = 0;  // valid when not overflow
};

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool IsSpace(char c) {  // isspace in the C locale
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The shared scanner of the strto* family; *end is text when no digit was read.
ParsedNumber ScanNumber(const char* text, const char** end, int base) {
    ParsedNumber result;
    if (end) *end = text;
    if (base != 0 && (base < 2 || base > 36)) return result;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    if (*p == '-' || *p == '+') result.negative = *p++ == '-';
    // "0x" counts as a prefix only when a hexadecimal digit follows it
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    const char* digits = p;
    uint64_t value = 0;
    for (int d; (d = DigitValue(*p)) < base; ++p) {
        if (!result.overflow) {
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            if (value > UINT32_MAX) result.overflow = true;
        }
    }
    if (p == digits) return ParsedNumber{};
    result.magnitude = static_cast<uint32_t>(value);
    if (end) *end = p;
    return result;
}

}  // namespace

int32_t Strtol32(const char* text, const char** end, int base) {
    const ParsedNumber n = ScanNumber(text, end, base);
    if (n.negative) {
        if (n.overflow || n.magnitude > 0x80000000u) return INT32_MIN;
        return static_cast<int32_t>(0u - n.magnitude);  // 0x80000000 becomes INT32_MIN exactly
    }
    if (n.overflow || n.magnitude > static_cast<uint32_t>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(n.magnitude);
}

uint32_t Strtoul32(const char* text, const char** end, int base) {
    const ParsedNumber n = ScanNumber(text, end, base);
    if (n.overflow) return UINT32_MAX;
    return n.negative ? 0u - n.magnitude : n.magnitude;
}

bool IsOpaqueColorText(const std::string& text) {
    const bool prefixed = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return text.size() == (prefixed ? 8u : 6u);
}

uint32_t ArgbColorOf(const std::string& text) {
    const uint32_t color = Strtoul32(text.c_str(), nullptr, 16);
    return IsOpaqueColorText(text) ? color | 0xFF000000u : color;
}

int32_t Atoi32(const char* text) {
    return Strtol32(text, nullptr, 10);
}

double AtofC(const std::string& text) {
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p < end && (*p == '+' || *p == '-')) return 0.0;  // one sign only; from_chars would take a second '-'
    std::chars_format format = std::chars_format::general;
    const auto hexDigit = [end](const char* c) { return c < end && std::isxdigit(static_cast<unsigned char>(*c)); };
    const bool hexPrefix = end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hexPrefix && (hexDigit(p + 2) || (p[2] == '.' && hexDigit(p + 3)))) {
        format = std::chars_format::hex;
        p += 2;
    }
    double value = 0.0;
    auto result = std::from_chars(p, end, value, format);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the wider type tells which, as infinity or zero.
        long double wide = 0.0L;
        if (std::from_chars(p, end, wide, format).ec == std::errc()) {
            value = static_cast<double>(wide);
        } else {
            const std::string number(p, result.ptr);
            const bool tiny = number.find("e-") != std::string::npos || number.find("E-") != std::string::npos ||
                              number.find("p-") != std::string::npos || number.find("P-") != std::string::npos;
            value = tiny ? 0.0 : HUGE_VAL;
        }
    }
    return negative ? -value : value;
}

}  // namespace velmora
