// Reading RIFF WAVE files: the chunk walk, and data read straight from the file.
#include "sound/wave.h"

#include <algorithm>
#include <cstring>

#include "resources/file.h"
#include "sound/loop_part.h"
#include "sound/wave_samples.h"

namespace velmora {

namespace {

// Little-endian reads that fail (true) on a short read.
bool ReadBytes(CFile& file, void* out, uint32_t count) { return file.Read(out, count) != count; }

bool ReadU16(CFile& file, uint16_t& value) {
    uint8_t b[2];
    if (ReadBytes(file, b, 2)) return true;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return false;
}

bool ReadU32(CFile& file, uint32_t& value) {
    uint8_t b[4];
    if (ReadBytes(file, b, 4)) return true;
    value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
            (static_cast<uint32_t>(b[3]) << 24);
    return false;
}

bool ReadId(CFile& file, char (&id)[4]) { return ReadBytes(file, id, 4); }

bool IsId(const char (&id)[4], const char* name) { return std::memcmp(id, name, 4) == 0; }

// Reads chunk headers until one named name; its size goes to size. Other
// chunks are skipped by exactly their size (no pad byte for odd sizes).
bool FindChunk(CFile& file, const char* name, uint32_t& size) {
    char id[4];
    if (ReadId(file, id)) return true;
    for (;;) {
        if (ReadU32(file, size)) return true;
        if (IsId(id, name)) return false;
        // A size past 2 GB would seek backwards and could walk the same chunks for ever.
        if (size > 0x7FFFFFFF || file.Seek(static_cast<int32_t>(size), SEEK_CUR) != 0) return true;
        if (ReadId(file, id)) return true;
    }
}

// Reads the rest of an extensible header, from its extra size on, and gives
// the format tag its sub-format stands for; true on a short read. The extra
// size, valid bits (played as the samples' size says) and channel mask are
// passed over.
bool ReadSubFormat(CFile& file, uint16_t& formatTag) {
    uint8_t guid[16];
    if (file.Seek(8, SEEK_CUR) != 0 || ReadBytes(file, guid, 16)) return true;
    formatTag = WaveSubFormat(guid);
    return false;
}

}  // namespace

uint16_t WaveSubFormat(const uint8_t (&guid)[16]) {
    // {0000tttt-0000-0010-8000-00AA00389B71}, the tag little-endian first.
    static const uint8_t kTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    if (std::memcmp(guid + 2, kTail, sizeof kTail) != 0) return 0;
    return static_cast<uint16_t>(guid[0] | guid[1] << 8);
}

bool CWave::Open(std::shared_ptr<CFile> file) {
    m_open = false;
    if (!file || file->Seek(0, SEEK_SET) != 0) return true;
    char id[4];
    uint32_t riffSize = 0;  // not looked at: the data chunk's own size counts
    if (ReadId(*file, id) || !IsId(id, "RIFF") || ReadU32(*file, riffSize) || ReadId(*file, id) ||
        !IsId(id, "WAVE")) {
        return true;
    }

    uint32_t fmtSize = 0;
    if (FindChunk(*file, "fmt ", fmtSize)) return true;
    const int32_t fmtStart = file->Tell();
    uint16_t formatTag = 0, blockAlign = 0;
    uint32_t bytesPerSecond = 0;
    if (fmtStart < 0 || ReadU16(*file, formatTag) || ReadU16(*file, m_channels) || ReadU32(*file, m_sampleRate) ||
        ReadU32(*file, bytesPerSecond) || ReadU16(*file, blockAlign) || ReadU16(*file, m_bitsPerSample)) {
        return true;
    }
    if (formatTag == kWaveExtensible && (fmtSize < 40 || ReadSubFormat(*file, formatTag))) return true;
    const uint32_t block = m_bitsPerSample / 8 * m_channels;
    if (!FindWaveSamples(formatTag, m_bitsPerSample, m_samples) || m_channels < 1 || m_channels > 2 ||
        bytesPerSecond != block * m_sampleRate || blockAlign != block) {
        return true;
    }
    const int64_t fmtEnd = static_cast<int64_t>(fmtStart) + fmtSize;  // extra format bytes are skipped
    if (fmtEnd > 0x7FFFFFFF || file->Seek(static_cast<int32_t>(fmtEnd), SEEK_SET) != 0) return true;

    uint32_t dataSize = 0;
    if (FindChunk(*file, "data", dataSize)) return true;
    const int32_t dataStart = file->Tell();
    if (dataStart < 0) return true;
    // Whole frames only: a part of one played before the sound starts again
    // would shift every sample after it. Samples converted play as 16-bit.
    m_dataSize = dataSize - dataSize % block;
    if (m_samples != EWaveSamples::kAsIs) m_bitsPerSample = 16;
    m_dataStart = static_cast<uint32_t>(dataStart);
    m_file = file;
    m_position = 0;
    m_open = true;
    m_loop = OpenLoopPart(*file, *this, [] { return std::make_shared<CWave>(); });
    return false;
}

uint32_t CWave::GetDataSize() const {
    return m_samples == EWaveSamples::kAsIs ? m_dataSize : m_dataSize / WaveSampleBytes(m_samples) * 2;
}

uint32_t CWave::Read(void* buffer, uint32_t count) {
    if (m_loopActive) return m_loop->Read(buffer, count);
    if (!m_open) return 0;
    uint32_t n = 0;
    if (m_samples == EWaveSamples::kAsIs) {
        const uint32_t wanted = std::min(m_dataSize - m_position, count);
        n = static_cast<uint32_t>(m_file->Read(buffer, wanted));
        m_position += n;
        // The file ends before its data does: up to its last whole frame.
        if (n < wanted) n -= std::min(n, m_position % (m_bitsPerSample / 8 * m_channels));
    } else {
        n = ReadConverted(static_cast<uint8_t*>(buffer), count);
    }
    if (m_position < m_dataSize || !m_loop) return n;
    m_loopActive = true;
    return n + m_loop->Read(static_cast<uint8_t*>(buffer) + n, count - n);  // a WAVE loop part reads no error
}

uint32_t CWave::ReadConverted(uint8_t* out, uint32_t count) {
    const uint32_t size = WaveSampleBytes(m_samples);
    uint8_t raw[4080];  // whole samples of every size converted
    uint32_t samples = std::min(count / 2, (m_dataSize - m_position) / size);
    uint32_t written = 0;
    while (samples > 0) {
        const uint32_t wanted = std::min<uint32_t>(samples, sizeof raw / size) * size;
        const auto got = static_cast<uint32_t>(m_file->Read(raw, wanted));
        m_position += got;
        ConvertWaveSamples(m_samples, raw, got / size, out + written);
        written += got / size * 2;
        if (got < wanted) {  // the file ends before its data does: up to its last whole frame
            written -= std::min(written, m_position / size % m_channels * 2);
            break;
        }
        samples -= wanted / size;
    }
    return written;
}

void CWave::Rewind() {
    if (m_loopActive) {
        m_loop->Rewind();  // the intro is not heard again
    } else if (m_open) {
        (void)m_file->Seek(static_cast<int32_t>(m_dataStart), SEEK_SET);
        m_position = 0;
    }
}

}  // namespace velmora
