// CMovieSound: the ring buffer's bookkeeping over the play cursor.
#include "platform/media/movie_sound.h"

#include <algorithm>
#include <cstring>

#include "platform/direct_sound.h"

namespace velmora::platform {

// Returns true on failure, as the decoder's Open does; a channel count or rate the device does not
// take is refused before any device is made.
bool CMovieSound::Open(uint32_t rate, uint16_t channels, int32_t volume) {
    Close();
    if (channels < 1 || channels > 2 || rate < DSBFREQUENCY_MIN || rate > DSBFREQUENCY_MAX) return true;
    if (FAILED(DirectSoundCreate(&m_device))) return true;
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<uint16_t>(channels * 2);
    // For 48000 Hz stereo a block is 4 bytes and a second 192000 bytes, which is also the ring's
    // size.
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    DSBUFFERDESC description;
    description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    description.dwBufferBytes = format.nAvgBytesPerSec;  // one second
    description.lpwfxFormat = &format;
    if (FAILED(m_device->CreateSoundBuffer(&description, &m_buffer))) {
        Close();
        return true;
    }
    m_size = description.dwBufferBytes;
    m_bytesPerSecond = format.nAvgBytesPerSec;
    SetVolume(volume);
    return false;
}

void CMovieSound::Close() {
    // The buffer is stopped before it is let go, and the counters return to zero so that a later
    // Open starts on a fresh ring.
    if (m_buffer) (void)m_buffer->Stop();
    m_buffer.reset();
    m_device.reset();
    m_size = m_bytesPerSecond = m_lastCursor = 0;
    m_written = m_played = m_dataEnd = 0;
    m_playing = false;
}

void CMovieSound::SetVolume(int32_t volume) {
    if (m_buffer) (void)m_buffer->SetVolume(std::clamp(volume, DSBVOLUME_MIN, DSBVOLUME_MAX));
}

void CMovieSound::Advance() {
    uint32_t cursor = 0;
    if (!m_playing || FAILED(m_buffer->GetCurrentPosition(&cursor, nullptr))) return;
    // The cursor's distance since the last call, taken round the ring: in a 192000-byte ring, a
    // cursor moved from 190000 to 2000 adds 4000.
    m_played += (cursor + m_size - m_lastCursor) % m_size;
    m_lastCursor = cursor;
    m_played = std::min(m_played, m_written);  // a cursor past what was written replays nothing new
}

void CMovieSound::Write(const uint8_t* bytes, uint32_t count) {
    void* part[2] = {nullptr, nullptr};
    uint32_t size[2] = {0, 0};
    // A span that wraps past the ring's end comes back as two parts; a failed lock leaves
    // m_written where it was.
    if (FAILED(m_buffer->Lock(static_cast<uint32_t>(m_written % m_size), count, &part[0], &size[0], &part[1],
                              &size[1], 0)))
        return;
    for (int i = 0; i < 2; ++i) {
        if (!part[i]) continue;
        if (bytes) {
            std::memcpy(part[i], bytes, size[i]);
            bytes += size[i];
        } else {
            std::memset(part[i], 0, size[i]);
        }
    }
    (void)m_buffer->Unlock(part[0], size[0], part[1], size[1]);
    m_written += count;
}

void CMovieSound::Feed(std::vector<uint8_t>& pcm) {
    if (!m_buffer) return;
    Advance();
    // A quarter of the ring stays unwritten before the cursor, which moves on while we write.
    const uint64_t ahead = m_written - m_played;
    const uint64_t limit = m_size - m_size / 4;
    // Room keeps what is written but unplayed within three quarters of the ring: in 192000 bytes,
    // 100000 ahead leaves 44000, cut to whole 4-byte blocks.
    uint32_t room = ahead < limit ? static_cast<uint32_t>(limit - ahead) : 0;
    room -= room % 4;
    const uint32_t data = std::min<uint32_t>(room, static_cast<uint32_t>(pcm.size() - pcm.size() % 4));
    if (data > 0) {
        Write(pcm.data(), data);
        pcm.erase(pcm.begin(), pcm.begin() + data);
        // Only real sound moves m_dataEnd; silence written after it does not.
        m_dataEnd = m_written;
    }
    // Starved: silence, so that the ring does not play what it played before.
    if (m_written - m_played < m_size / 4 && room > data) Write(nullptr, std::min(room - data, m_size / 4));
    if (!m_playing && m_written > 0) {
        // Looping play begins on the first Feed that has written anything; a failed Play is tried
        // again on the next Feed.
        m_playing = SUCCEEDED(m_buffer->Play(0, 0, DSBPLAY_LOOPING));
    }
}

double CMovieSound::GetSeconds() {
    if (!m_buffer || m_bytesPerSecond == 0) return 0;
    Advance();
    return static_cast<double>(m_played) / m_bytesPerSecond;
}

bool CMovieSound::IsDrained() {
    if (!m_buffer) return true;
    Advance();
    // True once the cursor has passed the last real sound written, the silence after it aside.
    return m_played >= m_dataEnd;
}

}  // namespace velmora::platform
