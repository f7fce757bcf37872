// Face selection, character codes, and glyph cells drawn into atlas pages.
#include "text/font_renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/graphics_renderer.h"
#include "graphics/surface.h"
#include "platform/charset.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"
#include "text/glyph_cache.h"

namespace velmora {

std::unordered_map<int32_t, std::shared_ptr<CFontRenderer::CAtlas>> CFontRenderer::s_atlases;
int32_t CFontRenderer::s_pageBytes = 0;

namespace {

const bool kAtlasesRegistered =
    (RegisterGlobalRelease(GlobalSlot::kFontAtlasTable, [] { CFontRenderer::s_atlases.clear(); }), true);

// Where a pixel's fourth byte (alpha) lies in a word read from memory.
constexpr int kAlphaShift = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 24 : 0;

// What pass 1 reads: the glyph bitmap in its box and the bar rows, as coverage 0..255.
class CCoverage {
public:
    CCoverage(const CFont::CGlyph& glyph, int32_t boxLeft, int32_t boxTop) : m_glyph(glyph), m_left(boxLeft), m_top(boxTop) {}
    void AddBar(int32_t first, int32_t count) { m_bars.push_back({first, first + count}); }

    bool IsBar(int32_t y) const {
        for (const auto& bar : m_bars)
            if (y >= bar.first && y < bar.second) return true;
        return false;
    }
    // The glyph pixel at cell (x, y), null outside the box.
    const uint8_t* GlyphPixel(int32_t x, int32_t y) const {
        const int32_t gx = x - m_left, gy = y - m_top;
        if (!m_glyph.bits || gx < 0 || gy < 0 || gx >= m_glyph.width || gy >= m_glyph.rows) return nullptr;
        const int32_t bytes = m_glyph.format == CFont::kColor ? 4 : 1;
        return m_glyph.bits + static_cast<ptrdiff_t>(gy) * m_glyph.pitch + gx * bytes;
    }
    int32_t BoxLeft() const { return m_left; }
    int32_t BoxTop() const { return m_top; }
    int32_t At(int32_t x, int32_t y) const {
        if (IsBar(y)) return 255;  // whatever the column, even outside the cell
        const uint8_t* pixel = GlyphPixel(x, y);
        if (!pixel) return 0;
        return m_glyph.format == CFont::kColor ? pixel[3] : pixel[0];
    }

private:
    const CFont::CGlyph& m_glyph;
    int32_t m_left, m_top;
    std::vector<std::pair<int32_t, int32_t>> m_bars;  // [first, end) rows
};

void SetPixel(uint8_t* pixel, uint32_t rgb, int32_t alpha) {
    pixel[0] = static_cast<uint8_t>(rgb & 0xFF);
    pixel[1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
    pixel[2] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
    pixel[3] = static_cast<uint8_t>(alpha);
}

void FillRow(uint8_t* row, int32_t width, uint32_t rgb, int32_t alpha) {
    uint8_t pixel[4];
    SetPixel(pixel, rgb, alpha);
    for (int32_t x = 0; x < width; ++x) std::memcpy(row + x * 4, pixel, 4);
}

// Pass 1 without an outline: each row is the colour, transparent, with the
// glyph's row laid over it, or a bar. The common case, so pixels are written
// whole, once each.
void DrawPlainBody(ISurface& page, const FloatRect& cell, const CFont::CGlyph& glyph, const CCoverage& coverage,
                   uint32_t color) {
    const int32_t left = static_cast<int32_t>(cell.GetLeft()), top = static_cast<int32_t>(cell.GetTop());
    const int32_t width = static_cast<int32_t>(cell.GetWidth()), height = static_cast<int32_t>(cell.GetHeight());
    const bool color32 = glyph.format == CFont::kColor;
    const int32_t bytes = color32 ? 4 : 1;
    // The glyph's columns that lie in the cell.
    const int32_t boxLeft = coverage.BoxLeft(), boxTop = coverage.BoxTop();
    const int32_t first = std::max(0, boxLeft), end = std::max(first, std::min(width, boxLeft + glyph.width));
    uint8_t transparent[4];
    SetPixel(transparent, color, 0);
    uint32_t colorBits;  // the transparent pixel as one word
    std::memcpy(&colorBits, transparent, 4);
    auto store = [](uint8_t* pixel, const uint8_t* value) { std::memcpy(pixel, value, 4); };
    uint8_t* const cellTop = page.GetRow(top) + static_cast<ptrdiff_t>(left) * 4;
    const ptrdiff_t pitch = page.GetPitch();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = cellTop + y * pitch;
        if (coverage.IsBar(y)) {
            FillRow(row, width, color, 255);
            continue;
        }
        const int32_t gy = y - boxTop;
        if (!glyph.bits || gy < 0 || gy >= glyph.rows) {
            FillRow(row, width, color, 0);
            continue;
        }
        const uint8_t* source = glyph.bits + static_cast<ptrdiff_t>(gy) * glyph.pitch + (first - boxLeft) * bytes;
        for (int32_t x = 0; x < first; ++x) store(row + x * 4, transparent);
        if (color32) {
            std::memcpy(row + first * 4, source, static_cast<size_t>(end - first) * 4);
        } else {
            // Whole pixels from a register: the colour with the coverage in its alpha byte.
            for (int32_t x = first; x < end; ++x) {
                const uint32_t value = colorBits | uint32_t{*source++} << kAlphaShift;
                std::memcpy(row + x * 4, &value, 4);
            }
        }
        for (int32_t x = end; x < width; ++x) store(row + x * 4, transparent);
    }
}

// Writes to out, step outStep apart, the largest of each run of span values
// of in (step inStep apart) for count runs starting one value apart, in time
// linear in count + span: in blocks of span values, a run's maximum is the
// larger of its first block's suffix maximum and its second block's prefix
// maximum (van Herk, Gil and Werman).
void SlidingMax(const uint8_t* in, ptrdiff_t inStep, int32_t count, int32_t span, uint8_t* out, ptrdiff_t outStep,
                std::vector<uint8_t>& scratch) {
    const int32_t length = count + span - 1;
    scratch.resize(2 * static_cast<size_t>(length));
    uint8_t* const prefix = scratch.data();
    uint8_t* const suffix = prefix + length;
    for (int32_t start = 0; start < length; start += span) {
        const int32_t end = std::min(length, start + span);
        prefix[start] = in[start * inStep];
        for (int32_t i = start + 1; i < end; ++i) prefix[i] = std::max(prefix[i - 1], in[i * inStep]);
        suffix[end - 1] = in[(end - 1) * inStep];
        for (int32_t i = end - 2; i >= start; --i) suffix[i] = std::max(suffix[i + 1], in[i * inStep]);
    }
    for (int32_t k = 0; k < count; ++k) out[k * outStep] = std::max(suffix[k], prefix[k + span - 1]);
}

// The strongest coverage within the outline's reach, a square of 2w + 1
// pixels, for every pixel of the cell, row after row. The square's maximum
// is a row-wise sliding maximum followed by a column-wise one, so the cost
// follows the cell's area whatever the outline (a search per pixel took
// minutes per glyph at outlines of a few hundred). The reach extends w
// pixels past the cell, where bars and the glyph still count.
std::vector<uint8_t> OutlineReach(const CCoverage& coverage, int32_t width, int32_t height, int32_t outline) {
    const int32_t span = 2 * outline + 1, wide = width + 2 * outline, tall = height + 2 * outline;
    std::vector<uint8_t> line(static_cast<size_t>(wide)), scratch;
    std::vector<uint8_t> rows(static_cast<size_t>(tall) * width), reach(static_cast<size_t>(height) * width);
    for (int32_t y = 0; y < tall; ++y) {
        for (int32_t x = 0; x < wide; ++x) line[x] = static_cast<uint8_t>(coverage.At(x - outline, y - outline));
        SlidingMax(line.data(), 1, width, span, rows.data() + static_cast<size_t>(y) * width, 1, scratch);
    }
    for (int32_t x = 0; x < width; ++x) SlidingMax(rows.data() + x, width, height, span, reach.data() + x, width, scratch);
    return reach;
}

// Pass 1 with an outline of w pixels: body, outline and bars into every
// pixel of the cell. Mixes are computed in integers, which truncates exactly
// where fractions would.
void DrawOutlinedBody(ISurface& page, const FloatRect& cell, const CFont::CGlyph& glyph, const CCoverage& coverage,
                      int32_t outline, uint32_t color, uint32_t outlineColor) {
    const int32_t left = static_cast<int32_t>(cell.GetLeft()), top = static_cast<int32_t>(cell.GetTop());
    const int32_t width = static_cast<int32_t>(cell.GetWidth()), height = static_cast<int32_t>(cell.GetHeight());
    const bool color32 = glyph.format == CFont::kColor;
    const std::vector<uint8_t> reach = OutlineReach(coverage, width, height, outline);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = page.GetRow(top + y) + static_cast<ptrdiff_t>(left) * 4;
        if (coverage.IsBar(y)) {
            FillRow(row, width, color, 255);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = row + x * 4;
            const uint8_t* source = coverage.GlyphPixel(x, y);
            const int32_t a = coverage.At(x, y);
            const uint32_t body = color32 && source ? source[0] | source[1] << 8 | source[2] << 16 : color;
            if (a == 255) {
                SetPixel(pixel, body, 255);
            } else if (a > 0) {
                uint32_t mixed = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t o = (outlineColor >> shift) & 0xFF, b = (body >> shift) & 0xFF;
                    mixed |= ((o * (255 - a) + b * a) / 255) << shift;
                }
                SetPixel(pixel, mixed, 255);
            } else {
                SetPixel(pixel, outlineColor, reach[static_cast<size_t>(y) * width + x]);
            }
        }
    }
}

