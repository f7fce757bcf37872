// CSoundLoaders: which loader a name reaches, in which order names are tried,
// and registering loaders.
#include <gtest/gtest.h>

#include <filesystem>

#include "resources/pack_file.h"
#include "sound/sound_loader.h"
#include "sound/vorbis.h"
#include "sound/wave.h"
#include "sound_files.h"
#include "temp_folder.h"

namespace velmora {
namespace {

// A real loader that writes its name to a shared log on every Load.
class CLoggingLoader : public ISoundLoader {
public:
    // The log is only borrowed, so the vector must stay alive for every later Load. Extensions and
    // results come from the inner loader unchanged, so the wrapper changes nothing but the log.
    CLoggingLoader(std::shared_ptr<ISoundLoader> inner, std::string name, std::vector<std::string>* log)
        : m_inner(std::move(inner)), m_name(std::move(name)), m_log(log) {}
    void GetExtensions(std::vector<std::string>& extensions) override { m_inner->GetExtensions(extensions); }
    // The name is logged before delegating, so a loader that fails still appears. The log
    // therefore counts attempts: a claimed loader that fails and is then tried again with the rest
    // gives {"vorbis", "vorbis", "wave"}.
    bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override {
        m_log->push_back(m_name);
        return m_inner->Load(out, std::move(file));
    }

private:
    std::shared_ptr<ISoundLoader> m_inner;
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Each test gets its own folder, and the file factory is shared with the loader set, so every file
// the set opens lands in m_factory->opens.
class SoundLoadersTest : public testing::Test {
protected:
    // AddLoader answers false when it takes a loader. Registration order decides whose extensions
    // are tried first: ".ogg" and ".OGG" before ".wav". m_wave is 10 stereo frames at the default
    // 44100 Hz, and m_ogg is mono at 22050 Hz, so a sound's rate shows which file it came from.
    SoundLoadersTest() : m_factory(std::make_shared<CRecordingFileFactory>()), m_loaders(m_factory) {
        // The engine's order: Vorbis first, then WAVE.
        EXPECT_FALSE(m_loaders.AddLoader(std::make_shared<CLoggingLoader>(std::make_shared<CVorbisLoader>(),
                                                                          "vorbis", &m_calls)));
        EXPECT_FALSE(m_loaders.AddLoader(std::make_shared<CLoggingLoader>(std::make_shared<CWaveLoader>(),
                                                                          "wave", &m_calls)));
        SWaveSpec spec;
        spec.data = ToBytes(Ramp(10, 2, 0));
        m_wave = MakeWave(spec);
        m_ogg = EncodeVorbis(22050, 1, Ramp(500, 1, 0));
    }
    // The names opened, relative to the folder.
    std::vector<std::string> Opens() const {
        std::vector<std::string> names;
        // Each recorded name starts with the folder path; cutting that plus the '/' turns
        // "<folder>/se/door.ogg" into "se/door.ogg".
        for (const std::string& name : m_factory->opens) names.push_back(name.substr(m_folder.Path().size() + 1));
        return names;
    }
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }

    TempFolder m_folder;
    // m_factory is declared before m_loaders, so it already exists when m_loaders is built from it
    // in the initializer list.
    std::shared_ptr<CRecordingFileFactory> m_factory;
    CSoundLoaders m_loaders;
    std::vector<std::string> m_calls;
    std::string m_wave, m_ogg;
};

// The bare name is opened first, then each loader's extensions in registration order. Opens that
// find no file never reach a loader, so only "wave" is logged.
TEST_F(SoundLoadersTest, NameWithoutExtensionTriesTheLoadersExtensionsInOrder) {
    m_folder.Write("se/door.wav", m_wave);
    std::shared_ptr<ISound> sound;
    ASSERT_FALSE(m_loaders.Load(sound, Path("se/door")));
    EXPECT_NE(dynamic_cast<CWave*>(sound.get()), nullptr);
    EXPECT_EQ(Opens(), (std::vector<std::string>{"se/door", "se/door.ogg", "se/door.OGG", "se/door.wav"}));
    EXPECT_EQ(m_calls, (std::vector<std::string>{"wave"}));
}

// An extension selects its loader only on an exact match. An unclaimed extension offers the file
// to each loader in order until one succeeds. A claimed loader that fails is followed by every
// loader, itself included.
TEST_F(SoundLoadersTest, ExtensionsMatchCaseSensitively) {
    const struct {
        const char* name;
        bool ogg;                      // the file's content
        std::vector<std::string> calls;
    } kCases[] = {
        {"x.ogg", true, {"vorbis"}},
        {"x.OGG", true, {"vorbis"}},          // the Vorbis loader's second extension
        {"x.Ogg", true, {"vorbis"}},          // no loader claims it: offered to each in turn
        {"x.Ogg", false, {"vorbis", "wave"}},
        {"x.oga", true, {"vorbis"}},
        {"x.WAV", false, {"wave"}},
        {"x.ogg", false, {"vorbis", "vorbis", "wave"}},  // the claimed loader fails; then every loader
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.ogg ? " (ogg)" : " (wave)"));
        TempFolder folder;
        // Each case uses a fresh folder and loader set, so no logged calls or written files carry
        // over from an earlier case.
        CSoundLoaders loaders(std::make_shared<CRecordingFileFactory>());
        std::vector<std::string> calls;
        (void)loaders.AddLoader(std::make_shared<CLoggingLoader>(std::make_shared<CVorbisLoader>(), "vorbis", &calls));
        (void)loaders.AddLoader(std::make_shared<CLoggingLoader>(std::make_shared<CWaveLoader>(), "wave", &calls));
        const std::string path = folder.Write(c.name, c.ogg ? m_ogg : m_wave);
        std::shared_ptr<ISound> sound;
        ASSERT_FALSE(loaders.Load(sound, path));
        ASSERT_TRUE(sound);
        // The rate tells which decoder made the sound: 22050 for the Ogg content, 44100 for the
        // WAVE default.
        EXPECT_EQ(sound->GetSampleRate(), c.ogg ? 22050u : 44100u);
        EXPECT_EQ(calls, c.calls);
    }
}

