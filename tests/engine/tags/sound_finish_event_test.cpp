// "setonsoundfinish" and "delonsoundfinish": the finish block goes to the
// music channel playing when the tag runs, or to a named effect's channel.
#include <string>

#include "engine/engine_fixture.h"
#include "sound/sound_files.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"

namespace velmora::test {
namespace {

class SoundFinishEventTest : public EngineTest {
protected:
    // Two wave files from one spec, and a second script whose label "done" the finish block jumps
    // to; boot stops at the main script's [stop] so only the tags run here change state.
    void SetUp() override {
        SWaveSpec spec;
        spec.data = ToBytes(Ramp(4410, 2, 100));
        Write("a.wav", MakeWave(spec));
        Write("b.wav", MakeWave(spec));
        Write("other.iet", "[stop]\n*done\n[stop]\n");
        ASSERT_TRUE(BootStopped("[stop]\n"));
    }
    // Runs the tag directly with line number 0 and replay off, so it records as a script line
    // would.
    void Tag(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
        CScriptBlock tag(name, 0);
        for (const auto& [key, value] : attributes) tag.SetAttribute(key, value);
        Engine().ExecuteTag(tag, false);
    }
    // True only when the channel still has a player and that player holds an end callback.
    static bool HasCallback(CSoundManager& manager, uint32_t channel) {
        const auto player = manager.GetPlayer(channel);
        return player && player->GetEndCallback();
    }
};

TEST_F(SoundFinishEventTest, TheMusicBlockStaysWithTheTrackThatPlayedWhenItWasSet) {
    Tag("splay", {{"file", "a.wav"}, {"loop", "0"}});
    const uint32_t first = Engine().GetMusicChannel();
    // No id: the block is bound to the music channel current at this moment, which is first.
    Tag("setonsoundfinish", {{"file", "other.iet"}, {"label", "done"}});
    // The cross-fade moves the music to a new channel while first fades out over 1000 ms; the
    // block must not follow it.
    Tag("sxfade", {{"file", "b.wav"}, {"loop", "0"}, {"time", "1000"}});
    CSoundManager& music = Engine().GetMusicManager();
    const uint32_t second = Engine().GetMusicChannel();
    ASSERT_NE(first, second);
    // No frame has run since the cross-fade began, so the old channel cannot have finished its
    // fade.
    ASSERT_TRUE(music.HasChannel(first)) << "still fading out";
    EXPECT_TRUE(HasCallback(music, first));
    EXPECT_FALSE(HasCallback(music, second));

    // The end of the first track jumps to the block's place.
    music.GetPlayer(first)->GetEndCallback()();
    EXPECT_EQ(Engine().GetCaret().m_file, "other.iet");
    // The caret lands at index 1 of other.iet, the place the test expects for the label "done".
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
}

TEST_F(SoundFinishEventTest, AnEffectIdTakesItsChannelAndAnUnknownIdNothing) {
    Tag("seplay", {{"id", "bell"}, {"file", "a.wav"}});
    Tag("splay", {{"file", "b.wav"}, {"loop", "0"}});
    const uint32_t bell = Engine().GetSoundEffectIds().at("bell");
    CSoundManager& effects = Engine().GetSoundEffectManager();
    // An id with no effect behind it binds nothing and does not fall back to the music channel.
    Tag("setonsoundfinish", {{"id", "nothing"}, {"label", "done"}});
    Tag("setonsoundfinish", {{"id", "bell"}, {"label", "done"}});
    EXPECT_TRUE(HasCallback(effects, bell));
    // With an id given, the music channel is left without a block even though music is playing.
    EXPECT_FALSE(HasCallback(Engine().GetMusicManager(), Engine().GetMusicChannel()));
    Tag("delonsoundfinish", {{"id", "bell"}});
    // delonsoundfinish with the same id removes the callback from the effect's player.
    EXPECT_FALSE(HasCallback(effects, bell));
}

}  // namespace
}  // namespace velmora::test