// Pass 2: what pass 1 drew casts its shape s pixels right and down, under
// the drawing. Bottom-up, so each source row is read before it takes shadow.
void DrawShadow(ISurface& page, const FloatRect& cell, int32_t s, uint32_t shadowColor) {
    const int32_t left = static_cast<int32_t>(cell.GetLeft()), top = static_cast<int32_t>(cell.GetTop());
    const int32_t width = static_cast<int32_t>(cell.GetWidth()), height = static_cast<int32_t>(cell.GetHeight());
    for (int32_t y = height - s - 1; y >= 0; --y) {
        const uint8_t* sourceRow = page.GetRow(top + y) + static_cast<ptrdiff_t>(left) * 4;
        uint8_t* targetRow = page.GetRow(top + y + s) + static_cast<ptrdiff_t>(left + s) * 4;
        for (int32_t x = 0; x + s < width; ++x) {
            const uint32_t sa = sourceRow[x * 4 + 3];
            uint8_t* target = targetRow + x * 4;
            const uint32_t da = target[3];
            if (sa == 0 || da == 255) continue;
            // ra = (1 - da) sa + da, here scaled by 255 * 255.
            const uint32_t shadowWeight = sa * (255 - da), targetWeight = da * 255;
            const uint32_t ra = shadowWeight + targetWeight;
            for (int c = 0; c < 3; ++c) {
                const uint32_t shadow = (shadowColor >> (8 * c)) & 0xFF;
                target[c] = static_cast<uint8_t>((shadow * shadowWeight + target[c] * targetWeight) / ra);
            }
            target[3] = static_cast<uint8_t>(ra / 255);
        }
    }
}

