// The encoding guesser; the conversion itself is the platform's.
#include "resources/text_encoding.h"

#include <cstddef>
#include <cstdint>

#include "resources/string_helpers.h"

namespace velmora {
namespace {

constexpr size_t kGuessSample = 8192;
constexpr unsigned char kEscape = 0x1B;

bool InRange(unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

// JIS switches character sets with ESC "$" or ESC "(".
bool HasJisEscape(const unsigned char* p, size_t n) {
    for (size_t i = 0; i + 1 < n; ++i)
        if (p[i] == kEscape && (p[i + 1] == '$' || p[i + 1] == '(')) return true;
    return false;
}

// Each scanner returns false at a byte its rules forbid; a trail cut by the
// end of the sample counts as kept. (UTF-8's is COtherCharsetScan.)
bool KeepsShiftJis(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80 || InRange(c, 0xA1, 0xDF)) { ++i; continue; }
        if (!InRange(c, 0x81, 0x9F) && !InRange(c, 0xE0, 0xFC)) return false;
        if (i + 1 < n && !(InRange(p[i + 1], 0x40, 0x7E) || InRange(p[i + 1], 0x80, 0xFC))) return false;
        i += 2;
    }
    return true;
}

bool KeepsEucJp(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) { ++i; continue; }
        size_t trail = 1;
        if (c == 0x8F) trail = 2;  // the supplementary plane
        else if (c != 0x8E && !InRange(c, 0xA1, 0xFE)) return false;
        for (size_t k = 1; k <= trail && i + k < n; ++k)
            if (!InRange(p[i + k], 0xA1, 0xFE)) return false;
        i += trail + 1;
    }
    return true;
}

}  // namespace

TextEncoding GuessTextEncoding(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size() < kGuessSample ? text.size() : kGuessSample;
    if (HasJisEscape(p, n)) return TextEncoding::kIso2022Jp;
    COtherCharsetScan utf8(kCharsetShiftJis);  // UTF-8 with a character of several bytes is the other
    utf8.Scan(std::string_view(text.data(), n));
    if (utf8.IsInOtherCharset()) return TextEncoding::kUtf8;
    if (!KeepsShiftJis(p, n) && KeepsEucJp(p, n)) return TextEncoding::kEucJp;
    return TextEncoding::kShiftJis;
}

bool IsInOtherScriptCharset(std::string_view text, int32_t charset) {
    COtherCharsetScan scan(charset);
    scan.Scan(text);
    return scan.IsInOtherCharset();
}

void COtherCharsetScan::Scan(std::string_view part) {
    for (size_t i = 0; i < part.size() && m_utf8; ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (m_trail > 0) {
            m_utf8 = InRange(c, 0x80, 0xBF);
            --m_trail;
        } else if (c >= 0x80) {
            if (InRange(c, 0xC2, 0xDF)) m_trail = 1;
            else if (InRange(c, 0xE0, 0xEF)) m_trail = 2;
            else if (InRange(c, 0xF0, 0xF4)) m_trail = 3;
            else m_utf8 = false;
            m_multibyte = true;
        }
    }
}

bool COtherCharsetScan::IsInOtherCharset() const {
    if (m_charset == kCharsetShiftJis) return m_utf8 && m_multibyte;
    return m_charset == kCharsetUtf8 && !m_utf8;
}

const char* WideUnicodeFormByMark(std::string_view text) {
    // UTF-32's little-endian mark begins with UTF-16's: the longer is tried first.
    static const struct { std::string_view mark; const char* form; } kMarks[] = {
        {std::string_view("\xFF\xFE\0\0", 4), "UTF-32 (little-endian)"},
        {std::string_view("\0\0\xFE\xFF", 4), "UTF-32 (big-endian)"},
        {"\xFF\xFE", "UTF-16 (little-endian)"},
        {"\xFE\xFF", "UTF-16 (big-endian)"},
    };
    for (const auto& [mark, form] : kMarks)
        if (text.substr(0, mark.size()) == mark) return form;
    return nullptr;
}

std::string ConvertTextEncoding(const std::string& text, TextEncoding from, TextEncoding to) {
    std::string out;
    (void)platform::ConvertCodepage(text, from, to, out);  // replaced bytes are part of the result
    return out;
}

}  // namespace velmora
