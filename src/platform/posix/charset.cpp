// Code-page conversion over glibc iconv. "CP932" is used for Shift_JIS: plain
// "SHIFT_JIS" differs at 0x5C and at the wave dash.
#include "platform/charset.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace velmora::platform {
namespace {

const char* IconvName(Codepage page) {
    switch (page) {
    case Codepage::kShiftJis: return "CP932";
    case Codepage::kEucJp: return "EUC-JP-MS";
    case Codepage::kIso2022Jp: return "ISO-2022-JP";
    case Codepage::kUtf8: return "UTF-8";
    case Codepage::kUtf16le: return "UTF-16LE";
    }
    return "UTF-8";
}

// Source characters are at least this many bytes wide (a skipped bad unit).
size_t UnitSize(Codepage page) { return page == Codepage::kUtf16le ? 2 : 1; }

// Opening a converter costs far more than most conversions (file names are
// converted on every open), so each thread keeps the ones it has used open
// until it ends; a thread's converters are never shared, which iconv needs.
class ConverterCache {
public:
    ~ConverterCache() {
        for (auto& row : m_converters)
            for (iconv_t cd : row)
                if (cd != kNone && cd != kFailed) iconv_close(cd);
    }
    // The converter from one page to another, back in its initial state;
    // kFailed when there is none. The replacement mark's UTF-8 to the target
    // has converters of its own: it is used in the middle of a conversion
    // from UTF-8, whose converter's shift state must not be touched.
    iconv_t Get(Codepage from, Codepage to, bool forReplacement = false) {
        iconv_t& cd = m_converters[forReplacement ? kCodepageCount : Index(from)][Index(to)];
        if (cd == kNone) cd = iconv_open(IconvName(to), IconvName(from));
        if (cd != kFailed) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }

    static inline const iconv_t kNone = nullptr;
    static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);

private:
    static size_t Index(Codepage page) { return static_cast<size_t>(page); }
    iconv_t m_converters[kCodepageCount + 1][kCodepageCount] = {};  // the last row: replacements
};

iconv_t Converter(Codepage from, Codepage to, bool forReplacement = false) {
    thread_local ConverterCache cache;
    return cache.Get(from, to, forReplacement);
}

}  // namespace

bool ConvertCodepage(const std::string& in, Codepage from, Codepage to, std::string& out) {
    out.clear();
    iconv_t cd = Converter(from, to);
    if (cd == ConverterCache::kFailed) return true;

    bool replaced = false;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    auto flush = [&](char* end) { out.append(buffer, static_cast<size_t>(end - buffer)); };
    auto emitReplacement = [&]() {
        // U+FFFD in the target code page, else '?'
        iconv_t replacement = Converter(Codepage::kUtf8, to, true);
        char mark[] = "\xEF\xBF\xBD";
        char* m = mark;
        size_t mLeft = 3;
        char tmp[16];
        char* t = tmp;
        size_t tLeft = sizeof tmp;
        if (replacement != ConverterCache::kFailed &&
            iconv(replacement, &m, &mLeft, &t, &tLeft) != static_cast<size_t>(-1)) {
            out.append(tmp, static_cast<size_t>(t - tmp));
        } else {
            out += (to == Codepage::kUtf16le) ? std::string("?\0", 2) : std::string("?");
        }
        replaced = true;
    };

    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        flush(dst);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or a character cut short at the end (EINVAL): replace one unit.
        size_t skip = std::min(UnitSize(from), srcLeft);
        src += skip;
        srcLeft -= skip;
        emitReplacement();
    }
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);  // ISO-2022-JP's closing escape
    flush(dst);
    return replaced;
}

namespace {
std::u16string ToUtf16(const std::string& text, Codepage from) {
    std::string bytes;
    ConvertCodepage(text, from, Codepage::kUtf16le, bytes);
    std::u16string result(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return result;
}
std::string FromUtf16(const std::u16string& text, Codepage to) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    std::string out;
    ConvertCodepage(bytes, Codepage::kUtf16le, to, out);
    return out;
}
}  // namespace

std::u16string ShiftJisToUtf16(const std::string& text) { return ToUtf16(text, Codepage::kShiftJis); }
std::u16string Utf8ToUtf16(const std::string& text) { return ToUtf16(text, Codepage::kUtf8); }
std::string Utf16ToUtf8(const std::u16string& text) { return FromUtf16(text, Codepage::kUtf8); }
std::string Utf16ToShiftJis(const std::u16string& text) { return FromUtf16(text, Codepage::kShiftJis); }

}  // namespace velmora::platform