// The cell's ring repeats the cell's edge pixels, corners too: a sampler
// reaching past the cell reads there what it would beside a picture of
// its own, as the software renderer does at a picture's edge.
void RepeatEdges(ISurface& page, const FloatRect& cell) {
    const int32_t ring = CFontRenderer::CAtlas::kRing;
    const int32_t left = static_cast<int32_t>(cell.GetLeft()), top = static_cast<int32_t>(cell.GetTop());
    const int32_t width = static_cast<int32_t>(cell.GetWidth()), height = static_cast<int32_t>(cell.GetHeight());
    if (width <= 0 || height <= 0) return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = page.GetRow(top + y) + static_cast<ptrdiff_t>(left) * 4;
        for (int32_t i = 1; i <= ring; ++i) {
            std::memcpy(row - i * 4, row, 4);
            std::memcpy(row + (width - 1 + i) * 4, row + (width - 1) * 4, 4);
        }
    }
    const size_t bytes = static_cast<size_t>(width + 2 * ring) * 4;
    const ptrdiff_t start = static_cast<ptrdiff_t>(left - ring) * 4;
    for (int32_t i = 1; i <= ring; ++i) {
        std::memcpy(page.GetRow(top - i) + start, page.GetRow(top) + start, bytes);
        std::memcpy(page.GetRow(top + height - 1 + i) + start, page.GetRow(top + height - 1) + start, bytes);
    }
}

}  // namespace

