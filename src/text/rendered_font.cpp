// The pre-rendered font back end: opening a face's ".rft" file and decoding
// its glyph images.
#include "text/rendered_font.h"

#include "graphics/image_loaders.h"
#include "graphics/surface.h"
#include "platform/charset.h"
#include "resources/file_factory.h"
#include "resources/ini.h"
#include "resources/number_parsing.h"
#include "resources/string_helpers.h"
#include "text/rendered_font_file.h"

namespace velmora {

namespace {

constexpr uint16_t kProbeCode = 0x41;  // "A": a file without a header is taken when it has this glyph

}  // namespace

CRenderedFont::CRenderedFont(std::shared_ptr<CImageLoaders> loaders, std::shared_ptr<CFileFactory> files)
    : m_loaders(std::move(loaders)), m_files(std::move(files)), m_surface(MakeSurface()) {}

CRenderedFont::~CRenderedFont() = default;

bool CRenderedFont::Open(const std::string& face, int32_t, uint8_t size, bool, bool, bool) {
    const std::string name = face + "_" + std::to_string(size) + ".rft";
    if (name == m_fileName) return false;
    const auto file = MakeRenderedFontFile(m_files);
    if (file->SeekGlyph(name, 0)) {
        // No header: a file of version 0 to 2, which has no bars.
        if (file->SeekGlyph(name, kProbeCode)) return true;
        m_strikeoutSize = m_strikeoutPosition = m_underscoreSize = m_underscorePosition = 0;
        m_color32 = file->IsColor32();
    } else {
        CIni header(m_charset);
        file->ReadHeader(header);
        auto number = [&header](const char* key) { return Atoi32(header.GetValue("FONT", key).c_str()); };
        m_strikeoutSize = number("STRIKEOUT_SIZE");
        m_strikeoutPosition = number("STRIKEOUT_POSITION");
        m_underscoreSize = number("UNDERSCORE_SIZE");
        m_underscorePosition = number("UNDERSCORE_POSITION");
        m_color32 = number("COLOR_32") != 0;
    }
    m_unicode = file->IsUnicode();
    m_fileName = name;
    m_size = size;
    return false;
}

bool CRenderedFont::GetGlyph(uint16_t code, CGlyph& glyph) {
    if (m_fileName.empty()) return true;
    const auto file = MakeRenderedFontFile(m_files);
    uint16_t fileCode = 0;
    if (!ToFileCode(code, fileCode) || file->SeekGlyph(m_fileName, fileCode)) return MakeUpSpace(code, glyph);
    if (!m_loaders || m_loaders->Load(m_surface, file)) return true;
    // The renderer reads the bitmap as the font's format says: a grey image
    // in a colour font would be read past its end, a colour one as noise.
    const int32_t format = m_surface->GetFormat();
    const bool color = format == kFormatOpaque || format == kFormatAlpha;
    if (color != m_color32 || m_surface->GetRow(0) == nullptr) return true;
    glyph = CGlyph();
    glyph.bits = m_surface->GetRow(0);
    glyph.cellWidth = glyph.width = m_surface->GetWidth();
    glyph.cellHeight = glyph.rows = m_surface->GetHeight();
    glyph.format = m_color32 ? kColor : kCoverage;
    glyph.pitch = m_surface->GetPitch();
    return false;
}

// A code of the engine's charset is looked up in the file's own: a Shift_JIS
// file in a UTF-8 game (or the reverse) would otherwise show the glyph of
// another character.
bool CRenderedFont::ToFileCode(uint16_t code, uint16_t& fileCode) const {
    fileCode = code;
    const bool utf16Codes = m_charset == kCharsetUtf8;
    if (code < 0x80 || utf16Codes == m_unicode) return true;
    std::string bytes;
    platform::Codepage from = platform::Codepage::kUtf16le;
    if (utf16Codes) {
        bytes = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
    } else {
        if (code >> 8) bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
        from = m_charset == kCharsetEucJp ? platform::Codepage::kEucJp : platform::Codepage::kShiftJis;
    }
    std::string converted;
    if (platform::ConvertCodepage(bytes, from, m_unicode ? platform::Codepage::kUtf16le : platform::Codepage::kShiftJis,
                                  converted))
        return false;  // no such character there
    const auto byte = [&converted](size_t i) { return static_cast<uint16_t>(static_cast<uint8_t>(converted[i])); };
    if (m_unicode && converted.size() == 2) fileCode = static_cast<uint16_t>(byte(0) | byte(1) << 8);
    else if (!m_unicode && converted.size() == 1) fileCode = byte(0);
    else if (!m_unicode && converted.size() == 2) fileCode = static_cast<uint16_t>(byte(0) << 8 | byte(1));
    else return false;
    return true;
}

bool CRenderedFont::MakeUpSpace(uint16_t code, CGlyph& glyph) const {
    glyph = CGlyph();
    if (code == kHalfSpace) glyph.cellWidth = (m_size + 1) / 2;
    else if (code == kFullSpace || (code == kFullSpaceShiftJis && m_charset == kCharsetShiftJis)) glyph.cellWidth = m_size;
    else return true;
    glyph.cellHeight = m_size;
    return false;
}

}  // namespace velmora
