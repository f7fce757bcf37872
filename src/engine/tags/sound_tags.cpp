// The sound tags: background music on one current channel of the music
// manager (two while "sxfade" fades the old one out), sound effects on
// named channels of the effect manager, and "voice", an effect that joins
// the page record for the back-log's replay links. Looping music and effects
// are recorded so that a load can start them again.
#include "resources/pack_file.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "sound/sound_manager.h"
#include "sound/sound_notes.h"
#include "engine/tags/file_cause.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {

constexpr char kNoSoundMemory[] = "メモリが足りないため、サウンドのバッファを確保できません。";
constexpr char kLoopPartRefused[] =
    "the loop part \"%s\" is not played, since it is %s where its intro is %s: the intro plays alone";
constexpr char kLinkRefused[] =
    "\"%s\" is played without its link %u and those after it, since that link is %s where the file begins %s";

// Why a sound got no channel, as the script is told (the count of channels is
// the argument); null for a file that was not read, told with its cause.
const char* FailureText(SoundFailure failure) {
    switch (failure) {
    case SoundFailure::kNoDevice: return "サウンドデバイスを開けません。";
    case SoundFailure::kNoMemory: return kNoSoundMemory;
    case SoundFailure::kTooLarge: return "サウンドのバッファが、確保できる大きさを超えています。";
    case SoundFailure::kChannelsFull: return "同時に使えるサウンドのチャンネル(%u個)が、すべて使われています。";
    default: return nullptr;
    }
}

// What the loaders append to a name they do not find, in their order.
const std::vector<std::string> kSoundExtensions = {".ogg", ".OGG", ".wav", ".WAV"};

const TagEntry kSoundTags[] = {
    {"splay", &CVelmora::TagSplay, "file loop:switch time gain pan buffer"},
    {"sfadein", &CVelmora::TagSplay, "file loop:switch time gain pan buffer"},
    {"sfadeout", &CVelmora::TagSfadeout, "time"},
    {"sstop", &CVelmora::TagSfadeout, "time"},
    {"sxfade", &CVelmora::TagSxfade, "file loop:switch time gain pan buffer"},
    {"sfade", &CVelmora::TagSfade, "gain time"},
    {"span", &CVelmora::TagSpan, "pan time"},
    {"seplay", &CVelmora::TagSeplay, "id file loop:switch time gain pan buffer skippable:switch"},
    {"sefadein", &CVelmora::TagSeplay, "id file loop:switch time gain pan buffer skippable:switch"},
    {"sefadeout", &CVelmora::TagSefadeout, "id time"},
    {"sestop", &CVelmora::TagSefadeout, "id time"},
    {"sefade", &CVelmora::TagSefade, "id gain time"},
    {"sepan", &CVelmora::TagSepan, "id pan time"},
    {"voice", &CVelmora::TagVoice, "id file loop:switch time gain pan buffer skippable:switch"},
    {"/voice", &CVelmora::TagEndVoice, ""},
};

// An attribute read behind a presence test: its integer, or fallback when absent.
int32_t IntegerOr(CScriptBlock& tag, const char* key, int32_t fallback) {
    return HasAttribute(tag, key) ? ReadInteger(tag, key) : fallback;
}

bool LoopOr(CScriptBlock& tag, bool fallback) { return HasAttribute(tag, "loop") ? ReadBool(tag, "loop") : fallback; }

