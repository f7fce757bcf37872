// GDI's outline fonts as the system font back end uses them, over fontconfig
// and FreeType: a font made for a face name, selected into a drawing context,
// its outline text metrics, and its glyphs as 65-level or 1-bit bitmaps.
// Sizes and metrics follow GDI: a positive height is the cell (the font's
// Windows ascent plus descent), a negative one the em. Face names may be
// Windows names that stand for installed families (gdi_font_faces.h); only
// scalable faces are used; bold and italic come from a styled face of the
// family, else they are synthesised. Thread-safe.
#pragma once
#include <cstdint>

#include "platform/window_types.h"

namespace velmora::platform {

struct HFONT__;
using HFONT = HFONT__*;

enum : int32_t { FW_NORMAL = 400, FW_BOLD = 700 };
enum : uint32_t { SHIFTJIS_CHARSET = 128 };
enum : uint32_t { OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0, PROOF_QUALITY = 2 };
enum : uint32_t { FIXED_PITCH = 1, FF_MODERN = 0x30 };
enum : uint32_t { GGO_BITMAP = 1, GGO_GRAY8_BITMAP = 6 };
constexpr uint32_t GDI_ERROR = 0xFFFFFFFF;

struct FIXED {
    uint16_t fract = 0;
    int16_t value = 0;
};
struct MAT2 {  // a 2x2 glyph transform; only the identity is supported here
    FIXED eM11{0, 1}, eM12{}, eM21{}, eM22{0, 1};
};
struct GLYPHMETRICS {
    uint32_t gmBlackBoxX = 0;  // bitmap size
    uint32_t gmBlackBoxY = 0;
    POINT gmptGlyphOrigin;     // bitmap's left edge from the origin, its top above the baseline
    int16_t gmCellIncX = 0;    // advance
    int16_t gmCellIncY = 0;
};
// The fields of GDI's text metrics that exist here.
struct TEXTMETRICA {
    int32_t tmHeight = 0;   // cell height
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmWeight = 0;
    uint8_t tmItalic = 0;
};
struct OUTLINETEXTMETRICA {
    uint32_t otmSize = 0;  // set by the caller: sizeof(OUTLINETEXTMETRICA)
    TEXTMETRICA otmTextMetrics;
    uint32_t otmEMSquare = 0;
    uint32_t otmsStrikeoutSize = 0;
    int32_t otmsStrikeoutPosition = 0;    // above the baseline
    int32_t otmsUnderscoreSize = 0;
    int32_t otmsUnderscorePosition = 0;   // above the baseline (negative: below)
};

// Null when the height is 0 or no face is installed. A name (UTF-16) that no
// installed face has is stood in for by the nearest installed family, as
// Windows' font mapper does.
// width, escapement, orientation, underline, strike-out, charset, precisions,
// quality and pitch do not change the font here.
HFONT CreateFontW(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                  uint32_t italic, uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                  uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char16_t* faceName);
// Whether the last CreateFontW of this thread returned null for want of
// memory (FreeType's own, or the face's file, which could be neither mapped
// nor read into memory), not for want of a face.
[[nodiscard]] bool LastFontLackedMemory();
// True on success; a font still selected gives way to the stock font. The
// stock font cannot be deleted.
bool DeleteObject(HFONT font);
// Selects a font made by CreateFontW, or the stock font that SelectObject
// returned, into a drawing context (any non-null one); returns the font
// selected before, at first the stock font, which draws and measures nothing.
// Null, selecting nothing, for an unknown font.
HFONT SelectObject(HDC dc, HFONT font);
// Fills metrics (at most size bytes of it); 0 on failure, else the bytes filled.
uint32_t GetOutlineTextMetricsA(HDC dc, uint32_t size, OUTLINETEXTMETRICA* metrics);
// The glyph of a Shift_JIS code (lead byte * 256 + trail byte, or one byte;
// code page 932) in the selected font. GGO_GRAY8_BITMAP gives a byte per
// pixel from 0 to 64, GGO_BITMAP a bit per pixel (high bit first); rows are
// 4-byte aligned. Returns the bytes the bitmap takes (filled when buffer is
// given and large enough), 0 for a glyph without pixels (a space), or GDI_ERROR.
uint32_t GetGlyphOutlineA(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* metrics, uint32_t bufferSize,
                          void* buffer, const MAT2* matrix);
// The same for a UTF-16 code unit.
uint32_t GetGlyphOutlineW(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* metrics, uint32_t bufferSize,
                          void* buffer, const MAT2* matrix);

}  // namespace velmora::platform
