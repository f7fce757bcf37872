// The widgets' system font over the GDI font calls.
#include "shell/widgets/widget_font.h"

#include <algorithm>

#include "platform/posix/charset.h"
#include "platform/sdl/gdi.h"
#include "text/system_font.h"

namespace velmora {

CWidgetFont::CWidgetFont() : m_dc(platform::CreateCompatibleDC(nullptr)) {}

CWidgetFont::~CWidgetFont() {
    Close();
    if (m_dc) platform::DeleteDC(m_dc);
}

void CWidgetFont::Close() {
    if (m_font) {
        platform::SelectObject(m_dc, m_stockFont);
        platform::DeleteObject(m_font);
    }
    m_font = nullptr;
    m_height = m_ascent = m_averageWidth = 0;
}

bool CWidgetFont::Open(const std::string& face, int32_t height) {
    Close();
    if (!m_dc || height <= 0) return true;
    m_font = platform::CreateFontW(height, 0, 0, 0, platform::FW_NORMAL, 0, 0, 0, 0, platform::OUT_DEFAULT_PRECIS,
                                   platform::CLIP_DEFAULT_PRECIS, platform::PROOF_QUALITY, 0,
                                   platform::Utf8ToUtf16(face).c_str());
    if (!m_font) return true;
    m_stockFont = platform::SelectObject(m_dc, m_font);
    platform::OUTLINETEXTMETRICA metrics;
    metrics.otmSize = sizeof metrics;
    if (platform::GetOutlineTextMetricsA(m_dc, sizeof metrics, &metrics) == 0) {
        Close();
        return true;
    }
    m_height = height;
    m_ascent = metrics.otmTextMetrics.tmAscent;
    m_averageWidth = metrics.otmTextMetrics.tmAveCharWidth;
    // A glyph fits in twice the cell each way, rows 4-byte aligned.
    const uint32_t needed = static_cast<uint32_t>(height) * static_cast<uint32_t>(height) * 4 + 64;
    if (m_bufferSize < needed) {
        m_buffer = std::make_unique<uint8_t[]>(needed);
        m_bufferSize = needed;
    }
    return false;
}

bool CWidgetFont::GetGlyph(char16_t code, CFont::CGlyph& glyph) {
    glyph = CFont::CGlyph();
    if (!m_font) return true;
    const platform::MAT2 identity;
    platform::GLYPHMETRICS metrics;
    const uint32_t bytes = platform::GetGlyphOutlineW(m_dc, code, platform::GGO_GRAY8_BITMAP, &metrics, m_bufferSize,
                                                      m_buffer.get(), &identity);
    if (bytes == platform::GDI_ERROR || bytes > m_bufferSize) return true;
    glyph.cellHeight = m_height;
    if (bytes == 0) {  // a space
        glyph.cellWidth = metrics.gmCellIncX > 0 ? metrics.gmCellIncX : m_averageWidth;
        glyph.format = CFont::kNoBitmap;
        return false;
    }
    glyph.format = CFont::kCoverage;
    glyph.bits = m_buffer.get();
    glyph.left = std::max(0, metrics.gmptGlyphOrigin.x);
    glyph.top = std::max(0, m_ascent - metrics.gmptGlyphOrigin.y);
    glyph.width = static_cast<int32_t>(metrics.gmBlackBoxX);
    glyph.rows = static_cast<int32_t>(metrics.gmBlackBoxY);
    glyph.pitch = (glyph.width + 3) & ~3;
    glyph.cellWidth = std::max<int32_t>(metrics.gmCellIncX, glyph.left + glyph.width);
    glyph.cellHeight = std::max(glyph.cellHeight, glyph.top + glyph.rows);
    ExpandGrayLevels(m_buffer.get(), glyph.width, glyph.rows, glyph.pitch);
    return false;
}

int32_t CWidgetFont::GetAdvance(char16_t code) {
    CFont::CGlyph glyph;
    return GetGlyph(code, glyph) ? 0 : glyph.cellWidth;
}

}  // namespace velmora
