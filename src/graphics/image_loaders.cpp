// The image loader registry.
#include "graphics/image_loaders.h"

#include <algorithm>
#include <new>
#include <vector>

#include "display/surface.h"
#include "platform/termination_signals.h"
#include "resources/file.h"
#include "resources/file_factory.h"
#include "resources/loader_search.h"

namespace velmora {
namespace {

// A surface that takes only the size a loader gives it and refuses the
// pixels, so that the loader stops after the header.
class CSizeProbe : public ISurface {
public:
    bool Create(int width, int height, int, int) override {
        m_width = width;
        m_height = height;
        m_sized = true;
        return true;
    }
    bool IsSized() const { return m_sized; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetFormat() const override { return 0; }
    int GetFlags() const override { return 0; }
    int GetBytesPerPixel() const override { return 0; }
    int GetPitch() const override { return 0; }
    int GetByteSize() const override { return 0; }
    void MarkDirty() override {}
    uint8_t* GetRow(int) override { return nullptr; }
    uint32_t GetPixel(const IntPoint&) override { return 0xFFFFFFFF; }
    void Fill(uint32_t) override {}
    void Clear() override {}
    void ExtendEdges() override {}

private:
    int m_width = 0, m_height = 0;
    bool m_sized = false;
};

thread_local const char* t_refusal = nullptr;  // ImageLoadRefusal's note
constexpr char kMemoryShortage[] = "there is not enough memory to load it";

// A grey surface (format 0) becomes format 1 of the same greys, opaque; true
// when the new pixels cannot be had. Other formats stay as they are.
bool ExpandGrey(ISurface& surface) {
    if (surface.GetFormat() != kFormat8Bit) return false;
    const int width = surface.GetWidth(), height = surface.GetHeight();
    std::vector<uint8_t> greys(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) std::copy_n(surface.GetRow(y), width, greys.data() + size_t(y) * width);
    if (surface.Create(width, height, kFormatOpaque, surface.GetFlags())) return true;
    surface.MarkDirty();
    const uint8_t* grey = greys.data();
    for (int y = 0; y < height; ++y) {
        uint8_t* out = surface.GetRow(y);
        for (int x = 0; x < width; ++x, ++grey, out += 4) {
            out[0] = out[1] = out[2] = *grey;
            out[3] = 255;
        }
    }
    surface.ExtendEdges();
    return false;
}

// Runs a search of the loaders with a fresh note. Memory that the loaders'
// own containers cannot get (a whole file's bytes) ends the load as a
// decoder's would, not the program, on the loader thread too.
template <typename Search>
bool Searching(Search search) {
    ClearImageRefusal();
    try {
        return search();
    } catch (const std::bad_alloc&) {
        NoteImageMemoryShortage();
        return true;
    }
}

}  // namespace

void NoteImageRefusal(const char* why) {
    if (t_refusal == nullptr) t_refusal = why;
}

void NoteImageMemoryShortage() { NoteImageRefusal(kMemoryShortage); }

const char* ImageLoadRefusal() { return t_refusal; }

bool ImageLoadLackedMemory() { return t_refusal == kMemoryShortage; }

void ClearImageRefusal() { t_refusal = nullptr; }

bool IsImageDecodeToStop() {
    if (!platform::IsTerminating()) return false;
    NoteImageRefusal("the game is ending");
    return true;
}

CImageLoaders::CImageLoaders(std::shared_ptr<CFileFactory> fileFactory) : m_fileFactory(std::move(fileFactory)) {}

CImageLoaders::~CImageLoaders() = default;

bool CImageLoaders::AddLoader(const std::shared_ptr<IImageLoader>& loader) {
    if (!loader) return true;
    if (std::find(m_loaders.begin(), m_loaders.end(), loader) == m_loaders.end()) m_loaders.push_back(loader);
    return false;
}

bool CImageLoaders::Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) {
    for (const auto& loader : m_loaders) {
        if (!loader->Load(surface, file)) return false;
    }
    return true;
}

bool CImageLoaders::LoadFile(const std::shared_ptr<ISurface>& surface, const std::string& name, EImageUse use) {
    if (!m_fileFactory) return true;
    const std::shared_ptr<CFile> file = m_fileFactory->Create();
    if (!file) return true;
    // A picture that a loader refused, or had no memory for, is tried by no
    // other loader nor under another name: the search ends with the note.
    return Searching([&] {
        return LoadByName(
                   *file, name, m_loaders,
                   [&](IImageLoader& loader) { return ImageLoadRefusal() != nullptr || loader.Load(surface, file); },
                   [&] { return ImageLoadRefusal() != nullptr || Load(surface, file); }) ||
               (use == EImageUse::kPicture && ExpandGrey(*surface));
    });
}

bool CImageLoaders::ReadSize(const std::string& name, int& width, int& height) {
    if (!m_fileFactory) return true;
    const std::shared_ptr<CFile> file = m_fileFactory->Create();
    if (!file) return true;
    const auto probe = std::make_shared<CSizeProbe>();
    // A loader that reached its picture's size has read its header: the search ends there.
    const auto sized = [&](IImageLoader& loader) { return loader.Load(probe, file) && !probe->IsSized(); };
    const bool failed = Searching([&] {
        return LoadByName(*file, name, m_loaders, sized, [&] {
            for (const auto& loader : m_loaders)
                if (!sized(*loader)) return false;
            return true;
        });
    });
    width = probe->GetWidth();
    height = probe->GetHeight();
    return failed;
}

}  // namespace velmora
