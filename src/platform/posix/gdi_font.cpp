// GDI fonts over FreeType: faces from fontconfig's files, sized as GDI sizes
// them, with GDI's metrics and glyph bitmap formats.
#include "platform/gdi_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "platform/charset.h"
#include "platform/face_glyphs.h"
#include "platform/posix/gdi_font_faces.h"

struct velmora::platform::HFONT__ {
    FT_Face face = nullptr;  // shared with every font of the same file and index
    FT_Size size = nullptr;  // this font's own
    bool emboldened = false; // synthesised styles: the face has none of its own
    bool slanted = false;
    OUTLINETEXTMETRICA metrics;
    // A Windows face's stand-in: what it lacks comes from fontconfig's
    // fallback list for this family, per character, at the same em size.
    std::string linkedFamily;
    FT_Long emHeight = 0;                      // 26.6 pixels per em of the size
    std::map<FT_Face, FT_Size> fallbackSizes;  // this font's sizes of other faces
};

namespace velmora::platform {
namespace {

// Everything below is process-wide and guarded by one lock. The library and
// the faces live until the process ends (never destroyed, so never unreachable).
std::mutex g_lock;
FT_Library g_library = nullptr;
auto* g_faces = new std::map<std::pair<std::string, int>, FT_Face>;
auto* g_fonts = new std::set<HFONT>;
auto* g_selected = new std::map<HDC, HFONT>;
// What a drawing context holds before any font is selected into it, as GDI's
// stock system font; it has no face here, so it draws and measures nothing.
HFONT__ g_stockFont;

// The font selected into the context; null when that is the stock font.
HFONT SelectedFont(HDC dc) {
    const auto found = g_selected->find(dc);
    return found == g_selected->end() || found->second == &g_stockFont ? nullptr : found->second;
}

thread_local bool t_lackedMemory = false;  // LastFontLackedMemory's answer

// Whether the process can no longer take the address space that the file
// of a face needs (FreeType maps it whole, else reads it in).
bool FileWouldNotFit(const char* file) {
    struct stat info {};
    if (stat(file, &info) != 0 || info.st_size <= 0) return false;
    const auto size = static_cast<size_t>(info.st_size);
    void* room = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return true;
    munmap(room, size);
    return false;
}

// Notes whether FreeType's error came from a shortage of memory: its own,
// or a face's file that no longer fits (which it may report as a format it
// does not know). Returns the error.
FT_Error NoteShortage(FT_Error error, const char* file = nullptr) {
    t_lackedMemory = error != 0 && (error == FT_Err_Out_Of_Memory || (file && FileWouldNotFit(file)));
    return error;
}

FT_Face OpenFace(const ScalableFace& source) {
    if (!g_library && NoteShortage(FT_Init_FreeType(&g_library))) {
        g_library = nullptr;
        return nullptr;
    }
    const auto [slot, isNew] = g_faces->try_emplace(std::make_pair(source.file, source.index), nullptr);
    if (!isNew) return slot->second;
    FT_Face face = nullptr;
    if (NoteShortage(FT_New_Face(g_library, source.file.c_str(), source.index, &face), source.file.c_str())) {
        g_faces->erase(slot);
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face) || !FaceDrawsGlyphs(face)) {  // bitmap strikes alone, or outlines all empty
        FT_Done_Face(face);
        g_faces->erase(slot);
        return nullptr;
    }
    slot->second = face;
    return face;
}

int32_t Round(double value) { return static_cast<int32_t>(std::lround(value)); }

// GDI's cell: a positive height spans the Windows ascent and descent, a
// negative one is the em. Sets the FreeType size and fills the metrics.
bool SizeFont(HFONT font, int32_t height) {
    const FT_Face face = font->face;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    const double em = face->units_per_EM;
    int32_t ascentUnits = face->ascender, descentUnits = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    const double span = ascentUnits + descentUnits;
    if (em <= 0 || span <= 0) return true;
    const double scale = height > 0 ? height / span : -height / em;  // pixels per font unit
    const int32_t cell = height > 0 ? height : Round(span * scale);

    if (NoteShortage(FT_New_Size(face, &font->size)) || FT_Activate_Size(font->size)) return true;
    font->emHeight = std::max<FT_Long>(1, Round(em * scale * 64));
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_NOMINAL, 0, font->emHeight, 0, 0};
    if (NoteShortage(FT_Request_Size(face, &request))) return true;

