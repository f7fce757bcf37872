// Reads arbitrary bytes as the "index.dat" of a glyph-cache set whose one
// page is a 64 x 64 image, then reads the last pixel of every loaded cell.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../../stage/memory_renderer.h"
#include "../bytes_file.h"
#include "graphics/png.h"
#include "small_images.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"

namespace {

// Page 0 and the index, by name.
class CCacheFile : public velmora::CFile {
public:
    CCacheFile(const uint8_t* data, size_t size, const velmora::CPng::SBuffer& page)
        : m_index(data, size), m_page(page.data.get(), page.size) {}
    bool Open(const std::string& name) override {
        // Only these two names open; any other name leaves m_open null and Open returns true,
        // which the targets treat as failure. A known name is also seeked back to 0, so opening it
        // again reads it from its first byte.
        m_open = name == "c/0.png" ? &m_page : name == "c/index.dat" ? &m_index : nullptr;
        return m_open == nullptr || m_open->Seek(0, SEEK_SET) != 0;
    }
    // With no file open, Read gives 0 bytes and Seek, Tell and GetSize give -1.
    uint64_t Read(void* buffer, uint64_t count) override { return m_open ? m_open->Read(buffer, count) : 0; }
    int32_t Seek(int32_t offset, int32_t origin) override { return m_open ? m_open->Seek(offset, origin) : -1; }
    int32_t Tell() override { return m_open ? m_open->Tell() : -1; }
    int32_t GetSize() override { return m_open ? m_open->GetSize() : -1; }

private:
    velmora::CBytesFile m_index, m_page;
    velmora::CBytesFile* m_open = nullptr;
};

// The page is built and encoded once and kept static, so every input reuses the same PNG bytes.
const velmora::CPng::SBuffer& PagePng() {
    static velmora::CPng::SBuffer png = [] {
        velmora::CPng::SBuffer buffer;
        velmora::CSurface page;
        // Create reports failure with true, so the page is cleared only once it exists.
        if (!page.Create(64, 64, velmora::kFormatAlpha, 0)) page.Clear();
        buffer.data = std::make_unique<uint8_t[]>(4096);
        buffer.capacity = 4096;
        (void)velmora::CPng().Save(page, buffer, -1);
        return buffer;
    }();
    return png;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size > (1u << 24)) return 0;
    // Both are static and shared across inputs; the renderer has a zero size.
    static const auto renderer = std::make_shared<CMemoryRenderer>(0, 0);
    static const std::shared_ptr<CImageLoaders> loaders = MakeSmallImageLoaders();
    // The cache map is global, so it is emptied first so that only cells loaded from this input
    // are checked.
    CGlyphCache::GetMap().clear();
    CFontRenderer::LoadFontCache("c/", std::make_shared<CCacheFile>(data, size, PagePng()), renderer, loaders);
    for (const auto& [key, cell] : CGlyphCache::GetMap()) {
        // Every loaded cell lies on its page.
        const int right = int(cell.rect.GetLeft() + cell.rect.GetWidth()) - 1;
        const int bottom = int(cell.rect.GetTop() + cell.rect.GetHeight()) - 1;
        // An empty cell at 0 gives -1 and is skipped. The byte at right * 4 + 3 of the last row is
        // read through a volatile, so the read stays in place and a cell that lies past its
        // surface shows up under the sanitizers.
        if (right >= 0 && bottom >= 0) {
            volatile uint8_t last = cell.surface->GetRow(bottom)[right * 4 + 3];
            (void)last;
        }
    }
    // Emptying the map again keeps this input's cells out of the next run.
    CGlyphCache::GetMap().clear();
    return 0;
}
