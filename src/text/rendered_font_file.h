// An ".rft" file of pre-rendered glyphs, read one glyph at a time: SeekGlyph
// finds a character's entry in the file's index, and the object then reads
// as that glyph's image file alone, windowed like a pack entry, so that the
// image loaders decode it like any other image.
//
// Layout (little-endian): a 4-byte magic "rft0".."rft3", then one 8-byte
// entry (u32 file offset, u32 byte size) per code of the version's code
// ranges, then the glyph images anywhere after. In "rft3" code 0's entry is
// an INI header whose [FONT] CHARSET "UTF-8" selects UTF-16 codes.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "resources/file.h"

namespace velmora {

class CFileFactory;
class CIni;

class CRenderedFontFile : public CFile {
public:
    explicit CRenderedFontFile(std::shared_ptr<CFileFactory> files) : m_files(std::move(files)) {}
    ~CRenderedFontFile() override;

    // With copyState the copy shares the ".rft" file and reads the same glyph.
    std::unique_ptr<CFile> Clone(bool copyState) const override;
    [[nodiscard]] bool Open(const std::string&) override { return true; }  // positioned by SeekGlyph instead
    uint64_t Read(void* buffer, uint64_t count) override;  // clipped to the glyph's end
    // Origin 0 and 2 count from the glyph's start and end; a relative move
    // that would leave the glyph moves nothing and fails. 0, or -1 on failure.
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;     // within the glyph; -1 outside it or before a SeekGlyph
    int32_t GetSize() override;  // the glyph's bytes
    int32_t Close() override { return 0; }  // the ".rft" file goes with the object

    // Opens name (else name + ".rft") anew and positions this object on the
    // image of code, a code of the file's layout. True when the file does not
    // open, has another magic, has no entry for the code, or the entry does
    // not lie within the file.
    [[nodiscard]] bool SeekGlyph(const std::string& name, uint16_t code);
    int32_t GetVersion() const { return m_version; }  // 0 "rft0", 1 "rft1" and "rft2", 3 "rft3"
    bool IsColor32() const { return m_color32 != 0; }  // "rft2"
    bool IsUnicode() const { return m_unicode; }       // an "rft3" of UTF-16 codes
    // Parses the current glyph's bytes as INI text: the "rft3" header after
    // SeekGlyph(name, 0).
    void ReadHeader(CIni& ini);

    // Per name given to SeekGlyph: whether that "rft3" file has UTF-16 codes.
    // Filled when a name is first seen; never cleared while the process runs.
    static std::map<std::string, bool> s_unicodeFiles;

private:
    CRenderedFontFile(const CRenderedFontFile&) = default;  // Clone's, sharing the ".rft" file
    // Reads the entry at index offset into the glyph window. True on failure.
    [[nodiscard]] bool ReadEntry(int64_t offset);

    std::shared_ptr<CFileFactory> m_files;
    std::shared_ptr<CFile> m_inner;  // the ".rft" file, made anew by each SeekGlyph
    int32_t m_glyphOffset = 0;       // of the current glyph's image in the file
    int32_t m_glyphSize = 0;
    int32_t m_version = 0;
    uint8_t m_color32 = 0;
    bool m_unicode = false;
};

std::shared_ptr<CRenderedFontFile> MakeRenderedFontFile(std::shared_ptr<CFileFactory> files);

}  // namespace velmora