CFontRenderer::CAtlas::CAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int32_t width, int32_t height)
    : m_renderer(std::move(renderer)), m_width(width), m_height(height) {
    NewPage();
}

void CFontRenderer::CAtlas::NewPage() {
    m_surface = m_renderer->CreateSurface();
    // A new surface's pixels are 0: the page starts empty.
    if (m_surface->Create(m_width, m_height, kFormatAlpha, 0)) return;  // a page without pixels: RenderChar draws nothing
    s_pageBytes += m_width * m_height * 4;
    m_x = m_y = 0;  // the shelf height carries over
}

CFontRenderer::CClippedSurface CFontRenderer::CAtlas::Allocate(int32_t w, int32_t h) {
    const int32_t ringedWidth = w + 2 * kRing, ringedHeight = h + 2 * kRing;
    if (m_x + ringedWidth > m_width) {
        m_x = 0;
        m_y += m_rowHeight;
        m_rowHeight = 0;
    }
    if (m_y + ringedHeight > m_height) NewPage();
    m_rowHeight = std::max(m_rowHeight, ringedHeight);
    CClippedSurface cell(m_surface, FloatRect(static_cast<float>(m_x + kRing), static_cast<float>(m_y + kRing),
                                              static_cast<float>(w), static_cast<float>(h)));
    m_x += ringedWidth;
    return cell;
}

std::shared_ptr<CFontRenderer::CAtlas> MakeAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int32_t width,
                                                 int32_t height) {
    return std::make_shared<CFontRenderer::CAtlas>(std::move(renderer), width, height);
}

CFontRenderer::CFontRenderer(FontList fonts, std::shared_ptr<IGraphicsRenderer> renderer)
    : m_fonts(std::move(fonts)), m_renderer(std::move(renderer)), m_charset(g_charset) {}

std::shared_ptr<CFontRenderer> MakeFontRenderer(CFontRenderer::FontList fonts,
                                                std::shared_ptr<IGraphicsRenderer> renderer) {
    return std::make_shared<CFontRenderer>(std::move(fonts), std::move(renderer));
}

bool CFontRenderer::SetFont(const std::string& face, int32_t size, bool bold, bool italic) {
    m_face = face;
    // The fonts take a byte; the cache key gets the same clamped size.
    m_size = std::clamp(size, 1, 255);
    m_style = static_cast<uint8_t>((m_style & ~(FontBold | FontItalic | FontMonochrome)) | (bold ? FontBold : 0) |
                                   (italic ? FontItalic : 0));
    m_faceLackedMemory = false;
    for (const std::shared_ptr<CFont>& font : m_fonts) {
        if (!font->Open(face, CFont::kShiftJisCharset, static_cast<uint8_t>(m_size), bold, italic, false)) {
            m_font = font;
            return false;
        }
        m_faceLackedMemory = m_faceLackedMemory || font->LackedMemory();
    }
    return true;
}

