// The software mixer: linear resampling of each voice to the output rate,
// gains from volume and pan, and a clamped 16-bit sum.
#include "platform/sdl/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace velmora::platform {

namespace {

// Scales the low 32 bits of a 32.32 position to a fraction in [0, 1); for example, 0x80000000
// gives 0.5.
constexpr float kFraction = 1.0f / 4294967296.0f;

// One frame as left and right values in 16-bit units; mono goes to both sides.
template <int Bits, int Channels>
inline void ReadFrame(const uint8_t* data, uint32_t frame, float& left, float& right) {
    if constexpr (Bits == 8) {
        const uint8_t* p = data + static_cast<size_t>(frame) * Channels;
        // Recentres unsigned 8-bit samples on zero and scales them to the 16-bit range: byte 0
        // gives -32768, 128 gives 0 and 255 gives 32512.
        left = static_cast<float>((static_cast<int32_t>(p[0]) - 128) * 256);
        right = Channels == 2 ? static_cast<float>((static_cast<int32_t>(p[Channels - 1]) - 128) * 256) : left;
    } else {
        const uint8_t* p = data + static_cast<size_t>(frame) * Channels * 2;
        // Builds the little-endian 16-bit sample from its two bytes; 0x00 then 0x80 reads as
        // -32768.
        left = static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8)));
        right = Channels == 2 ? static_cast<float>(static_cast<int16_t>(p[2] | (p[3] << 8))) : left;
    }
}

// A frame of the voice, or silence past the frames it stores.
template <int Bits, int Channels>
inline void ReadStoredFrame(const uint8_t* data, uint32_t stored, uint32_t frame, float& left, float& right) {
    // Data may hold fewer frames than frameCount, so any frame at or past stored reads as zero
    // instead of reading past the vector.
    if (frame < stored) return ReadFrame<Bits, Channels>(data, frame, left, right);
    left = right = 0.0f;
}

// Adds up to frames output frames of one voice into the accumulator.
template <int Bits, int Channels>
void MixVoice(SMixerVoice& voice, float* accumulator, uint32_t frames) {
    const uint8_t* data = voice.data.data();
    // A trailing partial frame in data is not counted.
    const uint32_t stored = static_cast<uint32_t>(voice.data.size() / voice.blockAlign);  // later frames are silent
    const uint32_t count = voice.frameCount;
    // The buffer length in the same 32.32 form as position; 1000 frames give 1000 << 32.
    const uint64_t end = static_cast<uint64_t>(count) << 32;
    const uint64_t step = voice.step;
    const float gainLeft = voice.gainLeft;
    const float gainRight = voice.gainRight;
    uint64_t position = voice.position;
    float left = 0.0f, right = 0.0f, nextLeft = 0.0f, nextRight = 0.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        // A voice played once clears playing and rewinds to 0, and this voice adds nothing to the
        // rest of the chunk; a looping voice wraps by modulo, which also covers a step longer than
        // the buffer.
        if (position >= end) {
            if (!voice.looping) {  // a buffer played once stops at its end, as a device buffer does
                voice.playing = false;
                position = 0;
                break;
            }
            position %= end;
        }
        const uint32_t frame = static_cast<uint32_t>(position >> 32);
        ReadStoredFrame<Bits, Channels>(data, stored, frame, left, right);
        const uint32_t fraction = static_cast<uint32_t>(position);
        if (fraction != 0) {  // between two frames: interpolate to the next one
            // The last frame interpolates toward frame 0 when looping and toward itself otherwise;
            // with count 4 and frame 3, next is 0 or 3.
            const uint32_t next = frame + 1 < count ? frame + 1 : (voice.looping ? 0 : frame);
            ReadStoredFrame<Bits, Channels>(data, stored, next, nextLeft, nextRight);
            // With left 1000, nextLeft 2000 and fraction 0x40000000, t is 0.25 and left becomes
            // 1250.
            const float t = static_cast<float>(fraction) * kFraction;
            left += (nextLeft - left) * t;
            right += (nextRight - right) * t;
        }
        // The accumulator interleaves left and right, two floats per output frame.
        accumulator[2 * i] += left * gainLeft;
        accumulator[2 * i + 1] += right * gainRight;
        position += step;
    }
    // A voice played once may end at or past end; its next mix stops it on the first frame.
    if (voice.looping && position >= end) position %= end;  // the cursor stays inside the buffer
    voice.position = position;
}

}  // namespace

float LevelToGain(int32_t level) {
    // At or below -10000 the gain is exactly zero, and above 0 it is capped at unity; for example,
    // -2000 gives 0.1.
    if (level <= -10000) return 0.0f;
    if (level >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, level / 2000.0));
}

void SMixerVoice::SetRate(uint32_t sourceRate, uint32_t outputRate) {
    // A 22050 Hz source at 44100 Hz output gives a step of 0x80000000, half a source frame per
    // output frame.
    step = (static_cast<uint64_t>(sourceRate) << 32) / outputRate;
}

