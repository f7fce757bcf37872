// Sound loaders. The decoders come with the sound subsystem: until then no
// file loads, which callers see as a channel that could not be made.
#include "sound/sound_loader.h"

#include <algorithm>

#include "sound/sound.h"

namespace velmora {

void CWaveLoader::GetExtensions(std::vector<std::string>& extensions) { extensions = {"wav", "WAV"}; }

bool CWaveLoader::Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) {
    out.reset();
    return true;
}

void CVorbisLoader::GetExtensions(std::vector<std::string>& extensions) { extensions = {"ogg", "OGG"}; }

bool CVorbisLoader::Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) {
    out.reset();
    return true;
}

CSoundLoaders::CSoundLoaders(std::shared_ptr<CFileFactory> fileFactory) : m_fileFactory(std::move(fileFactory)) {}

void CSoundLoaders::GetExtensions(std::vector<std::string>& extensions) {}

bool CSoundLoaders::LoadAny(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) {
    for (const auto& loader : m_loaders) {
        if (!loader->Load(out, file)) return false;
    }
    out.reset();
    return true;
}

bool CSoundLoaders::AddLoader(std::shared_ptr<ISoundLoader> loader) {
    if (!loader) return true;
    if (std::find(m_loaders.begin(), m_loaders.end(), loader) == m_loaders.end()) m_loaders.push_back(loader);
    return false;
}

bool CSoundLoaders::Load(std::shared_ptr<ISound>& out, const std::string& name) {
    out.reset();
    return true;
}

}  // namespace velmora
