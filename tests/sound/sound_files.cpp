// Test sound files: WAVE writing, Vorbis encoding, recording and memory files.
#include "sound_files.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "sound/sound_notes.h"

namespace velmora {

namespace {

// Writes the low 16 bits of v, low byte first, as RIFF's little-endian fields need.
void PutU16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Writes 32 bits little-endian as two 16-bit halves, low half first.
void PutU32(std::string& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// A RIFF chunk is the id, then the body's byte count, then the body. The id is written as given
// and is not checked to be four characters.
void PutChunk(std::string& out, const std::string& id, const std::string& body) {
    out += id;
    PutU32(out, static_cast<uint32_t>(body.size()));
    out += body;
}

// A file that records in its factory every name it is asked to open, then opens the name as a
// plain CFile does.
class CRecordingFile : public CFile {
public:
    explicit CRecordingFile(CRecordingFileFactory* factory) : m_factory(factory) {}
    // Clones record into the same factory, so files opened through a clone are also listed; the
    // flag is ignored.
    std::unique_ptr<CFile> Clone(bool) const override { return std::make_unique<CRecordingFile>(m_factory); }
    bool Open(const std::string& name) override {
        m_factory->opens.push_back(name);
        return CFile::Open(name);
    }

private:
    // Not owned: the factory must outlive every file it made.
    CRecordingFileFactory* m_factory;
};

}  // namespace

// The block size is bits / 8 * channels, so 16-bit stereo gives 4 and a byte rate of 4 * rate.
// byteRateDelta moves the byte rate away from that, and fmtExtra is appended after the bits field.
// Chunks go in the order before, "fmt ", between, "data". The RIFF size counts "WAVE" and every
// chunk.
std::string MakeWave(const SWaveSpec& spec) {
    std::string fmt;
    const uint32_t block = spec.bits / 8 * spec.channels;
    PutU16(fmt, spec.formatTag);
    PutU16(fmt, spec.channels);
    PutU32(fmt, spec.rate);
    PutU32(fmt, block * spec.rate + spec.byteRateDelta);
    PutU16(fmt, block);
    PutU16(fmt, spec.bits);
    fmt += spec.fmtExtra;

    std::string body = "WAVE";
    for (const auto& chunk : spec.before) PutChunk(body, chunk.id, chunk.body);
    PutChunk(body, "fmt ", fmt);
    for (const auto& chunk : spec.between) PutChunk(body, chunk.id, chunk.body);
    PutChunk(body, "data", spec.data);
    std::string file = "RIFF";
    PutU32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

std::string EncodeVorbis(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples, int serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    // This uses VBR quality 0.3. An empty string means the encoder could not be set up for this
    // rate and channel count.
    if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), 0.3f) != 0) return {};
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::string out;
    ogg_page page;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // The three header packets are flushed onto their own pages before any audio, as Vorbis in Ogg
    // requires.
    while (ogg_stream_flush(&stream, &page) != 0) {
        out.append(reinterpret_cast<char*>(page.header), page.header_len);
        out.append(reinterpret_cast<char*>(page.body), page.body_len);
    }

    // A trailing partial frame is dropped, since only whole frames are encoded.
    const size_t frames = samples.size() / channels;
    size_t done = 0;
    bool ending = false;
    while (!ending) {
        const size_t count = std::min<size_t>(4096, frames - done);
        // Writing 0 frames marks the end of the stream, so the encoder emits its last blocks. The
        // loop then ends after draining them.
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);
            ending = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                // Interleaved int16 samples are split into one float channel each, scaled by 1 /
                // 32768 into [-1, 1).
                for (uint16_t c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    out.append(reinterpret_cast<char*>(page.header), page.header_len);
                    out.append(reinterpret_cast<char*>(page.body), page.body_len);
                }
            }
        }
    }
    // The final flush writes out the partly filled last page, which pageout holds back.
    while (ogg_stream_flush(&stream, &page) != 0) {
        out.append(reinterpret_cast<char*>(page.header), page.header_len);
        out.append(reinterpret_cast<char*>(page.body), page.body_len);
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Each sample is start + (i % 2000) * 7 + c * 1000, wrapped to int16. With start 0, frame 1 gives
// 7 on channel 0 and 1007 on channel 1. The pattern repeats every 2000 frames.
std::vector<int16_t> Ramp(uint32_t frames, uint16_t channels, int16_t start) {
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < channels; ++c) {
            samples.push_back(static_cast<int16_t>(start + static_cast<int32_t>(i % 2000) * 7 + c * 1000));
        }
    }
    return samples;
}

