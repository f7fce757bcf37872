// FreeType faces read from the game data, shared by name, and their glyphs.
#include "text/freetype_font.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include "platform/charset.h"
#include "platform/face_glyphs.h"
#include "resources/file.h"
#include "resources/file_factory.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"

namespace velmora {

CFreeTypeFont::FaceMap CFreeTypeFont::s_faces;

namespace {

const bool kFacesRegistered =
    (RegisterGlobalRelease(GlobalSlot::kSharedFontFaces, [] { CFreeTypeFont::s_faces.clear(); }), true);

// Each face's library allocates through the C run time.
void* Allocate(FT_Memory, long size) { return std::malloc(static_cast<size_t>(size)); }
void Free(FT_Memory, void* block) { std::free(block); }
void* Reallocate(FT_Memory, long, long size, void* block) { return std::realloc(block, static_cast<size_t>(size)); }
FT_MemoryRec_ g_memory{nullptr, Allocate, Free, Reallocate};

// Italic leans x by 0.375 of y (16.16 matrix).
const FT_Matrix kItalic{0x10000, 0x6000, 0, 0x10000};

// Reads the whole file; true on failure, with lackedMemory set when its
// bytes could not be held. The file is closed afterwards.
bool ReadWholeFile(CFile& file, const std::string& name, std::vector<uint8_t>& data, bool& lackedMemory) {
    if (file.Open(name)) return true;
    const int32_t size = file.GetSize();
    bool failed = size <= 0;
    if (!failed) {
        try {
            data.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            lackedMemory = true;
        }
        failed = lackedMemory || file.Read(data.data(), data.size()) != data.size();
    }
    file.Close();
    return failed;
}

}  // namespace

CFreeTypeFont::COneFont::COneFont(std::shared_ptr<std::vector<uint8_t>> data) : m_data(std::move(data)) {
    if (const FT_Error error = FT_New_Library(&g_memory, &m_library)) {
        m_lackedMemory = error == FT_Err_Out_Of_Memory;
        m_library = nullptr;
        return;
    }
    FT_Add_Default_Modules(m_library);
    FT_Set_Default_Properties(m_library);
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = m_data->data();
    args.memory_size = static_cast<FT_Long>(m_data->size());
    if (const FT_Error error = FT_Open_Face(m_library, &args, 0, &m_face)) {
        m_lackedMemory = error == FT_Err_Out_Of_Memory;
        m_face = nullptr;
    }
}

CFreeTypeFont::COneFont::~COneFont() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_Library(m_library);
}

bool CFreeTypeFont::COneFont::RequestSize(int32_t size) {
    if (m_pixelSize == size) return false;
    // The face's ascender-to-descender span becomes size pixels.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, static_cast<FT_Long>(size) * 64, 0, 0};
    const bool failed = FT_Request_Size(m_face, &request) != 0;
    m_pixelSize = failed ? 0 : size;
    return failed;
}

bool CFreeTypeFont::COneFont::DrawsGlyphs() {
    if (m_drawsGlyphs < 0) m_drawsGlyphs = platform::FaceDrawsGlyphs(m_face) ? 1 : 0;
    return m_drawsGlyphs == 1;
}

CFreeTypeFont::CFreeTypeFont(std::shared_ptr<CFile> file) : m_file(std::move(file)) {}

CFreeTypeFont::~CFreeTypeFont() {
    if (!m_oneFont || --m_oneFont->useCount > 0) return;
    const auto found = s_faces.find(m_face);
    if (found != s_faces.end() && found->second == m_oneFont) s_faces.erase(found);
}