// A channel for the tag's "file" in manager, or kNoChannel, reported.
uint32_t LoadChannel(CVelmora& engine, CSoundManager& manager, CScriptBlock& tag) {
    SoundFailure why = SoundFailure::kNone;
    const CFileSearch search;  // the sound and why it did not load: its folders walked once
    const uint32_t channel = manager.Load(ReadAttribute(tag, "file"), IntegerOr(tag, "buffer", 0), &why);
    if (channel != kNoChannel) {
        // Parts of another format than the sound's start are left out, and told.
        for (const SSoundPartRefused& part : TakeSoundPartRefusals()) {
            if (part.link == 0)
                engine.ReportScriptError(1, tag, kLoopPartRefused, part.file.c_str(), part.format.c_str(),
                                         part.played.c_str());
            else
                engine.ReportScriptError(1, tag, kLinkRefused, part.file.c_str(), part.link, part.format.c_str(),
                                         part.played.c_str());
        }
        return channel;
    }
    if (const char* text = FailureText(why))
        engine.ReportScriptError(1, tag, text, static_cast<unsigned>(CSoundManager::kMaxChannels));
    else
        engine.ReportScriptError(1, tag, kFileNotLoaded, UnloadedFileCause(tag, "file", kSoundExtensions).c_str());
    return channel;
}

// Starts the channel; a player that fails ends silently, but a lack of memory is told.
void PlayChannel(CVelmora& engine, CSoundManager& manager, uint32_t channel, int32_t fadeInMs, bool loop,
                 CScriptBlock& tag) {
    SoundFailure why = SoundFailure::kNone;
    if (manager.Play(channel, fadeInMs, loop, &why) && why == SoundFailure::kNoMemory)
        engine.ReportScriptError(1, tag, kNoSoundMemory);
}

// "gain" and "pan" of a play tag, set at once on the new channel.
void SetGainAndPan(CSoundManager& manager, uint32_t channel, CScriptBlock& tag) {
    if (HasAttribute(tag, "gain")) manager.FadeVolume(channel, kGainKey, ReadInteger(tag, "gain"), 0);
    if (HasAttribute(tag, "pan")) manager.FadePan(channel, ReadInteger(tag, "pan"), 0);
}

}  // namespace

TagTable SoundTags() { return kSoundTags; }

void CVelmora::RecordMusic(const CScriptBlock& tag, bool loop, bool replay) {
    if (replay) return;
    m_saveData->SetMusicPlaying(loop);
    if (loop) m_saveData->GetMusicTag() = tag;
}

void CVelmora::TagSplay(CScriptBlock& tag, bool replay) {
    const bool loop = LoopOr(tag, true);
    if (m_debugSkipTarget == 0) {
        m_musicManager->Stop(m_musicChannel, 0);
        m_musicManager->Stop(m_previousMusicChannel, 0);
        m_musicChannel = LoadChannel(*this, *m_musicManager, tag);
        m_previousMusicChannel = kNoChannel;
        if (m_musicChannel == kNoChannel) return;
        SetGainAndPan(*m_musicManager, m_musicChannel, tag);
        PlayChannel(*this, *m_musicManager, m_musicChannel, IntegerOr(tag, "time", 0), loop, tag);
    }
    RecordMusic(tag, loop, replay);
}

void CVelmora::TagSfadeout(CScriptBlock& tag, bool replay) {
    m_musicManager->Stop(m_musicChannel, IntegerOr(tag, "time", 0));  // the number stays
    if (!replay) m_saveData->SetMusicPlaying(false);
}

void CVelmora::TagSxfade(CScriptBlock& tag, bool replay) {
    const bool loop = LoopOr(tag, true);
    if (m_debugSkipTarget == 0) {
        const int32_t time = IntegerOr(tag, "time", 0);
        m_musicManager->Stop(m_previousMusicChannel, 0);  // a cross-fade still running is cut
        m_previousMusicChannel = m_musicChannel;
        m_musicChannel = LoadChannel(*this, *m_musicManager, tag);
        m_musicManager->Stop(m_previousMusicChannel, time);  // also when the new music did not load
        if (m_musicChannel == kNoChannel) return;
        SetGainAndPan(*m_musicManager, m_musicChannel, tag);
        PlayChannel(*this, *m_musicManager, m_musicChannel, time, loop, tag);
    }
    RecordMusic(tag, loop, replay);
}

