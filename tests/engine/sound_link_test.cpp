// The engine's sound steps: the frame's refill of every channel, the
// volumes from variables, the avoid screen's mute, new managers at boot.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/direct_sound.h"
#include "platform/sdl/sound_mixer.h"
#include "engine/engine_fixture.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"
#include "sound/sound_files.h"

namespace velmora::test {
namespace {

class SoundLinkTest : public EngineTest {
protected:
    void SetUp() override {
        SWaveSpec spec;
        spec.data = ToBytes(Ramp(1000, 2, 100));  // 23 ms
        Write("short.wav", MakeWave(spec));
    }
    void TearDown() override { platform::HoldSoundOutput(false); }
    // The device's output, pulled by the test: 10 ms.
    static void Pull() {
        std::vector<int16_t> out(441 * 2);
        platform::GetSoundMixer()->Mix(out.data(), 441);
    }
};

TEST_F(SoundLinkTest, RefillSurvivesAnEndCallbackThatRemovesAndPurgesChannels) {
    ASSERT_TRUE(Boot("@\n"));
    CSoundManager& effects = Engine().GetSoundEffectManager();
    const uint32_t once = effects.Load("short.wav", 100);
    ASSERT_NE(once, kNoChannel);
    platform::HoldSoundOutput(true);
    ASSERT_FALSE(effects.Play(once, 0, false));
    const uint32_t stopped = effects.Load("short.wav", 100);  // never played: the next load purges it
    ASSERT_NE(stopped, kNoChannel);
    int ends = 0;
    effects.SetFinishCallback(once, [&] {
        ++ends;
        // What a script reached from here may do: drop this channel and load another sound.
        Engine().GetSoundEffectManager().Stop(once, 0);
        EXPECT_NE(Engine().GetMusicManager().Load("short.wav", 100), kNoChannel);
    });
    for (int frame = 0; frame < 100 && ends == 0; ++frame) {
        Engine().RefillSound();
        Pull();
    }
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(effects.HasChannel(once));
    EXPECT_FALSE(effects.HasChannel(stopped));
}

TEST_F(SoundLinkTest, AvoidScreenMutesBothManagersAndBootMakesNewOnes) {
    Write("avoid.png", "");  // the picture need not load for the mute
    ASSERT_TRUE(Boot("@\n"));
    Engine().SetAvoidSettings("avoid.png", 0);
    CSoundManager* music = &Engine().GetMusicManager();
    const uint32_t id = music->Load("short.wav", 0);
    ASSERT_FALSE(music->Play(id, 0, true));
    const std::shared_ptr<ISoundPlayer> player = music->GetPlayer(id);
    Engine().SetAvoid(true);
    EXPECT_TRUE(Engine().GetMusicManager().IsMuted());
    EXPECT_TRUE(Engine().GetSoundEffectManager().IsMuted());
    EXPECT_EQ(player->GetVolume(), 0);
    Engine().SetAvoid(false);
    EXPECT_EQ(player->GetVolume(), 1000);
    ASSERT_FALSE(Engine().Boot(true));
    EXPECT_NE(&Engine().GetMusicManager(), music);
    EXPECT_EQ(Engine().GetMusicManager().Load("short.wav", 0), 1u);  // ids start again
}

TEST_F(SoundLinkTest, EffectGainVariablesFollowPlayingNamedChannels) {
    ASSERT_TRUE(Boot("[seplay id=\"a\" file=\"short.wav\" loop=\"1\"]\n@\n"));
    Run();
    CSoundManager& effects = Engine().GetSoundEffectManager();
    ASSERT_TRUE(effects.HasChannel(1));
    EXPECT_EQ(effects.GetKeyedVolume(1, kEffectGainKey), 1000);
    Variables().SetInt("s.segain.a", 250);
    Engine().ApplyVolumes();
    EXPECT_EQ(effects.GetKeyedVolume(1, kEffectGainKey), 250);
    EXPECT_EQ(effects.GetPlayer(1)->GetVolume(), 250);
    effects.Stop(1, 0);
    Engine().ApplyVolumes();  // the name is dropped once its channel is gone
    Variables().SetInt("s.segain.a", 100);
    Engine().ApplyVolumes();
    EXPECT_FALSE(effects.HasChannel(1));
}

TEST_F(SoundLinkTest, ASoundThatGetsNoChannelSaysWhy) {
    ASSERT_TRUE(Boot("@\n"));
    const auto tag = [](const char* name, std::map<std::string, std::string> attributes) {
        CScriptBlock block(name, 1);
        block.SetAttributes({attributes.begin(), attributes.end()});
        return block;
    };
    const struct {
        CScriptBlock tag;
        const char* message;
    } kCases[] = {
        {tag("seplay", {{"id", "gone"}, {"file", "missing.wav"}}), "指定されたファイルは見つからないか、非対応形式です。"},
        // Halves of 4000 s: more than a device buffer may hold.
        {tag("seplay", {{"id", "huge"}, {"file", "short.wav"}, {"buffer", "4000000"}}),
         "サウンドのバッファが、確保できる大きさを超えています。"},
        {tag("splay", {{"file", "short.wav"}, {"buffer", "4000000"}}),
         "サウンドのバッファが、確保できる大きさを超えています。"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag.ToString());
        NewLog();
        Engine().ExecuteTag(c.tag, false);
        EXPECT_NE(NewLog().find(c.message), std::string::npos);
    }
    // Every effect channel taken: the next effect is told so, and no channel is made for it.
    CSoundManager& effects = Engine().GetSoundEffectManager();
    while (effects.GetChannels().size() < CSoundManager::kMaxChannels) {
        const uint32_t id = effects.Load("short.wav", 100);
        ASSERT_NE(id, kNoChannel);
        ASSERT_FALSE(effects.Play(id, 0, true));
    }
    NewLog();
    Engine().ExecuteTag(tag("seplay", {{"id", "more"}, {"file", "short.wav"}, {"loop", "1"}}), false);
    EXPECT_NE(NewLog().find("同時に使えるサウンドのチャンネル(256個)が、すべて使われています。"), std::string::npos);
    EXPECT_EQ(effects.GetChannels().size(), CSoundManager::kMaxChannels);
}

}  // namespace
}  // namespace velmora::test
