// A movie's sound track through the DirectSound stand-in: one streaming
// secondary buffer used as a ring, fed with 16-bit PCM, whose play cursor is
// the movie's clock.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::platform {

class IDirectSound;
class IDirectSoundBuffer;

class CMovieSound {
public:
    // A one-second ring for 16-bit PCM of 1 or 2 channels at rate, at the
    // volume given (hundredths of a decibel). True on failure: no sound device
    // or the format refused.
    [[nodiscard]] bool Open(uint32_t rate, uint16_t channels, int32_t volume);
    void Close();
    void SetVolume(int32_t volume);
    // Moves what fits of pcm into the ring (taking it off pcm's front) and
    // plays; silence keeps the ring from playing old sound again when no
    // PCM waits. Call it often: at least every half second.
    void Feed(std::vector<uint8_t>& pcm);
    double GetSeconds();  // of sound played since Open, silence included
    bool IsDrained();     // every byte of PCM fed has been played

private:
    void Advance();  // reads the play cursor into m_played
    void Write(const uint8_t* bytes, uint32_t count);  // null bytes: silence

    std::shared_ptr<IDirectSound> m_device;
    std::shared_ptr<IDirectSoundBuffer> m_buffer;
    uint32_t m_size = 0;
    uint32_t m_bytesPerSecond = 0;
    uint32_t m_lastCursor = 0;
    uint64_t m_written = 0;  // bytes written into the ring since Open
    uint64_t m_played = 0;   // bytes the play cursor has passed
    uint64_t m_dataEnd = 0;  // m_written after the last PCM byte
    bool m_playing = false;
};

}  // namespace velmora::platform
