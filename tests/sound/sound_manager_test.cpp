// Channel managers over players that only record what is asked of them: ids,
// the purge, volume products, fades driven by frame times, mute and pan.
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/tween_registry.h"
#include "sound/sound_loader.h"
#include "sound/sound_player.h"
#include "sound_files.h"

namespace velmora {
namespace {

// A player whose state the test moves: Play starts it, End ends a one-shot as the device would.
class CFakePlayer : public ISoundPlayer {
public:
    // The source is kept, and the answer is failOpen. As everywhere here, true means failure.
    bool Open(std::shared_ptr<ISound> source, int32_t) override {
        m_source = std::move(source);
        return failOpen;
    }
    SoundFailure GetFailure() const override { return failure; }
    void Close() override { state = 0; }
    void Update() override { ++updates; }
    // failPlay forces a failure. A stopped player enters state 1 (one-shot) or 2 (looping), while
    // a playing one keeps its state and still reports success, which PlayReportsThePlayersAnswer
    // relies on.
    bool Play(bool loop) override {
        if (failPlay) return true;
        if (state == 0) state = loop ? 2 : 1;
        return false;
    }
    void Stop() override { state = 0; }
    int32_t GetState() const override { return state; }
    uint32_t GetStartTime() const override { return 0; }
    int32_t GetVolume() const override { return volume; }
    int32_t GetPan() const override { return pan; }
    std::function<void()> GetEndCallback() const override { return m_callback; }
    void SetVolume(int32_t value) override {
        volume = value;
        ++volumeCalls;
    }
    void SetPan(int32_t value) override { pan = value; }
    void SetEndCallback(std::function<void()> callback) override { m_callback = std::move(callback); }
    void ClearEndCallback() override { m_callback = nullptr; }
    // The player is stopped before the callback runs, so a callback sees the channel already
    // ended, as the device's end would leave it.
    void End() {
        state = 0;
        if (m_callback) m_callback();
    }

    bool failOpen = false;
    bool failPlay = false;
    SoundFailure failure = SoundFailure::kNone;  // what a failed Open or Play says
    int32_t state = 0;
    // -1 tells "never applied" apart from 0, silence. This lets a test see that Load alone sets no
    // volume unless muted.
    int32_t volume = -1;  // never set
    int32_t pan = 0;
    // Counts every SetVolume, so a test can see whether an unchanged value was applied again.
    int volumeCalls = 0;
    int updates = 0;

private:
    std::shared_ptr<ISound> m_source;
    std::function<void()> m_callback;
};

class CFakePlayerFactory : public ISoundPlayerFactory {
public:
    // failNextOpen is used up by the next player only. nextFailure stays for all later players
    // until changed, so a player created after a failing one can still report kNoMemory from a
    // failed Play.
    std::shared_ptr<ISoundPlayer> Create() override {
        auto player = std::make_shared<CFakePlayer>();
        player->failOpen = failNextOpen;
        player->failure = nextFailure;
        failNextOpen = false;
        players.push_back(player);
        return player;
    }
    bool failNextOpen = false;
    SoundFailure nextFailure = SoundFailure::kNone;
    // These references keep each player alive, so a test must clear the vector before it can see
    // the manager release one.
    std::vector<std::shared_ptr<CFakePlayer>> players;  // every player made, in order
};

// Every name loads but "missing".
class CFakeLoaders : public CSoundLoaders {
public:
    // With no factory nothing is opened. "missing" fails, and any other name gets a 4-byte source:
    // one 16-bit stereo frame at 44100 Hz.
    CFakeLoaders() : CSoundLoaders(nullptr) {}
    bool Load(std::shared_ptr<ISound>& out, const std::string& name) override {
        if (name == "missing") return true;
        out = std::make_shared<CBytesSound>(std::string(4, '\0'), 44100, 16, 2);
        return false;
    }
};

class SoundManagerTest : public testing::Test {
protected:
    std::shared_ptr<CFakePlayerFactory> m_factory = std::make_shared<CFakePlayerFactory>();
    std::shared_ptr<CFakeLoaders> m_loaders = std::make_shared<CFakeLoaders>();
    // The manager is declared after the factory and loaders, which must already exist when it is
    // constructed from them.
    CSoundManager m_manager{m_factory, m_loaders};