std::vector<int16_t> Noise(uint32_t frames, uint16_t channels, uint32_t seed) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    // The seed is spread by a multiply first, then each sample steps a linear congruential
    // generator. The same seed always gives the same samples.
    uint32_t state = seed * 2654435761u + 1;
    for (int16_t& sample : samples) {
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits taken modulo 16001, less 8000, keep every sample in [-8000, 8000].
        sample = static_cast<int16_t>(static_cast<int32_t>(state >> 16) % 16001 - 8000);
    }
    return samples;
}

// Bytes are read as little-endian pairs, and an odd last byte is dropped.
std::vector<int16_t> FromBytes(const std::string& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

std::string ToBytes(const std::vector<int16_t>& samples) {
    std::string out;
    for (const int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
    return out;
}

// Each refusal becomes "file link N: format, not played;", and all of them are joined into one
// string for comparison.
std::string TakeRefusals() {
    std::string out;
    for (const SSoundPartRefused& part : TakeSoundPartRefusals())
        out += part.file + " link " + std::to_string(part.link) + ": " + part.format + ", not " + part.played + ";";
    return out;
}

// CFile::Open returns false on success. A failure is recorded against the path, but the file is
// still returned so the test can go on.
std::shared_ptr<CFile> OpenFile(const std::string& path) {
    auto file = std::make_shared<CFile>();
    EXPECT_FALSE(file->Open(path)) << path;
    return file;
}

// Reading stops at the limit, at a zero read, or at a read claiming more than was asked, which is
// treated as the end. The output can pass the limit by less than one chunk.
std::string ReadToEnd(ISound& sound, uint32_t chunk, size_t limit) {
    std::string out;
    std::string buffer(chunk, '\0');
    while (out.size() < limit) {
        const uint32_t n = sound.Read(buffer.data(), chunk);
        if (n == 0 || n > chunk) break;
        out.append(buffer.data(), n);
    }
    return out;
}

std::shared_ptr<CFile> CRecordingFileFactory::Create() { return std::make_shared<CRecordingFile>(this); }

CMemoryFile::CMemoryFile(std::string bytes, std::string name) : m_bytes(std::move(bytes)) { SetName(name); }

// The clone is built from an empty string, so it holds none of this file's bytes.
std::unique_ptr<CFile> CMemoryFile::Clone(bool) const { return std::make_unique<CMemoryFile>(""); }

// The name is ignored; the bytes and position are left as they are.
bool CMemoryFile::Open(const std::string&) { return true; }

uint64_t CMemoryFile::Read(void* buffer, uint64_t count) {
    if (m_broken) return 0;
    // A read copies at most what lies between the position and the end, so it returns 0 at the
    // end.
    const uint64_t n = std::min<uint64_t>(count, m_bytes.size() - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += static_cast<int32_t>(n);
    return n;
}

// An origin other than SEEK_SET or SEEK_CUR counts from the end. A target outside [0, size]
// returns -1 and keeps the position, and the end itself is allowed. With 100 bytes, Seek(-10,
// SEEK_END) moves to 90 and returns 0.
int32_t CMemoryFile::Seek(int32_t offset, int32_t origin) {
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? m_position : static_cast<int64_t>(m_bytes.size());
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(m_bytes.size())) return -1;
    m_position = static_cast<int32_t>(target);
    return 0;
}

uint32_t CBytesSound::Read(void* buffer, uint32_t count) {
    ++reads;
    // The overrideRead-th call returns overrideResult without copying or moving the position, so a
    // test can inject one odd result, such as a count larger than asked.
    if (reads == overrideRead) return overrideResult;
    const size_t n = std::min<size_t>(count, m_pcm.size() - m_position);
    std::memcpy(buffer, m_pcm.data() + m_position, n);
    m_position += n;
    return static_cast<uint32_t>(n);
}

}  // namespace velmora