// The named file exists but no loader accepts it, so each extension is appended to the full name,
// not swapped in. The search goes on until "bgm01.ogg.wav" loads.
TEST_F(SoundLoadersTest, UnreadableFileIsRetriedWithEachExtensionAppended) {
    m_folder.Write("bgm01.ogg", "not a sound");
    m_folder.Write("bgm01.ogg.wav", m_wave);
    std::shared_ptr<ISound> sound;
    ASSERT_FALSE(m_loaders.Load(sound, Path("bgm01.ogg")));
    EXPECT_NE(dynamic_cast<CWave*>(sound.get()), nullptr);
    EXPECT_EQ(Opens(), (std::vector<std::string>{"bgm01.ogg", "bgm01.ogg.ogg", "bgm01.ogg.OGG", "bgm01.ogg.wav"}));
}

// On failure Load answers true and empties out, even when out already held a sound. The cases are
// a missing file, a file holding only "RIFF", and an empty name. A set built with a null factory
// reports failure too.
TEST_F(SoundLoadersTest, NothingLoadsAndNothingIsKept) {
    m_folder.Write("broken.wav", "RIFF");
    for (const char* name : {"missing", "broken.wav", ""}) {
        SCOPED_TRACE(name);
        std::shared_ptr<ISound> sound = std::make_shared<CWave>();
        EXPECT_TRUE(m_loaders.Load(sound, Path(name)));
        EXPECT_FALSE(sound);
    }
    CSoundLoaders noFactory(nullptr);
    std::shared_ptr<ISound> sound;
    EXPECT_TRUE(noFactory.Load(sound, Path("broken.wav")));
}

// LoadAny skips names and opens, offering the already open file to each loader in order: Vorbis
// refuses m_wave and WAVE takes it. When every loader refuses, it answers true and leaves sound
// empty.
TEST_F(SoundLoadersTest, LoadAnyOffersTheOpenFileToEachLoader) {
    auto file = std::make_shared<CMemoryFile>(m_wave);
    std::shared_ptr<ISound> sound;
    ASSERT_FALSE(m_loaders.LoadAny(sound, file));
    EXPECT_EQ(m_calls, (std::vector<std::string>{"vorbis", "wave"}));
    EXPECT_TRUE(m_loaders.LoadAny(sound, std::make_shared<CMemoryFile>("junk")));
    EXPECT_FALSE(sound);
}

// AddLoader refuses null by answering true. Adding the same pointer again answers false, yet the
// loader is held once, as the single "wave" entry shows. GetExtensions keeps what the vector
// already holds and, with this set, appends nothing.
TEST(SoundLoadersRegistryTest, SameLoaderIsAddedOnce) {
    std::vector<std::string> calls;
    CSoundLoaders loaders(nullptr);
    auto loader = std::make_shared<CLoggingLoader>(std::make_shared<CWaveLoader>(), "wave", &calls);
    EXPECT_TRUE(loaders.AddLoader(nullptr));
    EXPECT_FALSE(loaders.AddLoader(loader));
    EXPECT_FALSE(loaders.AddLoader(loader));
    std::shared_ptr<ISound> sound;
    EXPECT_TRUE(loaders.LoadAny(sound, std::make_shared<CMemoryFile>("junk")));
    EXPECT_EQ(calls, (std::vector<std::string>{"wave"}));
    std::vector<std::string> extensions{"kept"};
    loaders.GetExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::string>{"kept"}));
}

// The pack factory resolves names against the current folder, so the test moves into the temp
// folder. The pack cache is cleared on entry and exit, so no listing of another folder is used or
// left behind. Loading "bgm/title_a" also finds "title_b" as its loop part: 700 and 900 stereo
// 16-bit frames give 2800 and 3600 bytes.
TEST(SoundLoadersPackTest, GameFilesInFoldersFindTheirLoopPart) {
    // The engine's file factory: names with '/' in the game folder, which the
    // pack files report with backslashes.
    TempFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    ClearPackCache();
    folder.Write("bgm/title_a.ogg", EncodeVorbis(22050, 2, Ramp(700, 2, 0)));
    folder.Write("bgm/title_b.ogg", EncodeVorbis(22050, 2, Ramp(900, 2, 50)));
    CSoundLoaders loaders(std::make_shared<CVelmoraPackFileFactory>());
    (void)loaders.AddLoader(std::make_shared<CVorbisLoader>());
    (void)loaders.AddLoader(std::make_shared<CWaveLoader>());
    std::shared_ptr<ISound> sound;
    // The result is kept so the cache and working folder are restored before the ASSERT, which
    // would otherwise leave the test early with the process still inside the temp folder.
    const bool failed = loaders.Load(sound, "bgm/title_a");
    ClearPackCache();
    std::filesystem::current_path(previous);
    ASSERT_FALSE(failed);
    EXPECT_EQ(sound->GetDataSize(), 700u * 4);
    EXPECT_EQ(sound->GetLoopDataSize(), 900u * 4);
}

}  // namespace
}  // namespace velmora