bool CFreeTypeFont::Open(const std::string& face, int32_t, uint8_t size, bool bold, bool italic, bool) {
    m_lackedMemory = false;
    if (m_oneFont && size == m_size && face == m_face && bold == m_bold && italic == m_italic) return false;
    std::shared_ptr<COneFont> oneFont;
    const auto found = s_faces.find(face);
    try {
        if (found == s_faces.end()) {
            auto data = std::make_shared<std::vector<uint8_t>>();
            if (ReadWholeFile(*m_file, face, *data, m_lackedMemory)) return true;
            oneFont = std::make_shared<COneFont>(std::move(data));
            m_lackedMemory = oneFont->LackedMemory();
            if (!oneFont->IsOpen()) return true;  // not a face: the next back end may serve the name
        } else {
            oneFont = found->second;
        }
        // A face that draws nothing fails as no face does, so that the text
        // does not vanish: the next back end, else the default face, draws it.
        if (oneFont->RequestSize(size) || !oneFont->DrawsGlyphs()) return true;
        if (found == s_faces.end())
            s_faces[face] = oneFont;
        else
            ++oneFont->useCount;
    } catch (const std::bad_alloc&) {
        m_lackedMemory = true;
        return true;
    }
    m_oneFont = std::move(oneFont);
    m_size = size;
    m_face = face;
    m_bold = bold;
    m_italic = italic;

    // Integer metrics as the bars are drawn from them; a face without
    // scalable outlines has no units per EM and no bars.
    const FT_Face ftFace = m_oneFont->GetFace();
    const int32_t ppem = ftFace->size->metrics.y_ppem;
    const int32_t em = ftFace->units_per_EM;
    auto scale = [ppem, em](int32_t units) { return em ? ppem * units / em : 0; };
    const int32_t thickness = ftFace->underline_thickness;
    m_ascent = em ? scale(ftFace->ascender) : static_cast<int32_t>(ftFace->size->metrics.ascender >> 6);
    m_underscoreSize = std::max(1, scale(thickness));
    m_underscorePosition = scale(ftFace->ascender - thickness / 2 - ftFace->underline_position);
    if (m_underscorePosition >= size) m_underscorePosition = size - m_underscoreSize;
    m_strikeoutSize = m_underscoreSize;
    m_strikeoutPosition = m_ascent * 7 / 10;
    return false;
}

uint16_t CFreeTypeFont::ToUnicode(uint16_t code) const {
    if (m_charset == kCharsetUtf8 || !(code & 0xFF80)) return code;
    std::string bytes;
    if (code >> 8) bytes += static_cast<char>(code >> 8);
    bytes += static_cast<char>(code & 0xFF);
    std::string utf16;
    platform::ConvertCodepage(bytes,
                              m_charset == kCharsetEucJp ? platform::Codepage::kEucJp : platform::Codepage::kShiftJis,
                              platform::Codepage::kUtf16le, utf16);
    if (utf16.size() < 2) return code;
    return static_cast<uint16_t>(static_cast<uint8_t>(utf16[0]) | static_cast<uint8_t>(utf16[1]) << 8);
}

bool CFreeTypeFont::GetGlyph(uint16_t code, CGlyph& glyph) {
    if (!m_oneFont) return true;
    (void)m_oneFont->RequestSize(m_size);  // had at Open: a face that takes no cell fails there
    const FT_Face face = m_oneFont->GetFace();
    const uint16_t unicode = ToUnicode(code);
    const FT_UInt index = face->charmap ? FT_Get_Char_Index(face, unicode) : unicode;

    glyph = CGlyph();
    glyph.format = kCoverage;
    glyph.cellHeight = m_size;
    // A glyph FreeType fails on is an empty cell, never what the slot held before.
    const FT_GlyphSlot slot = face->glyph;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING)) return false;
    if (m_italic && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Transform(&slot->outline, &kItalic);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return false;
    if (m_bold) FT_GlyphSlot_Embolden(slot);

    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.bits = bitmap.buffer;
    glyph.pitch = bitmap.pitch;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0) {
        // An embedded bitmap of another depth: one coverage byte per pixel, 255 opaque.
        FT_Bitmap gray;
        FT_Bitmap_Init(&gray);
        if (FT_Bitmap_Convert(slot->library, &bitmap, &gray, 1)) return false;
        const int levels = std::max(2, static_cast<int>(gray.num_grays));
        m_converted.assign(gray.buffer, gray.buffer + static_cast<size_t>(gray.pitch) * gray.rows);
        for (uint8_t& value : m_converted) value = static_cast<uint8_t>(std::min(255, value * 255 / (levels - 1)));
        glyph.bits = m_converted.data();
        glyph.pitch = gray.pitch;
        FT_Bitmap_Done(slot->library, &gray);
    }
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.rows = static_cast<int32_t>(bitmap.rows);
    if (glyph.width == 0 || glyph.rows == 0) glyph.bits = nullptr;
    glyph.cellWidth = static_cast<int32_t>(slot->advance.x >> 6);
    glyph.left = std::max(0, slot->bitmap_left);
    glyph.top = std::max(0, m_ascent - slot->bitmap_top);
    glyph.cellWidth = std::max(glyph.cellWidth, glyph.left + glyph.width);
    glyph.cellHeight = std::max(glyph.cellHeight, glyph.top + glyph.rows);
    return false;
}

std::shared_ptr<CFreeTypeFont> MakeFreeTypeFont(const std::shared_ptr<CFileFactory>& files) {
    return std::make_shared<CFreeTypeFont>(files->Create());
}

}  // namespace velmora
