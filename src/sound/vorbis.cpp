// Decoding Ogg Vorbis through vorbisfile, over a CFile or a memory image.
#include "sound/vorbis.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "resources/file.h"
#include "sound/loop_part.h"
#include "sound/sound_notes.h"

namespace velmora {

CVorbis::CVorbis() : m_callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback} {
    std::memset(&m_decoder, 0, sizeof m_decoder);  // a zeroed decoder is safe to clear
}

CVorbis::~CVorbis() { ov_clear(&m_decoder); }

std::shared_ptr<CVorbis> MakeVorbis() { return std::make_shared<CVorbis>(); }

size_t CVorbis::ReadCallback(void* buffer, size_t size, size_t count, void* source) {
    auto* self = static_cast<CVorbis*>(source);
    if (size == 0) return 0;
    if (self->m_image) {
        const size_t n = std::min<size_t>(self->m_imageSize - self->m_imagePosition, size * count);
        std::memcpy(buffer, self->m_image->data() + self->m_imagePosition, n);
        self->m_imagePosition += static_cast<uint32_t>(n);
        return n / size;
    }
    return static_cast<size_t>(self->m_file->Read(buffer, size * count) / size);
}

int CVorbis::SeekCallback(void* source, ogg_int64_t offset, int origin) {
    auto* self = static_cast<CVorbis*>(source);
    if (self->m_image) {
        const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? self->m_imagePosition : self->m_imageSize;
        // Kept inside the image, so that a read never leaves it.
        self->m_imagePosition = static_cast<uint32_t>(std::clamp<int64_t>(base + offset, 0, self->m_imageSize));
        return 0;
    }
    if (offset < INT32_MIN || offset > INT32_MAX) return -1;
    return self->m_file->Seek(static_cast<int32_t>(offset), origin);
}

int CVorbis::CloseCallback(void*) { return 0; }  // the file belongs to the source

long CVorbis::TellCallback(void* source) {
    auto* self = static_cast<CVorbis*>(source);
    return self->m_image ? static_cast<long>(self->m_imagePosition) : static_cast<long>(self->m_file->Tell());
}

bool CVorbis::OpenDecoder() {
    return ov_test_callbacks(this, &m_decoder, nullptr, 0, m_callbacks) < 0 || ov_test_open(&m_decoder) < 0;
}

bool CVorbis::Open(std::shared_ptr<CFile> file) {
    if (m_file) ov_clear(&m_decoder);
    m_image.reset();
    m_linksEnded = false;
    m_file = std::move(file);
    if (!m_file || OpenDecoder()) {
        m_file.reset();  // vorbisfile has cleared the decoder
        return true;
    }
    const vorbis_info* info = ov_info(&m_decoder, 0);
    m_sampleRate = info ? static_cast<uint32_t>(info->rate) : 0;
    m_channels = info ? static_cast<uint16_t>(info->channels) : 0;
    // A chained file plays up to its first link of another rate or channel count.
    const long links = ov_streams(&m_decoder);
    m_links = 1;
    while (m_links < links) {
        const vorbis_info* link = ov_info(&m_decoder, static_cast<int>(m_links));
        if (!link || static_cast<uint32_t>(link->rate) != m_sampleRate || link->channels != m_channels) {
            NoteSoundPartRefused({m_file->GetName(), static_cast<uint32_t>(m_links + 1),
                                  link ? DescribeSoundFormat(static_cast<uint32_t>(link->rate),
                                                             static_cast<uint16_t>(link->channels), 16)
                                       : "unknown",
                                  DescribeSoundFormat(m_sampleRate, m_channels, 16)});
            break;
        }
        ++m_links;
    }
    ogg_int64_t frames = 0;
    for (long i = 0; i < m_links; ++i)
        frames += std::max<ogg_int64_t>(ov_pcm_total(&m_decoder, static_cast<int>(i)), 0);  // negative: an error code
    m_dataSize = static_cast<uint32_t>(frames) * m_channels * 2;
    m_loop = OpenLoopPart(*m_file, *this, [] { return MakeVorbis(); });
    return false;
}

uint32_t CVorbis::Read(void* buffer, uint32_t count) {
    if (m_loopActive) return m_loop->Read(buffer, count);
    if (!m_file) return kSoundReadError;
    if (count == 0) return 0;
    auto* out = static_cast<char*>(buffer);
    uint32_t sum = 0;
    uint32_t remaining = count;
    while (!m_linksEnded) {
        int section = 0;
        const long c = ov_read(&m_decoder, out, static_cast<int>(std::min<uint32_t>(remaining, INT_MAX)), 0, 2, 1,
                               &section);
        if (c == OV_HOLE) continue;  // a gap in the data: the decoder goes on behind it
        if (c <= 0) break;           // the end, or a broken stream read as its end
        if (section >= m_links) {    // a link left out: what it gave is not counted
            m_linksEnded = true;
            break;
        }
        sum += static_cast<uint32_t>(c);
        if (static_cast<uint32_t>(c) == remaining) return sum;
        remaining -= static_cast<uint32_t>(c);
        out += c;
    }
    if (!m_loop) return sum;
    m_loopActive = true;
    const uint32_t rest = m_loop->Read(out, remaining);
    return rest == kSoundReadError ? (sum != 0 ? sum : kSoundReadError) : sum + rest;
}

void CVorbis::Rewind() {
    if (m_loopActive) {
        m_loop->Rewind();
        return;
    }
    if (!m_file) return;
    if (m_image) {
        m_imagePosition = 0;
    } else {
        (void)m_file->Seek(0, SEEK_SET);
    }
    ov_clear(&m_decoder);
    if (OpenDecoder()) m_file.reset();  // unreadable from now on: Read reports an error
    m_linksEnded = false;
}

void CVorbis::Preload() {
    if (!m_file) return;
    const int32_t size = m_file->GetSize();
    if (size <= 0) return;
    auto image = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    (void)m_file->Seek(0, SEEK_SET);
    const uint64_t got = m_file->Read(image->data(), image->size());
    m_image = std::move(image);
    m_imageSize = static_cast<uint32_t>(got);  // a short read keeps what it read
    m_imagePosition = 0;
    Rewind();
    if (m_loop) m_loop->Preload();
}

}  // namespace velmora
