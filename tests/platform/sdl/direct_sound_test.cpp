// The device layer's buffers: what CreateSoundBuffer refuses, locking and
// unlocking, cursors, status, volume and pan, over the device's mixer.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/direct_sound.h"
#include "platform/sdl/sound_mixer.h"

namespace velmora::platform {
namespace {

// Each test gets a device handle, the process's mixer and a priority cooperative level; it then
// checks exact cursors and samples after its own Pull calls, such as a play cursor of 120 bytes
// after 30 stereo 16-bit frames.
class DirectSoundTest : public testing::Test {
protected:
    void SetUp() override {
        // The device is opened before the mixer is fetched: GetSoundMixer returns an empty pointer
        // while no device is open, as ClosedDeviceOpensAgain shows, and the ASSERT below would
        // then end the test.
        ASSERT_EQ(DirectSoundCreate(&m_device), DS_OK);
        HoldSoundOutput(true);
        m_mixer = GetSoundMixer();
        ASSERT_TRUE(m_mixer);
        EXPECT_EQ(m_device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    // Google Test runs TearDown even after an ASSERT fails, so the hold taken in SetUp is always
    // released.
    void TearDown() override { HoldSoundOutput(false); }

    // Builds a PCM format whose block align and byte rate agree with its bits, channels and rate:
    // 16 bits, 2 channels, 44100 Hz gives a block of 16 / 8 * 2 = 4 bytes and 4 * 44100 = 176400
    // bytes a second. Tests break one field afterwards to reach a refusal.
    static WAVEFORMATEX Format(uint16_t bits, uint16_t channels, uint32_t rate) {
        WAVEFORMATEX format;
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = channels;
        format.nSamplesPerSec = rate;
        format.wBitsPerSample = bits;
        format.nBlockAlign = static_cast<uint16_t>(bits / 8 * channels);
        format.nAvgBytesPerSec = format.nBlockAlign * rate;
        return format;
    }
    // The flags ask for volume, pan and the second form of GetCurrentPosition; format is passed by
    // address, so it must outlive the call.
    HRESULT Create(const WAVEFORMATEX& format, uint32_t bytes, std::shared_ptr<IDirectSoundBuffer>* buffer) {
        DSBUFFERDESC description;
        description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_GETCURRENTPOSITION2;
        description.dwBufferBytes = bytes;
        description.lpwfxFormat = &format;
        return m_device->CreateSoundBuffer(&description, buffer);
    }
    // Writes bytes at offset through Lock and Unlock.
    void Write(IDirectSoundBuffer& buffer, uint32_t offset, const std::vector<uint8_t>& bytes) {
        void* part1 = nullptr;
        void* part2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        // When the range passes the buffer's end, Lock splits it: part1 runs to the end and part2
        // continues from offset 0. Writing 4 bytes at offset 6 of an 8-byte buffer gives 2 bytes
        // in each part.
        ASSERT_EQ(buffer.Lock(offset, static_cast<uint32_t>(bytes.size()), &part1, &bytes1, &part2, &bytes2, 0), DS_OK);
        std::memcpy(part1, bytes.data(), bytes1);
        if (bytes2 != 0) std::memcpy(part2, bytes.data() + bytes1, bytes2);
        ASSERT_EQ(buffer.Unlock(part1, bytes1, part2, bytes2), DS_OK);
    }
    // Mix always yields interleaved stereo 16-bit samples, two per frame, whatever the buffer's
    // own format; a mono buffer's sample appears on both sides.
    std::vector<int16_t> Pull(uint32_t frames) {
        std::vector<int16_t> out(2 * frames);
        m_mixer->Mix(out.data(), frames);
        return out;
    }

    std::shared_ptr<IDirectSound> m_device;
    // Kept so that ClosedDeviceOpensAgain can compare against the mixer in use before the close;
    // holding it keeps that mixer alive.
    std::shared_ptr<CSoundMixer> m_mixer;
};

TEST_F(DirectSoundTest, SecondaryBuffersTakeWhatTheDeviceTakes) {
    WAVEFORMATEX badBlock = Format(16, 2, 44100);
    // Block align 2 contradicts 16-bit stereo, which needs 4.
    badBlock.nBlockAlign = 2;
    WAVEFORMATEX badRate = Format(16, 2, 44100);
    // One byte a second more than 4 * 44100 = 176400.
    badRate.nAvgBytesPerSec += 1;
    WAVEFORMATEX floats = Format(32, 2, 44100);
    floats.wFormatTag = 3;
    const struct {
        const char* name;
        WAVEFORMATEX format;
        uint32_t bytes;
        HRESULT result;
    } kCases[] = {
        {"16-bit stereo", Format(16, 2, 44100), 4096, DS_OK},
        {"8-bit mono", Format(8, 1, 22050), 4, DS_OK},
        {"lowest rate", Format(16, 1, 100), 100, DS_OK},
        {"highest rate", Format(16, 1, 200000), 100, DS_OK},
        {"largest", Format(8, 1, 8000), DSBSIZE_MAX, DS_OK},
        {"24-bit", Format(24, 2, 48000), 600, DSERR_BADFORMAT},
        {"32-bit", Format(32, 1, 48000), 600, DSERR_BADFORMAT},
        {"float", floats, 600, DSERR_BADFORMAT},
        {"three channels", Format(16, 3, 44100), 600, DSERR_BADFORMAT},
        {"no channels", Format(16, 0, 44100), 600, DSERR_BADFORMAT},
        {"rate too low", Format(16, 2, 99), 600, DSERR_INVALIDPARAM},
        {"rate too high", Format(16, 2, 200001), 600, DSERR_INVALIDPARAM},
        {"block align", badBlock, 600, DSERR_INVALIDPARAM},
        {"byte rate", badRate, 600, DSERR_INVALIDPARAM},
        {"too small", Format(8, 1, 8000), 3, DSERR_INVALIDPARAM},
        {"too large", Format(8, 1, 8000), DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
    };
    // Rates from 100 to 200000 Hz and sizes from 4 bytes to DSBSIZE_MAX are accepted. Unsupported
    // sample sizes, tags or channel counts give DSERR_BADFORMAT; out-of-range rates and sizes, and
    // inconsistent layouts, give DSERR_INVALIDPARAM.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<IDirectSoundBuffer> buffer;
        EXPECT_EQ(Create(c.format, c.bytes, &buffer), c.result);
        // The out pointer is set exactly when creation succeeds.
        EXPECT_EQ(buffer != nullptr, c.result == DS_OK);
    }
    // A secondary description with no format, and a null description, are both refused.
    DSBUFFERDESC noFormat;
    noFormat.dwBufferBytes = 100;
    std::shared_ptr<IDirectSoundBuffer> buffer;
    EXPECT_EQ(m_device->CreateSoundBuffer(&noFormat, &buffer), DSERR_INVALIDPARAM);
    EXPECT_EQ(m_device->CreateSoundBuffer(nullptr, &buffer), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, PrimaryBufferTakesAnyFormat) {
    DSBUFFERDESC description;
    description.dwFlags = DSBCAPS_PRIMARYBUFFER;
    std::shared_ptr<IDirectSoundBuffer> primary;
    ASSERT_EQ(m_device->CreateSoundBuffer(&description, &primary), DS_OK);
    const WAVEFORMATEX format = Format(16, 2, 22050);
    EXPECT_EQ(primary->SetFormat(&format), DS_OK);
    void* part = nullptr;
    uint32_t bytes = 0;
    // A primary buffer holds no bytes of its own, so there is nothing to lock.
    EXPECT_TRUE(FAILED(primary->Lock(0, 4, &part, &bytes, nullptr, nullptr, 0)));
    description.dwBufferBytes = 4;  // a primary buffer has no size of its own
    EXPECT_EQ(m_device->CreateSoundBuffer(&description, &primary), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, LockWrapsRoundTheEndAndKeepsWhatIsNotWritten) {
    std::shared_ptr<IDirectSoundBuffer> buffer;
    ASSERT_EQ(Create(Format(16, 1, 44100), 8, &buffer), DS_OK);  // four frames
    Write(*buffer, 0, {1, 0, 2, 0, 3, 0, 4, 0});
    Write(*buffer, 6, {9, 0, 8, 0});  // the last frame and the first

    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    // Offset 2 plus 4 bytes ends at byte 6, short of 8, so nothing wraps and part2 stays empty.
    ASSERT_EQ(buffer->Lock(2, 4, &part1, &bytes1, &part2, &bytes2, 0), DS_OK);
    EXPECT_EQ(bytes1, 4u);
    EXPECT_EQ(bytes2, 0u);
    EXPECT_EQ(std::memcmp(part1, "\x02\x00\x03\x00", 4), 0);  // the bytes there, to keep or change
    EXPECT_EQ(buffer->Lock(0, 4, &part1, &bytes1, &part2, &bytes2, 0), DSERR_INVALIDPARAM);  // one lock at a time
    EXPECT_EQ(buffer->Unlock(part1, 0, nullptr, 0), DS_OK);                                    // nothing written
    EXPECT_EQ(buffer->Unlock(part1, 0, nullptr, 0), DSERR_INVALIDPARAM);                       // not locked

    const struct {
        uint32_t offset, bytes;
    } kRefused[] = {{8, 1}, {0, 0}, {0, 9}};
    for (const auto& c : kRefused) EXPECT_EQ(buffer->Lock(c.offset, c.bytes, &part1, &bytes1, &part2, &bytes2, 0),
                                             DSERR_INVALIDPARAM);

    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    // Frame 0 is 8 and frame 3 is 9, from the second Write's two parts. Each mono value is copied
    // to both channels. The fifth frame is silent because the buffer is not looping and has ended.
    EXPECT_EQ(Pull(5), (std::vector<int16_t>{8, 8, 2, 2, 3, 3, 9, 9, 0, 0}));
}

TEST_F(DirectSoundTest, CursorStatusVolumeAndPan) {
    std::shared_ptr<IDirectSoundBuffer> buffer;
    ASSERT_EQ(Create(Format(16, 2, 44100), 400, &buffer), DS_OK);  // 100 frames
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100; ++i) bytes.insert(bytes.end(), {0x10, 0x27, 0x10, 0x27});  // 10000, 10000
    Write(*buffer, 0, bytes);
    uint32_t status = 99, play = 99, write = 99;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    (void)Pull(30);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 120u);
    EXPECT_EQ(buffer->SetCurrentPosition(398), DS_OK);  // to the start of its frame
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 396u);
    // 400 equals the size, one past the last valid offset.
    EXPECT_EQ(buffer->SetCurrentPosition(400), DSERR_INVALIDPARAM);

    // Volume is in hundredths of a decibel: -2000 is -20 dB, an amplitude of 0.1, so 10000 becomes
    // 1000 on the left.
    EXPECT_EQ(buffer->SetVolume(-2000), DS_OK);
    EXPECT_EQ(buffer->SetPan(-602), DS_OK);  // the right side at half
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    // The refused calls leave -2000 and -602 in place, which the samples below confirm.
    EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
    const std::vector<int16_t> out = Pull(1);
    // The right channel's extra -6.02 dB halves 1000 to 500.
    EXPECT_NEAR(out[0], 1000, 1);
    EXPECT_NEAR(out[1], 500, 1);

    ASSERT_EQ(buffer->Stop(), DS_OK);
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 0u);  // 396 + 4 wrapped; Stop keeps it
    // A stopped buffer adds nothing to the mix.
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(buffer->Restore(), DS_OK);
}

TEST_F(DirectSoundTest, OneDeviceForEveryHandle) {
    std::shared_ptr<IDirectSound> second;
    ASSERT_EQ(DirectSoundCreate(&second), DS_OK);
    // A second handle shares the one mixer instead of opening another.
    EXPECT_EQ(GetSoundMixer(), m_mixer);
    std::shared_ptr<IDirectSoundBuffer> buffer;
    ASSERT_EQ(Create(Format(8, 1, 8000), 16, &buffer), DS_OK);
    second.reset();
    m_device.reset();
    EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);  // a buffer outlives the handles
    // A null out pointer is refused.
    EXPECT_EQ(DirectSoundCreate(nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, ClosedDeviceOpensAgain) {
    std::shared_ptr<IDirectSoundBuffer> buffer;
    ASSERT_EQ(Create(Format(16, 2, 44100), 64, &buffer), DS_OK);
    CloseSoundDevice();
    EXPECT_FALSE(GetSoundMixer());
    uint32_t status = 0;
    EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);  // still there, heard by no one
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    std::shared_ptr<IDirectSound> again;
    ASSERT_EQ(DirectSoundCreate(&again), DS_OK);
    EXPECT_TRUE(GetSoundMixer());
    // m_mixer still holds the old mixer, so the new one cannot reuse its address; the inequality
    // therefore shows that a fresh mixer was opened.
    EXPECT_NE(GetSoundMixer(), m_mixer);
}

}  // namespace
}  // namespace velmora::platform
