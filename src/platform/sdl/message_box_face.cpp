// The message boxes' face: fontconfig finds it, FreeType draws it.
#include "platform/sdl/message_box_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/charset.h"
#include "platform/file_system.h"
#include "platform/system_info.h"

namespace velmora::platform {

namespace {

// Stored as void* so the header needs no FreeType types; every use of m_face goes through this
// cast back to FT_Face.
FT_Face AsFace(void* face) { return static_cast<FT_Face>(face); }

// Light hinting: a face's own hints may round a thin stroke away at the
// box's size (the IPA faces' underscore at 16 pixels), and a call's name
// in the box would lose its underscores.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT;

// fontconfig's best match for a sans-serif face that covers Japanese: its file and face index.
// A configuration of its own, released after: boxes are rare, and nothing stays behind.
bool FindJapaneseFace(std::string& file, int& index) {
    // Returns true on failure, as OpenFile and Open do; file and index are written only when the
    // match names a file.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return true;
    // The pattern gets the configuration's substitutions and then the defaults, in that order,
    // before FcFontMatch may be called on it.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    FcPattern* match = nullptr;
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
    }
    // The configuration is released here on every path, whether or not a match came back.
    FcConfigDestroy(config);
    if (!match) return true;
    FcChar8* path = nullptr;
    // FC_FILE's string lives inside match, so it is copied into file before FcPatternDestroy below
    // frees it.
    bool failed = FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch;
    if (!failed) {
        file = reinterpret_cast<const char*>(path);
        // A match with no index is read as the file's first face, 0.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    FcPatternDestroy(match);
    return failed;
}

// Caps both what ListFilesBelow returns for one folder and the total kept across all folders.
constexpr size_t kMostFontFiles = 4096;  // looked at in the font folders
// Passed as the depth limit to ListFilesBelow.
constexpr int kFontFolderDepth = 4;

// Takes the name by value so lowering it leaves the caller's alone: "Sans.TTF" becomes "sans.ttf"
// and matches, while a bare ".ttf" fails size > 4.
bool IsFontFileName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* ending : {".ttf", ".otf", ".ttc"})
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ending) == 0) return true;
    return false;
}

// The font files in the system's font folders (the user's data folder's,
// then each of $XDG_DATA_DIRS'), in a fixed order: what a box falls back on
// when fontconfig knows no font at all (an empty configuration, say).
std::vector<std::string> SystemFontFiles() {
    std::vector<std::string> folders;
    std::string data;
    // The user's folder goes first and is pushed only when GetSpecialFolder returns false.
    if (!GetSpecialFolder(CSIDL_LOCAL_APPDATA, data)) folders.push_back(data + "/fonts");
    const char* shared = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS falls back to these two folders.
    std::string list = shared && *shared ? shared : "/usr/local/share:/usr/share";
    // "<=" lets the last entry run to the end of the list: "/a::b:/c" gives "/a/fonts" and
    // "/c/fonts", because the empty entry and the relative "b" are skipped.
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start && list[start] == '/') folders.push_back(list.substr(start, end - start) + "/fonts");
        start = end + 1;
    }
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        std::vector<std::string> names = ListFilesBelow(folder, kMostFontFiles, kFontFolderDepth);
        // Sorted within each folder so the order is fixed, while folder order (user first) is
        // kept.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            if (IsFontFileName(name) && files.size() < kMostFontFiles) files.push_back(folder + "/" + name);
    }
    return files;
}

// Mixes each of the three colour bytes by coverage out of 255, rounding to the nearest value, and
// forces alpha opaque. White under black ink at coverage 128 gives (255*127 + 127) / 255 = 127.
uint32_t Blend(uint32_t under, uint32_t colour, uint32_t coverage) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (under >> shift) & 0xFF, b = (colour >> shift) & 0xFF;
        out |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

// Negative sizes become 0. Every pixel is replaced with the opaque colour.
void BoxPicture::Resize(int32_t w, int32_t h, uint32_t colour) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour | 0xFF000000u);
}

// Clips to the picture: Fill(-5, 2, 10, 3) on a width of 8 touches columns 0 to 4. The max(..., 0)
// keeps a rectangle lying wholly off the right edge from filling a negative count.
void BoxPicture::Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    const int32_t right = std::min(x + w, width), bottom = std::min(y + h, height);
    for (int32_t row = top; row < bottom; ++row)
        std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(row) * width + left, std::max(right - left, 0),
                    colour | 0xFF000000u);
}

