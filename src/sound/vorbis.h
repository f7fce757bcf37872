// Ogg Vorbis files, decoded to 16-bit PCM as they play, from the file or
// from a copy of it in memory.
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/sound.h"

namespace velmora {

class CVorbis : public ISound {
public:
    CVorbis();
    CVorbis(const CVorbis&) = delete;
    CVorbis& operator=(const CVorbis&) = delete;
    ~CVorbis() override;

    // Starts the decoder at the file's position; true when it is no Vorbis
    // stream. A chained stream plays up to its first link of another rate or
    // channel count (noted: NoteSoundPartRefused). Pairs an "_a" file with
    // its "_b" loop part.
    [[nodiscard]] bool Open(std::shared_ptr<CFile> file) override;
    void Preload() override;  // the whole compressed file into memory, the loop part's too
    // kSoundReadError without a file; past the end it goes on in the loop part.
    uint32_t Read(void* buffer, uint32_t count) override;
    void Rewind() override;  // re-opens the decoder; a failed re-open leaves the source unreadable
    uint32_t GetSampleRate() const override { return m_sampleRate; }
    uint16_t GetBitsPerSample() const override { return 16; }
    uint16_t GetChannels() const override { return m_channels; }
    uint32_t GetDataSize() const override { return m_dataSize; }
    uint32_t GetLoopDataSize() const override { return m_loop ? m_loop->GetDataSize() : 0; }

    // The decoder's reading of the file or the memory image.
    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* source);
    static int SeekCallback(void* source, ogg_int64_t offset, int origin);
    static int CloseCallback(void* source);
    static long TellCallback(void* source);

private:
    [[nodiscard]] bool OpenDecoder();  // true on failure

    ov_callbacks m_callbacks;
    std::shared_ptr<CFile> m_file;
    std::shared_ptr<std::vector<uint8_t>> m_image;  // the compressed file after Preload
    uint32_t m_imagePosition = 0;
    uint32_t m_imageSize = 0;
    uint32_t m_sampleRate = 0;
    uint16_t m_channels = 0;
    uint32_t m_dataSize = 0;  // frames x channels x 2, of the links played
    OggVorbis_File m_decoder;
    long m_links = 0;            // the links played: those before the first of another format
    bool m_linksEnded = false;   // the decoder has passed the last link played, until a rewind
    std::shared_ptr<ISound> m_loop;
    bool m_loopActive = false;
};

std::shared_ptr<CVorbis> MakeVorbis();

}  // namespace velmora
