// System fonts through the GDI font calls, with GDI's spaces and grey levels.
#include "text/system_font.h"

#include <algorithm>

#include "platform/charset.h"
#include "platform/font_list.h"
#include "platform/display.h"
#include "resources/file_name.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"

namespace velmora {

namespace {
// A face named as a font file ("title.ttf", "fonts/a.otf", "ter-u24n.pcf.gz")
// is the game's own file, which no installed family stands in for: each kind
// of file FreeType reads, compressed or not.
bool NamesFontFile(const std::string& face, int32_t charset) {
    // A slash can only be part of a path, never of an installed family name, so any face holding
    // one is treated as a file.
    if (face.find('/') != std::string::npos) return true;
    // The extension is lowered through the charset-aware helper, so a face such as "TITLE.TTF"
    // matches the lower-case kinds below.
    std::string extension = ToLowerMultibyte(CFileName(face).GetExtension(), charset);
    // For a compressed file the kind is the extension before the compression one:
    // "ter-u24n.pcf.gz" gives the base name "ter-u24n.pcf" and so "pcf".
    if (extension == "gz" || extension == "bz2" || extension == "z")
        extension = ToLowerMultibyte(CFileName(CFileName(face).GetBaseName()).GetExtension(), charset);
    for (const char* kind : {"ttf", "otf", "ttc", "otc", "otb", "dfont", "cff", "pfa", "pfb", "pfr", "t42", "fon",
                             "fnt", "bdf", "pcf", "woff", "woff2"})
        if (extension == kind) return true;
    return false;
}
}  // namespace

// Every system font shares this one global set, so the family list is built once for the whole
// program.
std::set<std::string>& CSystemFont::s_installedFaces = g_installedFontFamilies;
platform::HFONT CSystemFont::s_selectedFont = nullptr;
platform::HFONT CSystemFont::s_originalFont = nullptr;

// Rows are pitch bytes apart, but only the first width bytes of each are rewritten, so the padding
// stays as GDI wrote it. For example, 0 stays 0, 32 becomes 128, 63 becomes 252 and 64 becomes
// 255.
void ExpandGrayLevels(uint8_t* bits, int32_t width, int32_t rows, int32_t pitch) {
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x) row[x] = row[x] < 64 ? static_cast<uint8_t>(row[x] * 4) : 255;
    }
}

// The drawing context is held for the object's lifetime. The family list is filled only while the
// shared set is empty, so later fonts skip the enumeration; names are converted into the engine
// charset so they compare with faces as scripts spell them.
CSystemFont::CSystemFont() : m_dc(platform::GetDC(nullptr)) {
    if (!s_installedFaces.empty() || m_charset == kCharsetEucJp) return;  // no system font serves EUC-JP
    for (const platform::FontFamily& family : platform::EnumFontFamilies())
        s_installedFaces.insert(EngineText(family.name, m_charset));
}

CSystemFont::~CSystemFont() {
    ReleaseFont();
    platform::ReleaseDC(nullptr, m_dc);
}

bool CSystemFont::Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
                       bool monochrome) {
    // Released first, so a failed open never leaves the previous font in use.
    ReleaseFont();
    m_lackedMemory = false;
    if (m_charset == kCharsetEucJp) return true;  // no system font serves EUC-JP
    // Only a face missing from the installed list is checked for a file name, so an installed
    // family whose name ends in a font extension still opens.
    if (!s_installedFaces.count(face) && NamesFontFile(face, m_charset)) return true;
    // GDI takes the face in UTF-16. Because EUC-JP has already returned, every charset but UTF-8
    // is converted as Shift-JIS.
    const std::u16string name =
        m_charset == kCharsetUtf8 ? platform::Utf8ToUtf16(face) : platform::ShiftJisToUtf16(face);
    return OpenName(name, charset, size, bold, italic, monochrome);
}

bool CSystemFont::OpenName(const std::u16string& name, int32_t charset, uint8_t size, bool bold, bool italic,
                           bool monochrome) {
    ReleaseFont();
    m_font = platform::CreateFontW(size, 0, 0, 0, bold ? platform::FW_BOLD : platform::FW_NORMAL, italic, 0, 0,
                                   static_cast<uint32_t>(charset), platform::OUT_DEFAULT_PRECIS,
                                   platform::CLIP_DEFAULT_PRECIS, platform::PROOF_QUALITY,
                                   platform::FF_MODERN | platform::FIXED_PITCH, name.c_str());
    // Read straight after the failed call, so a caller can tell a memory shortage apart from a
    // face that cannot be made.
    m_lackedMemory = !m_font && platform::LastFontLackedMemory();
    if (!m_font) return true;  // listed, yet no scalable face of it could be opened
    m_size = size;
    m_monochrome = monochrome;
    // The font must be selected into the context before its metrics can be read below.
    SelectFont();

    platform::OUTLINETEXTMETRICA metrics;
    platform::GetOutlineTextMetricsA(m_dc, sizeof metrics, &metrics);
    m_ascent = metrics.otmTextMetrics.tmAscent;
    m_strikeoutSize = static_cast<int32_t>(metrics.otmsStrikeoutSize);
    // GDI measures these positions upward from the baseline, and subtracting them from the ascent
    // makes them offsets from the cell's top. With ascent 20, a strikeout at 7 lies at 13 and an
    // underscore at -2 lies at 22.
    m_strikeoutPosition = m_ascent - metrics.otmsStrikeoutPosition;
    m_underscoreSize = metrics.otmsUnderscoreSize;
    m_underscorePosition = m_ascent - metrics.otmsUnderscorePosition;
    m_halfSpaceAdvance = metrics.otmTextMetrics.tmAveCharWidth;
    m_fullSpaceAdvance = 2 * m_halfSpaceAdvance;

    // Twice size squared, e.g. 1152 bytes for size 24. ReleaseFont at the top has set m_bufferSize
    // to 0, so this allocation runs on each successful open.
    const int32_t needed = size * size * 2;
    if (m_bufferSize < needed) {
        m_buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(needed));
        m_bufferSize = needed;
    }
    // False is success here, as it is in Open and GetGlyph.
    return false;
}