    // The reference stays valid only while players keeps the shared pointer, so it must not be
    // used after the vector is cleared.
    CFakePlayer& LastPlayer() { return *m_factory->players.back(); }
    // Loads and plays at once; the channel's player.
    CFakePlayer& Start(uint32_t& id, bool loop = true) {
        // Every call loads "a" with buffer length 0. With loop left true, the channel never ends
        // on its own.
        id = m_manager.Load("a", 0);
        EXPECT_NE(id, kNoChannel);
        EXPECT_FALSE(m_manager.Play(id, 0, loop));
        return LastPlayer();
    }
};

// Ids begin at 1, and failed loads return kNoChannel without using one up, so the next success
// gets 2. A failed Open still creates a player, but the channel is not kept.
TEST_F(SoundManagerTest, IdsCountFromOneAndFailedLoadsUseNone) {
    EXPECT_EQ(m_manager.Load("a", 0), 1u);
    EXPECT_EQ(m_manager.Load("missing", 0), kNoChannel);  // no file
    m_factory->failNextOpen = true;
    EXPECT_EQ(m_manager.Load("a", 0), kNoChannel);  // no device buffer
    EXPECT_EQ(m_manager.Load("b", 0), 2u);
    EXPECT_EQ(m_factory->players[0]->volume, -1);  // nothing applied before Play
    // A new manager starts again at 1.
    CSoundManager other(m_factory, m_loaders);
    EXPECT_EQ(other.Load("a", 0), 1u);
}

// A missing file reports kUnreadable, and a player's failure passes through unchanged. A player
// that fails but reports kNone also becomes kUnreadable. A successful load sets why to kNone even
// though its player holds kNoMemory, and a failed Play reports that value.
TEST_F(SoundManagerTest, AFailedLoadOrPlaySaysWhy) {
    SoundFailure why = SoundFailure::kNone;
    EXPECT_EQ(m_manager.Load("missing", 0, &why), kNoChannel);
    EXPECT_EQ(why, SoundFailure::kUnreadable);
    for (const SoundFailure failure : {SoundFailure::kNoMemory, SoundFailure::kTooLarge, SoundFailure::kNoDevice}) {
        m_factory->failNextOpen = true;
        m_factory->nextFailure = failure;
        EXPECT_EQ(m_manager.Load("a", 0, &why), kNoChannel);
        EXPECT_EQ(why, failure);
    }
    m_factory->failNextOpen = true;
    m_factory->nextFailure = SoundFailure::kNone;  // a player that cannot tell
    EXPECT_EQ(m_manager.Load("a", 0, &why), kNoChannel);
    EXPECT_EQ(why, SoundFailure::kUnreadable);
    m_factory->nextFailure = SoundFailure::kNoMemory;
    const uint32_t id = m_manager.Load("a", 0, &why);
    ASSERT_NE(id, kNoChannel);
    EXPECT_EQ(why, SoundFailure::kNone);
    LastPlayer().failPlay = true;
    EXPECT_TRUE(m_manager.Play(id, 0, false, &why));
    EXPECT_EQ(why, SoundFailure::kNoMemory);
}

TEST_F(SoundManagerTest, ChannelsAreBoundedAndStoppedOnesMakeRoom) {
    std::vector<uint32_t> ids;
    // All kMaxChannels channels are left playing in a loop, so none can be purged and the next
    // load fails with kChannelsFull.
    for (size_t i = 0; i < CSoundManager::kMaxChannels; ++i) {
        ids.push_back(m_manager.Load("a", 0));
        ASSERT_NE(ids.back(), kNoChannel);
        ASSERT_FALSE(m_manager.Play(ids.back(), 0, true));
    }
    SoundFailure why = SoundFailure::kNone;
    EXPECT_EQ(m_manager.Load("a", 0, &why), kNoChannel);
    EXPECT_EQ(why, SoundFailure::kChannelsFull);
    // Stopping one player to state 0 lets the next Load purge its channel and take the freed
    // place.
    m_factory->players[3]->Stop();  // the next load purges it
    EXPECT_NE(m_manager.Load("a", 0, &why), kNoChannel);
    // Each manager has channels of its own.
    CSoundManager other(m_factory, m_loaders);
    EXPECT_NE(other.Load("a", 0), kNoChannel);
}

// Id 7 was never loaded: Play reports failure, Stop and the fades do nothing, and the queries give
// state 0, keyed volume -1, pan 0 and no player.
TEST_F(SoundManagerTest, UnknownChannelsAnswerWithTheirDefaults) {
    EXPECT_TRUE(m_manager.Play(7, 0, true));
    m_manager.Stop(7, 100);
    m_manager.FadeVolume(7, 0, 500, 100);
    m_manager.FadePan(7, 500, 100);
    EXPECT_EQ(m_manager.IsPlaying(7), 0);
    EXPECT_EQ(m_manager.GetKeyedVolume(7, 0), -1);
    EXPECT_EQ(m_manager.GetPan(7), 0);
    EXPECT_EQ(m_manager.GetPlayer(7), nullptr);
}

// The applied volume is the manager's volume times each factor divided by 1000, rounded half up.
// For example 800 × 0.5 × 0.7 × 1.0 = 280, and 500 × 0.001 = 0.5 becomes 1. A fade of 0 ms sets
// its factor at once, and a key without a factor reads as 1000.
TEST_F(SoundManagerTest, VolumeIsTheSinglePrecisionProductRoundedHalfUp) {
    const struct {
        int32_t manager;
        std::vector<std::pair<int32_t, int32_t>> factors;  // key, factor
        int32_t expected;
    } kCases[] = {
        {800, {{-1, 500}, {0, 700}, {1, 1000}}, 280},
        {1000, {{0, 333}, {1, 333}}, 111},  // 110.889
        {1000, {}, 1000},
        {1000, {{0, 0}}, 0},
        {500, {{0, 1}}, 1},                 // 0.5 rounds up
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        CSoundManager manager(m_factory, m_loaders);
        manager.SetVolume(c.manager);
        const uint32_t id = manager.Load("a", 0);
        for (const auto& [key, factor] : c.factors) manager.FadeVolume(id, key, factor, 0);
        ASSERT_FALSE(manager.Play(id, 0, true));
        EXPECT_EQ(LastPlayer().volume, c.expected);
        for (const auto& [key, factor] : c.factors) EXPECT_EQ(manager.GetKeyedVolume(id, key), factor);
        EXPECT_EQ(manager.GetKeyedVolume(id, 5), 1000);  // a key without a factor
    }
}

// Setting 1000 causes no SetVolume call, so it equals the volume already applied. 400 with no
// factors reaches the player as 400.
TEST_F(SoundManagerTest, ManagerVolumeIsReappliedOnlyWhenItChanges) {
    uint32_t id = 0;
    CFakePlayer& player = Start(id);
    const int calls = player.volumeCalls;
    m_manager.SetVolume(1000);
    EXPECT_EQ(player.volumeCalls, calls);
    m_manager.SetVolume(400);
    EXPECT_EQ(player.volume, 400);
}

// A 1000 ms fade-in applies 0 at once and reaches 500 halfway, at 10500. The fade-out starts from
// 500 and gives 250 at 20500. The channel reports state 2 until the fade ends, when the player is
// stopped. The fade factor of 0 stays readable until a load purges the channel.
TEST_F(SoundManagerTest, FadeOutStartsFromTheFadeInReachedAndStopsThePlayer) {
    const uint32_t id = m_manager.Load("a", 0);
    CFakePlayer& player = LastPlayer();
    ASSERT_FALSE(m_manager.Play(id, 1000, true));
    EXPECT_EQ(player.volume, 0);
    UpdateTweens(10000);  // the fade starts with this frame
    UpdateTweens(10500);
    EXPECT_EQ(player.volume, 500);
    m_manager.Stop(id, 1000);
    UpdateTweens(20000);
    EXPECT_EQ(player.volume, 500);  // from the factor reached, not from 1000
    UpdateTweens(20500);
    EXPECT_EQ(player.volume, 250);
    EXPECT_EQ(m_manager.IsPlaying(id), 2);
    UpdateTweens(21000);
    EXPECT_EQ(player.volume, 0);
    EXPECT_EQ(m_manager.IsPlaying(id), 0);
    EXPECT_EQ(m_manager.GetKeyedVolume(id, kFadeKey), 0);  // still held
    // The next load of either manager purges it.
    CSoundManager other(m_factory, m_loaders);
    // The purge reaches beyond one manager: a load on the other manager removes this manager's
    // ended channel.
    EXPECT_NE(other.Load("b", 0), kNoChannel);
    EXPECT_FALSE(m_manager.HasChannel(id));
}

TEST_F(SoundManagerTest, StopWithoutTimeRemovesTheChannelAndItsTweens) {
    const uint32_t id = m_manager.Load("a", 0);
    std::weak_ptr<CFakePlayer> player = m_factory->players.back();
    ASSERT_FALSE(m_manager.Play(id, 1000, true));
    m_manager.FadePan(id, 1000, 1000);
    UpdateTweens(30000);
    // Stop with 0 ms removes the channel at once, so its keyed volume reads -1, the
    // unknown-channel default. With the factory's reference cleared, the weak pointer expiring
    // proves the manager let the player go.
    m_manager.Stop(id, 0);
    EXPECT_EQ(m_manager.IsPlaying(id), 0);
    EXPECT_EQ(m_manager.GetKeyedVolume(id, kFadeKey), -1);
    m_factory->players.clear();
    EXPECT_TRUE(player.expired());  // released with its channel
    UpdateTweens(30500);  // the stopped tweens must not reach the channel
}

// End runs the finish callback once, but the ended one-shot stays until the next Load, even one
// that fails. The looping channel has not ended and survives.
TEST_F(SoundManagerTest, LoadPurgesOneShotsThatEndedAfterTheirCallback) {
    uint32_t once = 0, looping = 0;
    CFakePlayer& player = Start(once, false);
    (void)Start(looping, true);
    int calls = 0;
    m_manager.SetFinishCallback(once, [&] { ++calls; });
    player.End();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(m_manager.HasChannel(once));  // until the next load
    EXPECT_EQ(m_manager.Load("missing", 0), kNoChannel);  // a failing load purges too
    EXPECT_FALSE(m_manager.HasChannel(once));
    EXPECT_TRUE(m_manager.HasChannel(looping));
}

// Once cleared, the callback is gone, so End calls nothing.
TEST_F(SoundManagerTest, FinishCallbackCanBeCleared) {
    uint32_t id = 0;
    CFakePlayer& player = Start(id, false);
    int calls = 0;
    m_manager.SetFinishCallback(id, [&] { ++calls; });
    m_manager.ClearFinishCallback(id);
    player.End();
    EXPECT_EQ(calls, 0);
}

// Muting sets every player to 0 while factors and the manager volume keep changing underneath. A
// channel loaded while muted gets 0 at Load, unlike the -1 of an unmuted load. Unmuting applies
// the products: 800 × 0.5 = 400 for the first channel and 800 for the late one.
TEST_F(SoundManagerTest, MutedChannelsStaySilentUntilUnmuted) {
    uint32_t id = 0;
    CFakePlayer& player = Start(id);
    m_manager.SetMute(true);
    EXPECT_EQ(player.volume, 0);
    m_manager.FadeVolume(id, kGainKey, 500, 1000);
    UpdateTweens(40000);
    UpdateTweens(41000);
    EXPECT_EQ(m_manager.GetGain(id), 500);  // the factor moves
    EXPECT_EQ(player.volume, 0);            // the sound does not
    m_manager.SetVolume(800);
    EXPECT_EQ(player.volume, 0);
    // A channel loaded and played behind the mute is silent too.
    const uint32_t late = m_manager.Load("b", 0);
    CFakePlayer& latePlayer = LastPlayer();
    EXPECT_EQ(latePlayer.volume, 0);
    ASSERT_FALSE(m_manager.Play(late, 0, false));
    EXPECT_EQ(latePlayer.volume, 0);
    m_manager.SetMute(false);
    EXPECT_EQ(player.volume, 400);
    EXPECT_EQ(latePlayer.volume, 800);
}

TEST_F(SoundManagerTest, PanFadesReplaceEachOtherFromThePanReached) {
    uint32_t id = 0;
    CFakePlayer& player = Start(id);
    // A 0 ms pan fade sets the pan at once, so GetPan reads it back without any frame running.
    m_manager.FadePan(id, -300, 0);
    EXPECT_EQ(m_manager.GetPan(id), -300);
    m_manager.FadePan(id, 700, 1000);
    UpdateTweens(50000);
    UpdateTweens(50500);
    // The fade from -300 to 700 starts at the 50000 frame, so halfway, at 50500, the pan is 200.
    EXPECT_EQ(player.pan, 200);
    // The new fade replaces the running one and starts from the 200 reached. It begins at 51000,
    // so 51500 gives halfway to -800, which is -300.
    m_manager.FadePan(id, -800, 1000);
    UpdateTweens(51000);
    EXPECT_EQ(player.pan, 200);
    UpdateTweens(51500);
    EXPECT_EQ(player.pan, -300);
    UpdateTweens(52000);
    EXPECT_EQ(player.pan, -800);
}

// Playing an already playing channel succeeds without restarting it. After the player is stopped,
// its forced failure is passed on by the manager as true.
TEST_F(SoundManagerTest, PlayReportsThePlayersAnswer) {
    uint32_t id = 0;
    CFakePlayer& player = Start(id);
    EXPECT_FALSE(m_manager.Play(id, 0, true));  // already playing
    player.Stop();
    player.failPlay = true;
    EXPECT_TRUE(m_manager.Play(id, 0, true));
}

// The manager is destroyed while its gain tween is still running. The frame after reset must not
// reach the released channel, so destruction has to stop that tween.
TEST_F(SoundManagerTest, DestroyingAManagerStopsItsChannelsTweens) {
    auto manager = std::make_unique<CSoundManager>(m_factory, m_loaders);
    const uint32_t id = manager->Load("a", 0);
    ASSERT_FALSE(manager->Play(id, 1000, true));
    manager->FadeVolume(id, kGainKey, 0, 1000);
    UpdateTweens(60000);
    manager.reset();
    UpdateTweens(60500);  // nothing may reach the released channel
}

}  // namespace
}  // namespace velmora
