// Sound loaders: one per file format, and the registry that picks one.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFile;
class CFileFactory;
class ISound;

class ISoundLoader {
public:
    virtual ~ISoundLoader() = default;
    // Clears extensions, then lists those this loader reads.
    virtual void GetExtensions(std::vector<std::string>& extensions) = 0;
    // A new source opened on file; true on failure, with out empty.
    [[nodiscard]] virtual bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) = 0;
};

// RIFF WAVE files, as CWave sources.
class CWaveLoader : public ISoundLoader {
public:
    void GetExtensions(std::vector<std::string>& extensions) override;  // "wav", "WAV"
    [[nodiscard]] bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override;
};

// Ogg Vorbis files, as CVorbis sources.
class CVorbisLoader : public ISoundLoader {
public:
    void GetExtensions(std::vector<std::string>& extensions) override;  // "ogg", "OGG"
    [[nodiscard]] bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override;
};

// The engine's loaders, tried in the order they were added.
class CSoundLoaders : public ISoundLoader {
public:
    explicit CSoundLoaders(std::shared_ptr<CFileFactory> fileFactory);
    void GetExtensions(std::vector<std::string>& extensions) override;  // leaves the list as it is
    // The first registered loader that reads file; true when none does.
    [[nodiscard]] virtual bool LoadAny(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file);
    // True for an empty loader; a loader already added is not added again.
    [[nodiscard]] virtual bool AddLoader(std::shared_ptr<ISoundLoader> loader);
    // Opens the file of that name and loads it: first with the loader of its
    // extension (compared case-sensitively), then with any loader, then as
    // the name with each loader's extensions appended ("ogg", "OGG", "wav",
    // "WAV" in the engine's order). True on failure, out empty. The parts
    // the sound leaves out are noted afresh (TakeSoundPartRefusals).
    [[nodiscard]] virtual bool Load(std::shared_ptr<ISound>& out, const std::string& name);
    [[nodiscard]] bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override {
        return LoadAny(out, std::move(file));
    }

private:
    std::shared_ptr<CFileFactory> m_fileFactory;
    std::vector<std::shared_ptr<ISoundLoader>> m_loaders;
};

}  // namespace velmora
