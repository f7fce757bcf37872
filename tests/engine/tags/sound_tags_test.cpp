// The sound tags against real files through the engine's managers: which
// channel plays, loops or fades, and what each tag leaves in the records.
#include <string>
#include <utility>
#include <vector>

#include "save/save_data.h"
#include "engine/engine_fixture.h"
#include "sound/sound_files.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"

namespace velmora::test {
namespace {

constexpr char kNotLoaded[] = "指定されたファイルは見つからないか、非対応形式です。";

class SoundTagsTest : public EngineTest {
protected:
    void SetUp() override {
        SWaveSpec spec;
        spec.data = ToBytes(Ramp(4410, 2, 100));  // 100 ms
        Write("a.wav", MakeWave(spec));
        Write("b.wav", MakeWave(spec));
        Write("broken.wav", "RIFF....WAVEjunk");
        ASSERT_TRUE(Boot("@\n"));
        NewLog();
    }
    // Runs a tag as the script would; the log it wrote, trace line excluded.
    std::string Tag(const std::string& name, std::vector<std::pair<std::string, std::string>> attributes,
                    bool replay = false) {
        CScriptBlock tag(name, 0);
        for (const auto& [key, value] : attributes) tag.SetAttribute(key, value);
        Engine().ExecuteTag(tag, replay);
        const std::string log = NewLog();
        const size_t traced = log.find('\n');
        return traced == std::string::npos ? log : log.substr(traced + 1);
    }
    CSoundManager& Music() { return Engine().GetMusicManager(); }
    CSoundManager& Effects() { return Engine().GetSoundEffectManager(); }
    CSaveData& Save() { return Engine().GetSaveData(); }
    std::string MusicRecord() { return Save().GetMusicTag().ToString(); }
    std::string EffectRecord(const std::string& name) {
        const auto& tags = Save().GetSoundEffectTags();
        const auto found = tags.find(name);
        return found == tags.end() ? "(none)" : found->second.ToString();
    }
};

TEST_F(SoundTagsTest, MusicLoopsUnlessToldAndOnlyLoopingMusicIsRecorded) {
    EXPECT_EQ(Tag("splay", {{"file", "a.wav"}}), "");
    EXPECT_EQ(Engine().GetMusicChannel(), 1u);
    EXPECT_EQ(Music().IsPlaying(1), 2);
    EXPECT_TRUE(Save().IsMusicPlaying());
    EXPECT_EQ(MusicRecord(), "[splay file=\"a.wav\"]");
    // A new track stops the old one at once; a one-shot clears the flag only.
    EXPECT_EQ(Tag("sfadein", {{"file", "b"}, {"loop", "0"}, {"time", "1000"}, {"gain", "500"}, {"pan", "-200"}}), "");
    EXPECT_FALSE(Music().HasChannel(1));
    EXPECT_EQ(Music().IsPlaying(2), 1);  // "b" found as "b.wav"
    EXPECT_EQ(Music().GetGain(2), 500);
    EXPECT_EQ(Music().GetPan(2), -200);
    EXPECT_EQ(Music().GetKeyedVolume(2, kFadeKey), 0);  // fading in
    EXPECT_FALSE(Save().IsMusicPlaying());
    EXPECT_EQ(MusicRecord(), "[splay file=\"a.wav\"]");
    // A file that does not load: reported, the old music gone, nothing recorded.
    Tag("splay", {{"file", "a.wav"}});
    EXPECT_EQ(Tag("splay", {{"file", "missing.wav"}}),
              std::string("[splay file=\"missing.wav\"] ") + kNotLoaded + " (no file \"missing.wav\" in the packs nor loose in the game folder)\n");
    EXPECT_EQ(Tag("splay", {{"file", "broken.wav"}}), std::string("[splay file=\"broken.wav\"] ") + kNotLoaded +
                  " (\"broken.wav\" is there, but not in a format that is read)\n");
    EXPECT_EQ(Engine().GetMusicChannel(), kNoChannel);
    EXPECT_FALSE(Music().HasChannel(3));
    EXPECT_EQ(MusicRecord(), "[splay file=\"a.wav\"]");
}

// A WAVE the players do not take (another format, a sample size or a count of
// channels not played) is refused with what its header says it is; an
// extensible header names its sub-format in a GUID at byte 44, and one that
// holds no GUID names none.
TEST_F(SoundTagsTest, UnplayedWavesAreRefusedWithTheirReason) {
    // The rest of an extensible format: extra size 22, valid bits, channel
    // mask, and the GUID {0000tttt-0000-0010-8000-00AA00389B71} of tag.
    const auto extensible = [](uint16_t tag, char tail = '\x71') {
        return std::string("\x16\0\x10\0\x03\0\0\0", 8) + static_cast<char>(tag) + std::string(5, '\0') +
               std::string("\x10\0\x80\0\0\xAA\0\x38\x9B", 9) + tail;
    };
    const struct {
        const char* name;
        uint16_t formatTag, channels, bits;
        std::string fmtExtra;
        size_t cut;  // the file's length; 0: whole
        const char* reason;
    } kCases[] = {
        {"adpcm.wav", 2, 2, 4, "", 0,
         "a WAVE of format 2, neither PCM nor float (PCM of 8, 16, 24 or 32 bits and floats of 32 or 64 are played)"},
        {"alaw_ext.wav", 0xFFFE, 2, 8, extensible(6), 0,
         "an extensible WAVE of sub-format 6, neither PCM nor float (PCM of 8, 16, 24 or 32 bits and floats of 32 or "
         "64 are played)"},
        {"odd_guid.wav", 0xFFFE, 2, 16, extensible(1, '\x72'), 0,
         "an extensible WAVE of a sub-format that is neither PCM nor float (PCM of 8, 16, 24 or 32 bits and floats of "
         "32 or 64 are played)"},
        {"pcm12_ext.wav", 0xFFFE, 2, 12, extensible(1), 0,
         "a WAVE of 12-bit samples (PCM of 8, 16, 24 or 32 bits and floats of 32 or 64 are played)"},
        {"half_float.wav", 3, 2, 16, "", 0,
         "a WAVE of 16-bit floats (PCM of 8, 16, 24 or 32 bits and floats of 32 or 64 are played)"},
        {"six.wav", 1, 6, 24, "", 0, "a WAVE of 6 channels (only 1 or 2 are played)"},
        // An extensible tag whose format chunk ends before the GUID, and a file cut within it.
        {"no_guid.wav", 0xFFFE, 2, 16, std::string(2, '\0'), 0, "a WAVE whose header does not hold together"},
        {"cut_guid.wav", 0xFFFE, 2, 16, extensible(1), 52, "a WAVE whose header does not hold together"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SWaveSpec spec;
        spec.formatTag = c.formatTag;
        spec.channels = c.channels;
        spec.bits = c.bits;
        spec.fmtExtra = c.fmtExtra;
        spec.data = std::string(64, '\0');
        const std::string file = MakeWave(spec);
        Write(c.name, c.cut != 0 ? file.substr(0, c.cut) : file);
        EXPECT_EQ(Tag("seplay", {{"file", c.name}}), std::string("[seplay file=\"") + c.name + "\" id=\"\"] " +
                                                         kNotLoaded + " (\"" + c.name + "\" is there, but it is " +
                                                         c.reason + ")\n");
    }
    // RF64, the form of WAVE files beyond 4 GiB, is named as such.
    std::string rf64 = MakeWave(SWaveSpec{});
    rf64.replace(0, 4, "RF64");
    Write("long.wav", rf64);
    EXPECT_EQ(Tag("seplay", {{"file", "long.wav"}}),
              std::string("[seplay file=\"long.wav\" id=\"\"] ") + kNotLoaded +
                  " (\"long.wav\" is there, but it is an RF64 WAVE, whose sizes take 64 bits (only RIFF WAVE is "
                  "played))\n");
}

// A loop part, or a link of a chained Ogg file, of another rate, channel
// count or sample size than the sound's start is left out, and the log says so.
TEST_F(SoundTagsTest, PartsOfAnotherFormatAreLeftOutAndTold) {
    SWaveSpec spec;
    spec.data = ToBytes(Ramp(4410, 2, 0));
    Write("title_a.wav", MakeWave(spec));
    spec.rate = 22050;
    spec.channels = 1;
    spec.data = ToBytes(Ramp(2205, 1, 0));
    Write("title_b.wav", MakeWave(spec));
    EXPECT_EQ(Tag("splay", {{"file", "title_a.wav"}}),
              "[splay file=\"title_a.wav\"] the loop part \"title_b.wav\" is not played, since it is 22050 Hz mono, "
              "16-bit where its intro is 44100 Hz stereo, 16-bit: the intro plays alone\n");
    EXPECT_EQ(Music().IsPlaying(1), 2);
    Write("chain.ogg", EncodeVorbis(44100, 2, Ramp(20000, 2, 0), 1) + EncodeVorbis(22050, 1, Ramp(20000, 1, 0), 2));
    EXPECT_EQ(Tag("seplay", {{"id", "x"}, {"file", "chain.ogg"}}),
              "[seplay file=\"chain.ogg\" id=\"x\"] \"chain.ogg\" is played without its link 2 and those after it, "
              "since that link is 22050 Hz mono, 16-bit where the file begins 44100 Hz stereo, 16-bit\n");
    EXPECT_EQ(Effects().IsPlaying(1), 1);
    EXPECT_EQ(Tag("seplay", {{"id", "y"}, {"file", "a.wav"}}), "");  // told once, with the sound's own load
}

TEST_F(SoundTagsTest, StopsKeepTheChannelNumberAndClearTheFlag) {
    Tag("splay", {{"file", "a.wav"}});
    Tag("sfadeout", {{"time", "1000"}});
    EXPECT_EQ(Engine().GetMusicChannel(), 1u);
    EXPECT_EQ(Music().IsPlaying(1), 2);  // until the fade ends
    EXPECT_FALSE(Save().IsMusicPlaying());
    Tag("sstop", {});
    EXPECT_FALSE(Music().HasChannel(1));
    EXPECT_EQ(Engine().GetMusicChannel(), 1u);
    // Fades on a channel that is gone do nothing, and say nothing.
    EXPECT_EQ(Tag("sfade", {{"gain", "300"}, {"time", "100"}}), "");
    EXPECT_EQ(Tag("span", {{"pan", "300"}}), "");
}

TEST_F(SoundTagsTest, MusicFadesEditTheRecordedTagEvenWithItsFlagOff) {
    Tag("splay", {{"file", "a.wav"}, {"gain", "900"}});
    Tag("sfade", {});  // no "gain": to silence, written as ""
    EXPECT_EQ(Music().GetGain(1), 0);
    EXPECT_EQ(MusicRecord(), "[splay file=\"a.wav\" gain=\"\"]");
    Tag("sstop", {});
    Tag("span", {{"pan", "250"}});
    Tag("sfade", {{"gain", "700"}}, true);  // a replay edits nothing
    EXPECT_EQ(MusicRecord(), "[splay file=\"a.wav\" gain=\"\" pan=\"250\"]");
    EXPECT_FALSE(Save().IsMusicPlaying());
}

TEST_F(SoundTagsTest, CrossFadeCutsTheOlderFadeAndFadesOutEvenWhenTheLoadFails) {
    Tag("splay", {{"file", "a.wav"}});
    Tag("sxfade", {{"file", "b.wav"}, {"time", "3000"}});
    EXPECT_EQ(Engine().GetPreviousMusicChannel(), 1u);
    EXPECT_EQ(Engine().GetMusicChannel(), 2u);
    EXPECT_EQ(Music().IsPlaying(1), 2);  // fading out
    EXPECT_EQ(Music().IsPlaying(2), 2);  // fading in
    EXPECT_EQ(MusicRecord(), "[sxfade file=\"b.wav\" time=\"3000\"]");
    EXPECT_EQ(Tag("sxfade", {{"file", "missing"}, {"time", "3000"}}),
              std::string("[sxfade file=\"missing\" time=\"3000\"] ") + kNotLoaded + " (no file \"missing\" in the packs nor loose in the game folder)\n");
    EXPECT_FALSE(Music().HasChannel(1));  // the first cross-fade's old music: cut at once
    EXPECT_EQ(Engine().GetPreviousMusicChannel(), 2u);
    EXPECT_EQ(Music().IsPlaying(2), 2);   // still fading out
    EXPECT_EQ(Engine().GetMusicChannel(), kNoChannel);
    EXPECT_EQ(MusicRecord(), "[sxfade file=\"b.wav\" time=\"3000\"]");
}

TEST_F(SoundTagsTest, EffectsPlayOnceUnlessToldAndReplaceTheirName) {
    Variables().SetInt("s.segain.a", 500);
    Tag("seplay", {{"id", "a"}, {"file", "a.wav"}});
    EXPECT_EQ(Engine().GetSoundEffectIds().at("a"), 1u);
    EXPECT_EQ(Effects().IsPlaying(1), 1);
    EXPECT_EQ(Effects().GetKeyedVolume(1, kEffectGainKey), 500);
    EXPECT_EQ(Effects().GetPlayer(1)->GetVolume(), 500);
    EXPECT_EQ(EffectRecord("a"), "[]");  // a one-shot leaves an empty tag
    Tag("sefadein", {{"id", "a"}, {"file", "b.wav"}, {"loop", "1"}, {"time", "500"}});
    EXPECT_FALSE(Effects().HasChannel(1));
    EXPECT_EQ(Effects().IsPlaying(2), 2);
    EXPECT_EQ(EffectRecord("a"), "[sefadein file=\"b.wav\" id=\"a\" loop=\"1\" time=\"500\"]");
    // A name that does not load: the old sound has stopped, the record stays.
    EXPECT_EQ(Tag("seplay", {{"id", "a"}, {"file", "missing"}}),
              std::string("[seplay file=\"missing\" id=\"a\"] ") + kNotLoaded + " (no file \"missing\" in the packs nor loose in the game folder)\n");
    EXPECT_FALSE(Effects().HasChannel(2));
    EXPECT_EQ(EffectRecord("a"), "[sefadein file=\"b.wav\" id=\"a\" loop=\"1\" time=\"500\"]");
}

TEST_F(SoundTagsTest, SkippableEffectsOnlyStopTheirNameWhileSkipping) {
    Tag("seplay", {{"id", "a"}, {"file", "a.wav"}, {"loop", "1"}});
    Engine().SetCommandSkip(true, true);
    Tag("seplay", {{"id", "a"}, {"file", "b.wav"}, {"skippable", "1"}});
    EXPECT_FALSE(Effects().HasChannel(1));
    EXPECT_FALSE(Effects().HasChannel(2));
    EXPECT_EQ(EffectRecord("a"), "[seplay file=\"a.wav\" id=\"a\" loop=\"1\"]");  // nothing recorded
    Tag("seplay", {{"id", "a"}, {"file", "b.wav"}, {"skippable", "0"}});
    EXPECT_EQ(Effects().IsPlaying(2), 1);
}

TEST_F(SoundTagsTest, EffectStopsAndFadesOnUnknownNamesStillEditTheRecords) {
    Tag("seplay", {{"id", "a"}, {"file", "a.wav"}, {"loop", "1"}});
    Tag("sefadeout", {{"id", "a"}, {"time", "1000"}});
    EXPECT_EQ(Effects().IsPlaying(1), 2);
    EXPECT_EQ(Engine().GetSoundEffectIds().count("a"), 1u);  // the frame drops it once stopped
    EXPECT_EQ(EffectRecord("a"), "(none)");
    EXPECT_EQ(Tag("sestop", {{"id", "never"}}), "");
    EXPECT_EQ(Tag("sefade", {{"id", "x"}, {"gain", "300"}}), "");
    EXPECT_EQ(Tag("sepan", {{"id", "x"}, {"pan", "-100"}, {"time", "50"}}), "");
    EXPECT_EQ(EffectRecord("x"), "[ gain=\"300\" pan=\"-100\"]");
    Tag("sestop", {{"id", "x"}});
    EXPECT_EQ(EffectRecord("x"), "(none)");
    Tag("sestop", {{"id", "a"}});
    EXPECT_FALSE(Effects().HasChannel(1));
}

TEST_F(SoundTagsTest, EffectFadesReachTheNamedChannel) {
    Tag("seplay", {{"id", "a"}, {"file", "a.wav"}, {"loop", "1"}});
    Tag("sefade", {{"id", "a"}, {"gain", "250"}});
    Tag("sepan", {{"id", "a"}, {"pan", "400"}});
    EXPECT_EQ(Effects().GetGain(1), 250);
    EXPECT_EQ(Effects().GetPan(1), 400);
    EXPECT_EQ(EffectRecord("a"), "[seplay file=\"a.wav\" gain=\"250\" id=\"a\" loop=\"1\" pan=\"400\"]");
}

TEST_F(SoundTagsTest, ReplaysPlayWithoutRecordingAndDebugSkipsRecordWithoutPlaying) {
    Tag("splay", {{"file", "a.wav"}}, true);
    Tag("seplay", {{"id", "a"}, {"file", "a.wav"}, {"loop", "1"}}, true);
    EXPECT_EQ(Music().IsPlaying(1), 2);
    EXPECT_EQ(Effects().IsPlaying(1), 2);
    EXPECT_FALSE(Save().IsMusicPlaying());
    EXPECT_EQ(EffectRecord("a"), "(none)");
    Engine().SetDebugSkipTarget(100);
    Tag("splay", {{"file", "b.wav"}});
    Tag("seplay", {{"id", "a"}, {"file", "b.wav"}, {"loop", "1"}});
    EXPECT_EQ(Music().IsPlaying(1), 2);  // untouched
    EXPECT_EQ(Effects().IsPlaying(1), 2);
    EXPECT_EQ(MusicRecord(), "[splay file=\"b.wav\"]");
    EXPECT_EQ(EffectRecord("a"), "[seplay file=\"b.wav\" id=\"a\" loop=\"1\"]");
}

TEST_F(SoundTagsTest, VoicesPlayAsEffectsAndJoinThePageRecord) {
    Tag("voice", {{"id", "v"}, {"file", "a.wav"}});
    Tag("/voice", {});
    EXPECT_EQ(Effects().IsPlaying(1), 1);
    EXPECT_EQ(EffectRecord("v"), "[]");
    const auto& page = Save().GetPageTags().at("");
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].ToString(), "[voice file=\"a.wav\" id=\"v\"]");
    EXPECT_EQ(page[1].ToString(), "[/voice]");
    // Replayed: no sound, no record.
    Tag("voice", {{"id", "w"}, {"file", "b.wav"}}, true);
    Tag("/voice", {}, true);
    EXPECT_EQ(Engine().GetSoundEffectIds().count("w"), 0u);
    EXPECT_EQ(Save().GetPageTags().at("").size(), 2u);
    // The back-log's link: the recorded tag played again, recording nothing.
    CScriptBlock link = page[0];
    Engine().TagSeplay(link, true);
    EXPECT_FALSE(Effects().HasChannel(1));
    EXPECT_EQ(Effects().IsPlaying(2), 1);
    EXPECT_EQ(Save().GetPageTags().at("").size(), 2u);
}

}  // namespace
}  // namespace velmora::test