// The face is released before the library that owns it.
MessageBoxFace::~MessageBoxFace() {
    Close();
    if (m_library) FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

// Ascent and line height are left as they were; only the face and its file are reset.
void MessageBoxFace::Close() {
    if (m_face) FT_Done_Face(AsFace(m_face));
    m_face = nullptr;
    m_file.clear();
}

// m_face is set before sizing so that Close can release the face if FT_Set_Pixel_Sizes fails.
bool MessageBoxFace::OpenFile(const std::string& file, int index, int32_t pixelSize) {
    Close();
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(m_library), file.c_str(), index, &face) != 0) return true;
    m_face = face;
    m_file = file;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        Close();
        return true;
    }
    // FreeType's metrics are 26.6 fixed point, rounded up here: an ascender of 910 (14.2 px) gives
    // (910 + 63) >> 6 = 15.
    m_ascent = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
    m_lineHeight = static_cast<int32_t>((face->size->metrics.height + 63) >> 6);
    return false;
}

// The library is made on the first call only and kept for later ones.
bool MessageBoxFace::Open(int32_t pixelSize) {
    FT_Library library = nullptr;
    if (!m_library && FT_Init_FreeType(&library) != 0) return true;
    if (library) m_library = library;
    std::string file;
    int index = 0;
    // Taken when fontconfig finds a file and FreeType opens it. If either step fails, the font
    // folders are searched.
    if (!FindJapaneseFace(file, index) && !OpenFile(file, index, pixelSize)) return false;
    // Any face the system has rather than none: one with Japanese first, else
    // one that draws at least the English text.
    std::string latin;
    // Each readable file is opened in turn. The first with hiragana stays open and wins. The first
    // that draws 'A' is remembered in case none has Japanese.
    for (const std::string& candidate : SystemFontFiles()) {
        if (OpenFile(candidate, 0, pixelSize)) continue;
        if (HasGlyph(U'\u3042')) return false;  // あ
        if (latin.empty() && HasGlyph(U'A')) latin = candidate;
    }
    // Reopened because the loop has left another file open. Returns true when no file drew 'A'.
    return latin.empty() || OpenFile(latin, 0, pixelSize);
}

// FT_Get_Char_Index gives 0 for a character the face has no glyph for.
bool MessageBoxFace::HasGlyph(char32_t character) const {
    return m_face && FT_Get_Char_Index(AsFace(m_face), character) != 0;
}

// Rounds the 26.6 advance to the nearest pixel. A character that fails to load measures 0, and
// Draw skips it without moving the pen, so the two agree.
int32_t MessageBoxFace::GetAdvance(char32_t character) {
    if (!m_face || FT_Load_Char(AsFace(m_face), character, kLoadFlags) != 0) return 0;
    return static_cast<int32_t>((AsFace(m_face)->glyph->advance.x + 32) >> 6);
}

void MessageBoxFace::Draw(BoxPicture& picture, int32_t x, int32_t y, const std::u32string& text, uint32_t colour) {
    if (!m_face) return;
    const FT_Face face = AsFace(m_face);
    for (char32_t character : text) {
        // A character that fails to load is skipped with no advance.
        if (FT_Load_Char(face, character, kLoadFlags | FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // Only 8-bit grey bitmaps are blended in. Glyphs in other modes still move the pen.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // bitmap_top is measured upward from the baseline, hence it is subtracted from y.
            const int32_t left = x + glyph->bitmap_left, top = y - glyph->bitmap_top;
            for (uint32_t row = 0; row < bitmap.rows; ++row) {
                const int32_t py = top + static_cast<int32_t>(row);
                if (py < 0 || py >= picture.height) continue;
                for (uint32_t column = 0; column < bitmap.width; ++column) {
                    const int32_t px = left + static_cast<int32_t>(column);
                    // Rows are pitch bytes apart, which may be more than the width.
                    const uint8_t coverage = bitmap.buffer[static_cast<ptrdiff_t>(row) * bitmap.pitch + column];
                    // Each pixel is clipped to the picture on its own, so glyphs partly outside
                    // still draw.
                    if (px < 0 || px >= picture.width || coverage == 0) continue;
                    uint32_t& pixel = picture.pixels[static_cast<size_t>(py) * picture.width + px];
                    pixel = Blend(pixel, colour, coverage);
                }
            }
        }
        x += static_cast<int32_t>((glyph->advance.x + 32) >> 6);
    }
}

// Decodes through UTF-16, then joins surrogate pairs: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = U+1F600. A lone surrogate is kept as it is.
std::u32string DecodeUtf8(const std::string& text) {
    const std::u16string units = Utf8ToUtf16(text);
    std::u32string characters;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t character = units[i];
        if (character >= 0xD800 && character < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
            character = 0x10000 + ((character - 0xD800) << 10) + (units[++i] - 0xDC00);
        characters += character;
    }
    return characters;
}

}  // namespace velmora::platform
