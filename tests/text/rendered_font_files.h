// What the pre-rendered font tests share: the fixture faces (made by
// fixtures/text/make_rft_fixtures.py), image loaders for PNG and JPEG, and
// the image of one glyph read straight out of an ".rft" file's index.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "graphics/image_loaders.h"
#include "graphics/jpg.h"
#include "graphics/png.h"
#include "graphics/surface.h"
#include "resources/file.h"

namespace velmora::test {

// A fixture face: its file is this name + "_" + size + ".rft".
inline std::string RftFace(const std::string& name) { return std::string(VELMORA_FIXTURES) + "/text/rft/" + name; }
inline std::string MalformedRftFace(const std::string& name) {
    return std::string(VELMORA_FIXTURES) + "/text/malformed/" + name;
}

inline std::shared_ptr<CImageLoaders> MakePngJpegLoaders() {
    auto loaders = std::make_shared<CImageLoaders>(nullptr);
    (void)loaders->AddLoader(std::make_shared<CPng>());
    (void)loaders->AddLoader(std::make_shared<CJpg>());
    return loaders;
}

// A file over bytes in memory.
class CMemoryFile : public CFile {
public:
    explicit CMemoryFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    uint64_t Read(void* buffer, uint64_t count) override {
        const uint64_t left = m_bytes.size() - m_position;
        if (count > left) count = left;
        m_bytes.copy(static_cast<char*>(buffer), count, m_position);
        m_position += count;
        return count;
    }
    int32_t Seek(int32_t offset, int32_t origin) override {
        const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(m_position) : int64_t(m_bytes.size());
        if (base + offset < 0 || base + offset > int64_t(m_bytes.size())) return -1;
        m_position = static_cast<size_t>(base + offset);
        return 0;
    }
    int32_t Tell() override { return static_cast<int32_t>(m_position); }
    int32_t GetSize() override { return static_cast<int32_t>(m_bytes.size()); }

private:
    std::string m_bytes;
    size_t m_position = 0;
};

// The image whose index entry lies at entryOffset of the file at path,
// decoded on its own; null when it does not decode.
inline std::shared_ptr<ISurface> DecodeEntry(const std::string& path, uint32_t entryOffset) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < entryOffset + 8) return nullptr;
    auto word = [&bytes](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const uint32_t offset = word(entryOffset), size = word(entryOffset + 4);
    if (offset > bytes.size() || size > bytes.size() - offset) return nullptr;
    auto image = MakeSurface();
    auto file = std::make_shared<CMemoryFile>(bytes.substr(offset, size));
    return MakePngJpegLoaders()->Load(image, file) ? nullptr : image;
}

}  // namespace velmora::test
