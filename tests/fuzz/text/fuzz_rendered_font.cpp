// Reads arbitrary bytes as the ".rft" file of a pre-rendered face: opens it
// in each engine charset and asks for glyphs of every layout's ranges,
// through the font and through the glyph window itself.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../bytes_file.h"
#include "resources/file_factory.h"
#include "small_images.h"
#include "text/rendered_font.h"
#include "text/rendered_font_file.h"

namespace {

const char kName[] = "f_16.rft";

// The fuzzer's bytes under the one name the font opens.
class CFuzzFiles : public velmora::CFileFactory {
public:
    CFuzzFiles(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    std::shared_ptr<velmora::CFile> Create() override { return std::make_shared<CFuzzFile>(m_data, m_size); }

private:
    class CFuzzFile : public velmora::CBytesFile {
    public:
        using velmora::CBytesFile::TBytesFile;
        bool Open(const std::string& name) override { return name != kName; }
    };
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size > (1u << 24)) return 0;
    static const std::shared_ptr<CImageLoaders> loaders = MakeSmallImageLoaders();
    const auto files = std::make_shared<CFuzzFiles>(data, size);
    const uint16_t codes[] = {0, 0x20, 'A', 0x7F, 0xB1, 0x8140, 0x82A0, 0x3042, 0xD800, 0xFF71, 0xFFFF};
    for (const int32_t charset : {0, 1, 2}) {
        CRenderedFontFile::s_unicodeFiles.clear();  // each input is a new file
        CRenderedFont font(loaders, files);
        font.SetCharset(charset);
        if (font.Open("f", 128, 16, false, false, false)) continue;
        for (const uint16_t code : codes) {
            CFont::CGlyph glyph;
            if (font.GetGlyph(code, glyph) || !glyph.bits) continue;
            const int32_t bytes = glyph.format == CFont::kColor ? 4 : 1;
            volatile uint8_t last = glyph.bits[(glyph.rows - 1) * glyph.pitch + (glyph.width - 1) * bytes];
            (void)last;
        }
    }
    auto file = MakeRenderedFontFile(files);
    for (const uint16_t code : codes) {
        if (file->SeekGlyph(kName, code)) continue;
        uint8_t buffer[64];
        (void)file->Read(buffer, sizeof buffer);
        (void)file->Seek(-8, SEEK_END);
        (void)file->Seek(4, SEEK_CUR);
        (void)file->Read(buffer, sizeof buffer);
    }
    return 0;
}
