// Sound loaders and the registry that finds the loader for a file name.
#include "sound/sound_loader.h"

#include <algorithm>

#include "resources/file.h"
#include "resources/file_factory.h"
#include "resources/loader_search.h"
#include "sound/sound_notes.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace velmora {

namespace {

// Opens a new source on file; out is empty on failure (true).
bool LoadSource(std::shared_ptr<ISound> source, std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) {
    // out holds the new source before Open, so a success leaves it in place; on failure it is
    // emptied, so a true result always comes with an empty out.
    out = std::move(source);
    if (!out->Open(std::move(file))) return false;
    out.reset();
    return true;
}

}  // namespace

// Both spellings are listed because extensions are compared case-sensitively.
void CWaveLoader::GetExtensions(std::vector<std::string>& extensions) { extensions = {"wav", "WAV"}; }

bool CWaveLoader::Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) {
    return LoadSource(std::make_shared<CWave>(), out, std::move(file));
}

void CVorbisLoader::GetExtensions(std::vector<std::string>& extensions) { extensions = {"ogg", "OGG"}; }

bool CVorbisLoader::Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) {
    return LoadSource(MakeVorbis(), out, std::move(file));
}

CSoundLoaders::CSoundLoaders(std::shared_ptr<CFileFactory> fileFactory) : m_fileFactory(std::move(fileFactory)) {}

void CSoundLoaders::GetExtensions(std::vector<std::string>&) {}

bool CSoundLoaders::LoadAny(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) {
    // Every loader gets the same file in registration order; the first that opens it (false) ends
    // the search with its source in out.
    for (const auto& loader : m_loaders) {
        if (!loader->Load(out, file)) return false;
    }
    // Reached when every loader failed, or when none is registered.
    out.reset();
    return true;
}

bool CSoundLoaders::AddLoader(std::shared_ptr<ISoundLoader> loader) {
    if (!loader) return true;
    // The check compares pointers, so the same object is kept once, but two separate loaders of
    // one type are both kept.
    if (std::find(m_loaders.begin(), m_loaders.end(), loader) == m_loaders.end()) m_loaders.push_back(loader);
    return false;
}

bool CSoundLoaders::Load(std::shared_ptr<ISound>& out, const std::string& name) {
    out.reset();
    (void)TakeSoundPartRefusals();  // of the load before
    const std::shared_ptr<CFile> file = m_fileFactory ? m_fileFactory->Create() : nullptr;
    // Without a factory, or when it makes no file, the load fails with out already empty.
    if (!file) return true;
    const bool failed = LoadByName(
        *file, name, m_loaders, [&](ISoundLoader& loader) { return loader.Load(out, file); },
        [&] { return LoadAny(out, file); });
    // out is emptied on failure, whatever the attempts of LoadByName left in it.
    if (failed) out.reset();
    return failed;
}

}  // namespace velmora
