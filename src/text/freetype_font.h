// Outline fonts that lie as files in the game data, rendered through FreeType.
// A face name is the font file's name; each file is read and opened once per
// process and shared by every font object that opens it, at any size.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "text/font.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace velmora {

class CFile;
class CFileFactory;

class CFreeTypeFont : public CFont {
public:
    // One opened face: the whole file, a FreeType library of its own and face 0 of the file.
    class COneFont {
    public:
        // Empty when FreeType cannot read the bytes as a face (see IsOpen).
        explicit COneFont(std::shared_ptr<std::vector<uint8_t>> data);
        COneFont(const COneFont&) = delete;
        COneFont& operator=(const COneFont&) = delete;
        virtual ~COneFont();  // the face, then the library, then the bytes

        bool IsOpen() const { return m_face != nullptr; }
        bool LackedMemory() const { return m_lackedMemory; }  // FreeType could not get its memory
        FT_FaceRec_* GetFace() const { return m_face; }
        // Asks FreeType for a cell of size pixels when another size is set;
        // true when the face cannot have it (bitmap strikes alone take no
        // cell request, so such a face draws nothing).
        [[nodiscard]] bool RequestSize(int32_t size);
        // Whether the face draws any glyph (platform::FaceDrawsGlyphs), once looked at.
        bool DrawsGlyphs();

        int32_t useCount = 1;  // font objects counted on this face

    private:
        std::shared_ptr<std::vector<uint8_t>> m_data;  // FreeType reads the face from it while it lives
        FT_LibraryRec_* m_library = nullptr;
        FT_FaceRec_* m_face = nullptr;
        int32_t m_pixelSize = 0;  // last requested, 0 when that failed
        int m_drawsGlyphs = -1;   // DrawsGlyphs' answer once known
        bool m_lackedMemory = false;
    };
    using FaceMap = std::map<std::string, std::shared_ptr<COneFont>>;

    explicit CFreeTypeFont(std::shared_ptr<CFile> file);
    ~CFreeTypeFont() override;  // one use less of the face it holds

    // A face that is no readable file, that FreeType cannot read, or that
    // draws no glyph at the size fails and leaves nothing behind, also when
    // their memory cannot be had. charset and monochrome are not used.
    [[nodiscard]] bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
                            bool monochrome) override;
    // Every character succeeds once a face is open; one without a glyph, or
    // one FreeType fails on, has no bitmap.
    [[nodiscard]] bool GetGlyph(uint16_t code, CGlyph& glyph) override;

    int32_t GetAscent() const { return m_ascent; }
    // Faces by name, shared across the process.
    static FaceMap s_faces;

private:
    // The code as a UTF-16 unit: Shift_JIS and EUC-JP double-byte codes are converted.
    uint16_t ToUnicode(uint16_t code) const;

    std::shared_ptr<CFile> m_file;  // reads font files
    std::string m_face;             // of the last successful Open
    bool m_bold = false;
    bool m_italic = false;
    std::shared_ptr<COneFont> m_oneFont;  // the face in use
    int32_t m_ascent = 0;                 // pixels at the current size
    std::vector<uint8_t> m_converted;     // a bitmap FreeType gave in another depth, as coverage bytes
};

// A FreeType font whose files the factory makes.
std::shared_ptr<CFreeTypeFont> MakeFreeTypeFont(const std::shared_ptr<CFileFactory>& files);

}  // namespace velmora