uint16_t CFontRenderer::GetCharCode(const char* text) const {
    const auto lead = static_cast<uint8_t>(text[0]);
    auto pair = [text, lead] { return static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(text[1])); };
    switch (m_charset) {
    case kCharsetShiftJis:
    case kCharsetEucJp:  // a lead byte without its trail byte is a character of its own
        return MultibyteLength(text, m_charset) == 2 ? pair() : lead;
    case kCharsetUtf8: {
        // Only the character's own bytes are converted, not the rest of the text.
        const std::u16string unit = platform::Utf8ToUtf16(std::string(text, MultibyteLength(text, kCharsetUtf8)));
        return unit.empty() ? 0 : unit[0];
    }
    default:
        return 0;
    }
}

CFontRenderer::CClippedSurface CFontRenderer::RenderChar(uint16_t code, uint32_t color, uint32_t shadowColor,
                                                         uint32_t outlineColor) {
    if (!m_font || code == 0 || !m_renderer) return CClippedSurface();
    const CGlyphCache::Key key{m_face,
                               static_cast<uint32_t>(m_size),
                               static_cast<uint32_t>(m_shadow),
                               static_cast<uint32_t>(m_outline),
                               color,
                               shadowColor,
                               outlineColor,
                               static_cast<uint32_t>(m_style) << 16 | code};
    // One lookup: a new entry is filled below, or taken out again when
    // nothing can be drawn, so that a later request tries again.
    const auto [entry, isNew] = CGlyphCache::GetMap().try_emplace(key);
    if (!isNew) return entry->second;
    auto fail = [entry = entry] {
        CGlyphCache::GetMap().erase(entry);
        return CClippedSurface();
    };

    CFont::CGlyph glyph;
    if (m_font->GetGlyph(code, glyph)) return fail();
    // A cell that cannot lie on a page with its ring (or effects of negative width) has no sprite.
    const int64_t width = int64_t{glyph.cellWidth} + m_shadow + 2 * int64_t{m_outline};
    const int64_t height = int64_t{glyph.cellHeight} + m_shadow + 2 * int64_t{m_outline};
    constexpr int64_t kLargest = kPageSize - 2 * CAtlas::kRing;
    if (m_shadow < 0 || m_outline < 0 || width < 0 || height < 0 || width > kLargest || height > kLargest)
        return fail();

    std::shared_ptr<CAtlas>& atlas = s_atlases[m_size / 8];
    if (!atlas) atlas = MakeAtlas(m_renderer, kPageSize, kPageSize);
    const CClippedSurface cell = atlas->Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height));
    ISurface& page = *cell.surface;
    if (!page.GetRow(0)) return fail();

    const bool bars = m_style & (FontUnderline | FontStrikeout);
    const bool space = code == kHalfSpace || code == kFullSpace || (code == kFullSpaceShiftJis && m_charset == kCharsetShiftJis);
    if (!space || bars) {  // a bare space stays transparent: pages start cleared
        CCoverage coverage(glyph, glyph.left + m_outline, glyph.top + m_outline);
        if (m_style & FontUnderline) coverage.AddBar(m_font->GetUnderscorePosition(), m_font->GetUnderscoreSize());
        if (m_style & FontStrikeout) coverage.AddBar(m_font->GetStrikeoutPosition(), m_font->GetStrikeoutSize());
        page.MarkDirty();
        if (m_outline == 0) DrawPlainBody(page, cell.rect, glyph, coverage, color);
        else DrawOutlinedBody(page, cell.rect, glyph, coverage, m_outline, color, outlineColor);
        if (m_shadow > 0) DrawShadow(page, cell.rect, m_shadow, shadowColor);
        RepeatEdges(page, cell.rect);
    }
    return entry->second = cell;
}

}  // namespace velmora