bool CSystemFont::GetGlyph(uint16_t code, CGlyph& glyph) {
    // True means failure: no font was opened, or the last open failed.
    if (!m_font) return true;
    glyph = CGlyph();
    glyph.format = kCoverage;
    // Selected again in case another system font was selected since; SelectFont returns at once if
    // this one still is.
    SelectFont();
    const uint32_t format = m_monochrome ? platform::GGO_BITMAP : platform::GGO_GRAY8_BITMAP;
    const platform::MAT2 identity;
    platform::GLYPHMETRICS metrics;
    uint32_t bytes = 0;
    // Shift-JIS codes go through the ANSI call as one double-byte character, and UTF-8 text
    // arrives here as a UTF-16 unit for the wide call. Any other charset has no glyph.
    if (m_charset == kCharsetShiftJis) {
        bytes = platform::GetGlyphOutlineA(m_dc, code, format, &metrics, static_cast<uint32_t>(m_bufferSize),
                                           m_buffer.get(), &identity);
    } else if (m_charset == kCharsetUtf8) {
        bytes = platform::GetGlyphOutlineW(m_dc, code, format, &metrics, static_cast<uint32_t>(m_bufferSize),
                                           m_buffer.get(), &identity);
    } else {
        return true;
    }

    // Only the two kinds of space recover from an empty or failed outline. The Shift-JIS
    // full-width code counts only under Shift-JIS, because the same number in UTF-16 is another
    // character.
    if (bytes == 0 || bytes == platform::GDI_ERROR) {
        // A space has no outline: its advance is made up.
        if (code == kHalfSpace) {
            glyph.cellWidth = m_halfSpaceAdvance;
        } else if (code == kFullSpace || (code == kFullSpaceShiftJis && m_charset == kCharsetShiftJis)) {
            glyph.cellWidth = m_fullSpaceAdvance;
        } else {
            return true;
        }
        glyph.cellHeight = m_size;
        // The space keeps the line height as its cell but carries no bitmap.
        glyph.format = kNoBitmap;
        return false;
    }
    glyph.bits = m_buffer.get();
    glyph.cellWidth = metrics.gmCellIncX;
    glyph.cellHeight = m_size;
    // A glyph reaching left of its origin is clamped to 0, so the bitmap never starts before the
    // cell.
    glyph.left = std::max(0, metrics.gmptGlyphOrigin.x);
    // Rows are counted from the cell's top: with ascent 20 and a glyph origin 15 above the
    // baseline, the bitmap starts at row 5.
    glyph.top = std::max(0, m_ascent - metrics.gmptGlyphOrigin.y);
    glyph.width = static_cast<int32_t>(metrics.gmBlackBoxX);
    glyph.rows = static_cast<int32_t>(metrics.gmBlackBoxY);
    // Rows are padded to a multiple of four bytes, so width 10 gives pitch 12.
    glyph.pitch = (glyph.width + 3) & 0xFFFC;
    // The cell grows to hold the whole black box: advance 10 with left 2 and width 11 gives 13.
    glyph.cellWidth = std::max(glyph.cellWidth, glyph.left + glyph.width);
    glyph.cellHeight = std::max(glyph.cellHeight, glyph.top + glyph.rows);
    ExpandGrayLevels(m_buffer.get(), glyph.width, glyph.rows, glyph.pitch);
    // Fails when either side of the cell is zero.
    return !(glyph.cellWidth > 0 && glyph.cellHeight > 0);
}

void CSystemFont::SelectFont() {
    if (m_font == s_selectedFont) return;
    const platform::HFONT previous = platform::SelectObject(m_dc, m_font);
    // Only the very first selection records what the context held, so ReleaseFont can put that
    // object back.
    if (!s_originalFont) s_originalFont = previous;
    s_selectedFont = m_font;
}

void CSystemFont::ReleaseFont() {
    // A font that is still selected is swapped for the original before deletion, because GDI
    // objects must not be deleted while selected.
    if (m_font && m_font == s_selectedFont) {
        platform::SelectObject(m_dc, s_originalFont);
        s_selectedFont = s_originalFont;
    }
    if (m_font) platform::DeleteObject(m_font);
    // The glyph buffer goes with the font, so the next open allocates one for its own size.
    m_buffer.reset();
    m_font = nullptr;
    m_monochrome = false;
    m_ascent = 0;
    m_bufferSize = 0;
}

}  // namespace velmora
