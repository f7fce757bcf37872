// PNG through libpng: decoding into surfaces, encoding surfaces with "tEXt"
// chunks into a growing memory buffer, and reading the text chunks alone.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/image_loader.h"

namespace velmora {

class CPng : public IImageLoader {
public:
    // Where a save writes. The caller may give a first block; the save
    // replaces it with one twice as large whenever it runs out of room.
    // Without data nothing is stored and only size counts the bytes.
    struct SBuffer {
        std::unique_ptr<uint8_t[]> data;
        uint32_t capacity = 0;  // bytes at data
        uint32_t size = 0;      // bytes written
        bool lackedMemory = false;  // the last Save failed because data could not grow
    };
    using TextMap = std::map<std::string, std::string>;  // keyword -> text

    explicit CPng(bool decodeFromMemory = false) : m_decodeFromMemory(decodeFromMemory) {}
    ~CPng() override;

    void GetExtensions(std::vector<std::string>& extensions) override;  // "png", "PNG"
    // Grey gives format 0, RGB and a palette format 1; any of them with a
    // transparency chunk, grey+alpha and RGBA give format 2, the chunk's
    // colour (or a palette's alphas) becoming the alpha. 16-bit samples are
    // cut to 8. An empty surface only checks that the header
    // reads. True on failure, a damaged file included.
    [[nodiscard]] bool Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) override;
    // Collects the "tEXt" chunks of a PNG read from the file's current
    // position; a later keyword replaces an earlier one. True when the file
    // is no PNG or ends before "IEND" (the entries read so far are kept).
    [[nodiscard]] virtual bool ReadTextChunks(CFile& file, TextMap& texts);
    // Encodes format 1 as RGB, format 2 as RGBA and format 0 as grey, with no
    // filtering, compression level 0-9, and one uncompressed "tEXt" chunk per
    // entry in key order. True on failure.
    [[nodiscard]] virtual bool SaveWithText(ISurface& surface, SBuffer& output, int level, const TextMap& texts);
    [[nodiscard]] virtual bool Save(ISurface& surface, SBuffer& output, int level);  // no text

private:
    bool m_decodeFromMemory;  // read the whole file first, then decode from the buffer
};

}  // namespace velmora