void CVelmora::TagSfade(CScriptBlock& tag, bool replay) {
    const std::string gain = ReadAttribute(tag, "gain");
    m_musicManager->FadeVolume(m_musicChannel, kGainKey, ToInteger(gain), IntegerOr(tag, "time", 0));
    if (!replay) m_saveData->GetMusicTag().SetAttribute("gain", gain);  // also while no music is recorded
}

void CVelmora::TagSpan(CScriptBlock& tag, bool replay) {
    const std::string pan = ReadAttribute(tag, "pan");
    m_musicManager->FadePan(m_musicChannel, ToInteger(pan), IntegerOr(tag, "time", 0));
    if (!replay) m_saveData->GetMusicTag().SetAttribute("pan", pan);
}

void CVelmora::TagSeplay(CScriptBlock& tag, bool replay) {
    const bool loop = LoopOr(tag, false);
    const std::string name = ReadAttribute(tag, "id");
    if (m_debugSkipTarget == 0) {
        const auto playing = m_soundEffectIds.find(name);
        if (playing != m_soundEffectIds.end()) m_soundEffectManager->Stop(playing->second, 0);
        if (HasAttribute(tag, "skippable") && ReadInteger(tag, "skippable") != 0 && IsSkipping()) return;
        const uint32_t channel = LoadChannel(*this, *m_soundEffectManager, tag);
        if (channel == kNoChannel) return;
        m_soundEffectIds[name] = channel;
        SetGainAndPan(*m_soundEffectManager, channel, tag);
        const std::string gain = "s.segain." + name;
        if (m_variables->Find(gain))
            m_soundEffectManager->FadeVolume(channel, kEffectGainKey, m_variables->GetInt(gain), 0);
        PlayChannel(*this, *m_soundEffectManager, channel, IntegerOr(tag, "time", 0), loop, tag);
    }
    if (replay) return;
    // A one-shot leaves an empty tag, which a load's replay passes over.
    m_saveData->GetSoundEffectTags()[name] = loop ? tag : CScriptBlock();
}

void CVelmora::TagSefadeout(CScriptBlock& tag, bool replay) {
    const std::string name = ReadAttribute(tag, "id");
    const auto playing = m_soundEffectIds.find(name);
    // The name stays until the frame sees its channel stopped.
    if (playing != m_soundEffectIds.end()) m_soundEffectManager->Stop(playing->second, IntegerOr(tag, "time", 0));
    if (!replay) m_saveData->GetSoundEffectTags().erase(name);
}

void CVelmora::TagSefade(CScriptBlock& tag, bool replay) {
    const std::string name = ReadAttribute(tag, "id");
    const std::string gain = ReadAttribute(tag, "gain");
    const auto playing = m_soundEffectIds.find(name);
    if (playing != m_soundEffectIds.end())
        m_soundEffectManager->FadeVolume(playing->second, kGainKey, ToInteger(gain), IntegerOr(tag, "time", 0));
    if (!replay) m_saveData->GetSoundEffectTags()[name].SetAttribute("gain", gain);
}

void CVelmora::TagSepan(CScriptBlock& tag, bool replay) {
    const std::string name = ReadAttribute(tag, "id");
    const std::string pan = ReadAttribute(tag, "pan");
    const auto playing = m_soundEffectIds.find(name);
    if (playing != m_soundEffectIds.end())
        m_soundEffectManager->FadePan(playing->second, ToInteger(pan), IntegerOr(tag, "time", 0));
    if (!replay) m_saveData->GetSoundEffectTags()[name].SetAttribute("pan", pan);
}

void CVelmora::TagVoice(CScriptBlock& tag, bool replay) {
    if (replay) return;  // the page's replay must not speak
    TagSeplay(tag, false);
    RecordTag(tag, false);
}

void CVelmora::TagEndVoice(CScriptBlock& tag, bool replay) { RecordTag(tag, replay); }

}  // namespace velmora