void SMixerVoice::UpdateGains() {
    const float gain = LevelToGain(volume);
    // Pan 500 scales the left side by 10^(-0.25), about 0.56, and leaves the right side at full
    // volume.
    gainLeft = pan > 0 ? gain * LevelToGain(-pan) : gain;   // panned right: the left side is attenuated
    gainRight = pan < 0 ? gain * LevelToGain(pan) : gain;
}

// The fraction is dropped, so position 2.5 frames with blockAlign 4 reports byte 8.
uint32_t SMixerVoice::GetCursor() const { return static_cast<uint32_t>(position >> 32) * blockAlign; }

// Rounds down to the start of a frame and clears the fraction; byte 7 with blockAlign 4 gives
// frame 1.
void SMixerVoice::SetCursor(uint32_t byteOffset) { position = static_cast<uint64_t>(byteOffset / blockAlign) << 32; }

void SMixerVoice::CopyOut(uint32_t offset, uint8_t* out, uint32_t count) const {
    // An offset past the stored bytes copies nothing, and the whole of out gets the silence value.
    const size_t stored = offset < data.size() ? std::min<size_t>(count, data.size() - offset) : 0;
    if (stored != 0) std::memcpy(out, data.data() + offset, stored);
    std::memset(out + stored, GetSilence(), count - stored);
}

void SMixerVoice::CopyIn(uint32_t offset, const uint8_t* bytes, uint32_t count) {
    const uint8_t silence = GetSilence();
    const size_t end = size_t{offset} + count;
    if (end > data.size()) {
        // Past the stored bytes only what holds sound is kept, in whole frames.
        const auto last = std::find_if(std::make_reverse_iterator(bytes + count), std::make_reverse_iterator(bytes),
                                       [silence](uint8_t byte) { return byte != silence; });
        // Finds the offset just past the last non-silent byte written; if every byte is silent,
        // this is offset itself and data does not grow.
        const size_t sound = offset + static_cast<size_t>(last.base() - bytes);
        // With blockAlign 4, data size 8, offset 8 and the last sound at byte 4 of bytes, sound is
        // 13 and data grows to 16.
        if (sound > data.size()) data.resize((sound + blockAlign - 1) / blockAlign * blockAlign, silence);
    }
    if (offset < data.size()) std::memcpy(data.data() + offset, bytes, std::min<size_t>(count, data.size() - offset));
    // A write that ends inside data leaves the stored tail as it was.
    if (end < data.size()) return;
    // The end was written: silence there is given back.
    const auto last = std::find_if(data.rbegin(), data.rend(), [silence](uint8_t byte) { return byte != silence; });
    // Counts the bytes up to the last non-silent one, rounded up to whole frames; an all-silent
    // buffer empties data.
    const size_t sound = static_cast<size_t>(data.rend() - last);
    data.resize((sound + blockAlign - 1) / blockAlign * blockAlign);
    if (data.size() < data.capacity() / 2) data.shrink_to_fit();
}

CSoundMixer::CSoundMixer(uint32_t outputRate) : m_outputRate(outputRate), m_accumulator(kChunkFrames * 2) {}

void CSoundMixer::AddVoice(std::shared_ptr<SMixerVoice> voice) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_voices.push_back(std::move(voice));
}

void CSoundMixer::RemoveVoice(const SMixerVoice* voice) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(),
                                  [voice](const std::shared_ptr<SMixerVoice>& v) { return v.get() == voice; }),
                   m_voices.end());
}

void CSoundMixer::Mix(int16_t* output, uint32_t frames) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    while (frames > 0) {
        // Chunks of at most kChunkFrames keep the mix within the accumulator; 2500 frames mix as
        // 1024, 1024 and 452.
        const uint32_t chunk = std::min(frames, kChunkFrames);
        MixChunk(output, chunk);
        output += 2 * chunk;
        frames -= chunk;
    }
}

void CSoundMixer::MixChunk(int16_t* output, uint32_t frames) {
    float* accumulator = m_accumulator.data();
    std::fill(accumulator, accumulator + 2 * frames, 0.0f);
    for (const auto& voice : m_voices) {
        // A zero frameCount would make end zero, and the looping wrap divides by it.
        if (!voice->playing || voice->frameCount == 0) continue;
        // Any bitsPerSample other than 8 is mixed as 16-bit, and any channel count other than 2 as
        // mono.
        const int kind = (voice->bitsPerSample == 8 ? 0 : 2) + (voice->channels == 2 ? 1 : 0);
        switch (kind) {
        case 0: MixVoice<8, 1>(*voice, accumulator, frames); break;
        case 1: MixVoice<8, 2>(*voice, accumulator, frames); break;
        case 2: MixVoice<16, 1>(*voice, accumulator, frames); break;
        default: MixVoice<16, 2>(*voice, accumulator, frames); break;
        }
    }
    for (uint32_t i = 0; i < 2 * frames; ++i) {
        // Clamps the sum to the 16-bit range, then truncates toward zero.
        const float sample = std::clamp(accumulator[i], -32768.0f, 32767.0f);
        output[i] = static_cast<int16_t>(sample);
    }
}

}  // namespace velmora::platform