    OUTLINETEXTMETRICA& m = font->metrics;
    m.otmSize = sizeof m;
    m.otmTextMetrics.tmHeight = cell;
    m.otmTextMetrics.tmAscent = Round(ascentUnits * scale);
    m.otmTextMetrics.tmDescent = cell - m.otmTextMetrics.tmAscent;
    m.otmTextMetrics.tmAveCharWidth = Round((os2 && os2->version != 0xFFFF ? os2->xAvgCharWidth : em / 2) * scale);
    m.otmEMSquare = static_cast<uint32_t>(em);
    const double thickness = post ? post->underlineThickness : em / 20;
    m.otmsUnderscoreSize = std::max(1, Round(thickness * scale));
    m.otmsUnderscorePosition = Round((post ? post->underlinePosition : -em / 10) * scale);
    const bool strikeout = os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0;
    m.otmsStrikeoutSize = static_cast<uint32_t>(std::max(1, Round((strikeout ? os2->yStrikeoutSize : thickness) * scale)));
    m.otmsStrikeoutPosition = Round((strikeout ? os2->yStrikeoutPosition : ascentUnits * 0.3) * scale);
    return false;
}

// The face that draws the character, with this font's size of it active:
// the font's own, or for a stand-in that lacks it the first face of the
// fallback list that has it. Null when the size cannot be made active.
FT_Face FaceFor(HFONT font, char16_t character) {
    if (!font->linkedFamily.empty() && FT_Get_Char_Index(font->face, character) == 0) {
        const ScalableFace* source = FindFallbackFace(font->linkedFamily, character);
        const FT_Face other = source ? OpenFace(*source) : nullptr;
        if (other && other != font->face) {
            FT_Size& size = font->fallbackSizes[other];
            if (!size && FT_New_Size(other, &size) == 0) {
                FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_NOMINAL, 0, font->emHeight, 0, 0};
                if (FT_Activate_Size(size) || FT_Request_Size(other, &request)) {
                    FT_Done_Size(size);
                    size = nullptr;
                }
            }
            if (size) return FT_Activate_Size(size) ? nullptr : other;
        }
    }
    return FT_Activate_Size(font->size) ? nullptr : font->face;
}

bool IsIdentity(const MAT2* m) {
    auto is = [](const FIXED& f, int16_t v) { return f.value == v && f.fract == 0; };
    return m && is(m->eM11, 1) && is(m->eM12, 0) && is(m->eM21, 0) && is(m->eM22, 1);
}

uint32_t GetGlyph(HDC dc, char16_t character, uint32_t format, GLYPHMETRICS* metrics, uint32_t bufferSize,
                  void* buffer, const MAT2* matrix) {
    std::lock_guard<std::mutex> hold(g_lock);
    const HFONT font = SelectedFont(dc);
    if (!font || !metrics || !IsIdentity(matrix) || (format != GGO_GRAY8_BITMAP && format != GGO_BITMAP))
        return GDI_ERROR;
    const FT_Face face = FaceFor(font, character);
    if (!face) return GDI_ERROR;
    // A character no face has shows the font's missing-glyph box, as GDI's does.
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP)) return GDI_ERROR;
    const FT_GlyphSlot slot = face->glyph;
    // A fallback face is regular: the font's styles are made for it.
    const bool other = face != font->face;
    if (other ? font->metrics.otmTextMetrics.tmWeight >= FW_BOLD : font->emboldened) FT_GlyphSlot_Embolden(slot);
    if (other ? font->metrics.otmTextMetrics.tmItalic != 0 : font->slanted) FT_GlyphSlot_Oblique(slot);
    const bool mono = format == GGO_BITMAP;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL)) return GDI_ERROR;

    const FT_Bitmap& bitmap = slot->bitmap;
    *metrics = GLYPHMETRICS();
    metrics->gmCellIncX = static_cast<int16_t>((slot->advance.x + 32) >> 6);
    if (bitmap.width == 0 || bitmap.rows == 0) {  // GDI's empty glyph: a 1 x 1 box and no bytes
        metrics->gmBlackBoxX = metrics->gmBlackBoxY = 1;
        return 0;
    }
    metrics->gmBlackBoxX = bitmap.width;
    metrics->gmBlackBoxY = bitmap.rows;
    metrics->gmptGlyphOrigin.x = slot->bitmap_left;
    metrics->gmptGlyphOrigin.y = slot->bitmap_top;
    const uint32_t pitch = mono ? (bitmap.width + 31) / 32 * 4 : (bitmap.width + 3) & ~3u;
    const uint32_t needed = pitch * bitmap.rows;
    if (!buffer || bufferSize == 0) return needed;
    if (bufferSize < needed) return GDI_ERROR;
    auto* out = static_cast<uint8_t*>(buffer);
    std::fill(out, out + needed, 0);
    for (uint32_t y = 0; y < bitmap.rows; ++y) {
        const uint8_t* in = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* row = out + y * pitch;
        if (mono) {
            std::copy(in, in + (bitmap.width + 7) / 8, row);
        } else {
            for (uint32_t x = 0; x < bitmap.width; ++x) row[x] = static_cast<uint8_t>((in[x] * 64 + 127) / 255);
        }
    }
    return needed;
}

}  // namespace

