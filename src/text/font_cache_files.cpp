// The glyph cache as files: its atlas pages as numbered PNG images and its
// entries in "index.dat", so that a game can ship glyphs rendered in advance.
//
// "index.dat" (little-endian): u32 entry count; per entry the face (u32
// length and its bytes), the seven other key values (u32 each), the u32 page
// number and the cell's left, top, right and bottom (f32, right and bottom
// inclusive); then the serializer's index of one empty scope (1, 0, 0) and
// its u32 offset.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "display/graphics_renderer.h"
#include "graphics/image_loaders.h"
#include "graphics/png.h"
#include "graphics/surface.h"
#include "resources/file.h"
#include "resources/pack_file.h"
#include "resources/replacing_file.h"
#include "resources/serializer.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"

namespace velmora {

namespace {

constexpr uint32_t kPngBufferStart = 102400;  // bytes; the buffer doubles as needed
constexpr int kDefaultCompression = -1;
const char kIndexName[] = "index.dat";
constexpr uint32_t kEntryTail = 4 * (7 + 1 + 4);  // bytes of the values, page and rectangle after the face

// The key's values after the face, in file order; TKey may be const.
template <typename TKey>
auto Values(TKey& key) {
    return std::array{&key.size, &key.shadow, &key.outline, &key.color, &key.shadowcolor, &key.outlinecolor,
                      &key.styleCode};
}

// Opens a file beside path and writes bytes to it. True on failure.
bool WriteBeside(CReplacingFile& file, const std::string& path, int32_t charset, const void* bytes, size_t size) {
    // The prefix is the engine's own, not a script's: only the file's name is checked.
    const size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "" : path.substr(0, cut);
    // Flushed, so that a failing write shows before any file is put in place.
    return file.Open(folder, path.substr(cut + 1), charset, WrittenBytes::kComposed) || file.Write(bytes, size) ||
           std::fflush(file.GetStream()) != 0;
}

// Drops unfinished files the last first, so that the one that made their
// folder finds it empty and takes it away.
void DropAll(std::vector<std::unique_ptr<CReplacingFile>>& files) {
    while (!files.empty()) files.pop_back();
}

bool LiesOn(const FloatRect& rect, const ISurface& page) {
    const float left = rect.GetLeft(), top = rect.GetTop(), width = rect.GetWidth(), height = rect.GetHeight();
    return std::isfinite(left) && std::isfinite(top) && std::isfinite(width) && std::isfinite(height) &&
           left >= 0 && top >= 0 && width >= 0 && height >= 0 && left + width <= page.GetWidth() &&
           top + height <= page.GetHeight();
}

void ReadEntries(const std::shared_ptr<CMemory>& data, const std::vector<std::shared_ptr<ISurface>>& pages) {
    const uint32_t end = data->GetLength();
    CSerializer reader;
    reader.Begin(data, false);
    CBinaryStream& stream = *reader.GetStream();
    uint32_t count = 0;
    reader.ReadUInt32(count);
    for (count = std::min(count, CFontRenderer::kMaxIndexEntries); count > 0; --count) {
        // Reading stops where the data ends, whatever the count says, and a
        // face is no longer than the bytes there. (The serializer's trailer
        // is shorter than any entry.)
        const uint32_t start = stream.GetPosition();
        uint32_t faceLength = UINT32_MAX;
        reader.ReadUInt32(faceLength);
        if (end - start < 4 + kEntryTail || faceLength > end - start - 4 - kEntryTail) break;
        stream.SetPosition(start);
        CGlyphCache::Key key;
        reader.ReadString(key.face);
        for (uint32_t* value : Values(key)) reader.ReadUInt32(*value);
        uint32_t page = 0;
        float left = 0, top = 0, right = 0, bottom = 0;
        reader.ReadUInt32(page);
        reader.ReadFloat(left);
        reader.ReadFloat(top);
        reader.ReadFloat(right);
        reader.ReadFloat(bottom);
        // A cell without its page would stay blank for the rest of the run:
        // skipped, it is rendered when needed (or kept, when cached already).
        const FloatRect rect(left, top, right - left + 1, bottom - top + 1);
        if (page >= pages.size() || !LiesOn(rect, *pages[page])) continue;
        CGlyphCache::Get(key) = CFontRenderer::CClippedSurface(pages[page], rect);
    }
}

}  // namespace

void CFontRenderer::SaveFontCache(const std::string& prefix, int32_t charset) {
    CGlyphCache::Map& cells = CGlyphCache::GetMap();
    // Pages are numbered as the entries first meet them.
    std::unordered_map<const ISurface*, uint32_t> numbers;
    std::vector<ISurface*> pages;
    uint32_t count = 0;
    for (const auto& entry : cells) {
        ISurface* page = entry.second.surface.get();
        if (!page) continue;  // nothing to show, nothing to save
        ++count;
        if (numbers.emplace(page, static_cast<uint32_t>(pages.size())).second) pages.push_back(page);
    }

    // Each file is written beside its target; they are put in place only
    // once all were written, and dropped unfinished otherwise.
    std::vector<std::unique_ptr<CReplacingFile>> files;
    CPng png;
    for (size_t n = 0; n < pages.size(); ++n) {
        CPng::SBuffer buffer;
        buffer.data = std::make_unique<uint8_t[]>(kPngBufferStart);
        buffer.capacity = kPngBufferStart;
        files.push_back(std::make_unique<CReplacingFile>());
        if (png.Save(*pages[n], buffer, kDefaultCompression) ||
            WriteBeside(*files.back(), prefix + std::to_string(n) + ".png", charset, buffer.data.get(), buffer.size))
            return DropAll(files);
    }

    CSerializer index;
    index.WriteUInt32(count);
    for (auto& [key, cell] : cells) {
        if (!cell.surface) continue;
        index.WriteString(key.face);
        for (const uint32_t* value : Values(key)) index.WriteUInt32(*value);
        index.WriteUInt32(numbers[cell.surface.get()]);
        index.WriteFloat(cell.rect.GetLeft());
        index.WriteFloat(cell.rect.GetTop());
        index.WriteFloat(cell.rect.GetRight());
        index.WriteFloat(cell.rect.GetBottom());
    }
    index.Finish();
    const std::shared_ptr<CMemory> data = index.GetStream()->Flatten();
    files.push_back(std::make_unique<CReplacingFile>());
    if (!data || WriteBeside(*files.back(), prefix + kIndexName, charset, data->GetData(), data->GetLength()))
        return DropAll(files);
    for (const auto& file : files) {
        if (file->Commit()) return;
    }
}

void CFontRenderer::LoadFontCache(const std::string& prefix, const std::shared_ptr<CFile>& file,
                                  const std::shared_ptr<IGraphicsRenderer>& renderer,
                                  const std::shared_ptr<CImageLoaders>& loaders) {
    if (!file || !renderer || !loaders) return;
    const CFileSearch search;  // the pages and the index lie in one folder
    std::vector<std::shared_ptr<ISurface>> pages;
    for (;;) {
        if (file->Open(prefix + std::to_string(pages.size()) + ".png")) break;
        std::shared_ptr<ISurface> page = renderer->CreateSurface();
        // Cells are shown as 32-bit pixels with alpha; a page of another
        // format would be read past its end.
        if (!page || loaders->Load(page, file) || page->GetFormat() != kFormatAlpha) break;
        pages.push_back(std::move(page));
    }
    if (file->Open(prefix + kIndexName)) return;
    const int32_t size = file->GetSize();
    if (size <= 0 || file->Seek(0, SEEK_SET) != 0) return;
    auto data = std::make_shared<CMemory>(static_cast<uint32_t>(size));
    data->SetLength(static_cast<uint32_t>(file->Read(data->GetData(), data->GetLength())));
    file->Close();
    ReadEntries(data, pages);
}

}  // namespace velmora
