// The face of our message boxes: a Japanese-capable font that fontconfig
// chooses, else any the system has, drawn with FreeType into a picture of the box.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::platform {

// Pixels of a box, 0xAARRGGBB, rows top first.
struct BoxPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    void Resize(int32_t w, int32_t h, uint32_t colour);
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);  // clipped
};

class MessageBoxFace {
public:
    MessageBoxFace() = default;
    MessageBoxFace(const MessageBoxFace&) = delete;
    MessageBoxFace& operator=(const MessageBoxFace&) = delete;
    ~MessageBoxFace();

    // Opens fontconfig's choice of a sans-serif face for Japanese at this
    // height in pixels; when fontconfig gives none that FreeType reads, a face
    // from the system's font folders, one with Japanese if there is one. True
    // when no font at all can be opened.
    [[nodiscard]] bool Open(int32_t pixelSize);
    const std::string& GetFile() const { return m_file; }
    int32_t GetAscent() const { return m_ascent; }
    int32_t GetLineHeight() const { return m_lineHeight; }
    // Whether the face has a glyph of its own for the character (not the missing-glyph box).
    bool HasGlyph(char32_t character) const;
    int32_t GetAdvance(char32_t character);  // pixels
    // Draws the text with its baseline at y, blending colour (0xRRGGBB) by the glyphs' coverage.
    void Draw(BoxPicture& picture, int32_t x, int32_t y, const std::u32string& text, uint32_t colour);

private:
    [[nodiscard]] bool OpenFile(const std::string& file, int index, int32_t pixelSize);  // true on failure
    void Close();

    void* m_library = nullptr;  // FT_Library; FreeType's types stay in the .cpp
    void* m_face = nullptr;     // FT_Face
    std::string m_file;
    int32_t m_ascent = 0;
    int32_t m_lineHeight = 0;
};

// The characters of UTF-8 text; what cannot be read becomes U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

}  // namespace velmora::platform