HFONT CreateFontW(int32_t height, int32_t, int32_t, int32_t, int32_t weight, uint32_t italic, uint32_t, uint32_t,
                  uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char16_t* faceName) {
    t_lackedMemory = false;
    if (height == 0 || !faceName) return nullptr;
    bool standIn = false;
    const std::string family = ResolveFaceFamily(Utf16ToUtf8(faceName), &standIn);
    const bool bold = weight >= 600;  // FW_SEMIBOLD and heavier, as GDI's matcher does
    const ScalableFace* source = family.empty() ? nullptr : FindStyledFace(family, bold, italic != 0);
    if (!source) return nullptr;

    std::lock_guard<std::mutex> hold(g_lock);
    // What may throw comes before FreeType makes anything for the font.
    std::unique_ptr<HFONT__> font;
    try {
        font = std::make_unique<HFONT__>();
        if (standIn) font->linkedFamily = family;
        g_fonts->insert(font.get());
        font->face = OpenFace(*source);
    } catch (const std::bad_alloc&) {
        if (font) g_fonts->erase(font.get());
        t_lackedMemory = true;
        return nullptr;
    }
    font->emboldened = bold && source->weight < 180;  // below fontconfig's demibold
    font->slanted = italic && source->slant == 0;
    if (!font->face || SizeFont(font.get(), height)) {
        if (font->size) FT_Done_Size(font->size);
        g_fonts->erase(font.get());
        return nullptr;
    }
    font->metrics.otmTextMetrics.tmWeight = bold ? FW_BOLD : FW_NORMAL;
    font->metrics.otmTextMetrics.tmItalic = italic ? 1 : 0;
    return font.release();
}

bool LastFontLackedMemory() { return t_lackedMemory; }

bool DeleteObject(HFONT font) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_fonts->erase(font)) return false;
    for (auto& entry : *g_selected)
        if (entry.second == font) entry.second = &g_stockFont;
    FT_Done_Size(font->size);
    for (const auto& entry : font->fallbackSizes) FT_Done_Size(entry.second);
    delete font;
    return true;
}

HFONT SelectObject(HDC dc, HFONT font) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!dc || (font != &g_stockFont && !g_fonts->count(font))) return nullptr;
    const auto slot = g_selected->emplace(dc, &g_stockFont).first;
    return std::exchange(slot->second, font);
}

uint32_t GetOutlineTextMetricsA(HDC dc, uint32_t size, OUTLINETEXTMETRICA* metrics) {
    std::lock_guard<std::mutex> hold(g_lock);
    const HFONT font = SelectedFont(dc);
    if (!font || !metrics) return 0;
    const uint32_t bytes = std::min<uint32_t>(size, sizeof(OUTLINETEXTMETRICA));
    std::memcpy(metrics, &font->metrics, bytes);
    return bytes;
}

uint32_t GetGlyphOutlineA(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* metrics, uint32_t bufferSize,
                          void* buffer, const MAT2* matrix) {
    std::string bytes;
    if (code > 0xFF) bytes += static_cast<char>((code >> 8) & 0xFF);
    bytes += static_cast<char>(code & 0xFF);
    const std::u16string text = ShiftJisToUtf16(bytes);
    const char16_t character = text.empty() ? u'\0' : text[0];
    return GetGlyph(dc, character, format, metrics, bufferSize, buffer, matrix);
}

uint32_t GetGlyphOutlineW(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* metrics, uint32_t bufferSize,
                          void* buffer, const MAT2* matrix) {
    return GetGlyph(dc, static_cast<char16_t>(code), format, metrics, bufferSize, buffer, matrix);
}

}  // namespace velmora::platform
