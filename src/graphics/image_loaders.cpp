// The image loader registry.
#include "graphics/image_loaders.h"

#include <algorithm>

#include "resources/file.h"
#include "resources/file_factory.h"
#include "resources/loader_search.h"

namespace velmora {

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

bool CImageLoaders::LoadFile(const std::shared_ptr<ISurface>& surface, const std::string& name) {
    if (!m_fileFactory) return true;
    const std::shared_ptr<CFile> file = m_fileFactory->Create();
    if (!file) return true;
    return LoadByName(
        *file, name, m_loaders, [&](IImageLoader& loader) { return loader.Load(surface, file); },
        [&] { return Load(surface, file); });
}

}  // namespace velmora
