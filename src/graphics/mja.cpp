// MJA movies: the frame index built at Open and the frame due by the clock
// decoded at each update.
#include "graphics/mja.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/jpg.h"
#include "resources/clock.h"
#include "resources/pack_file.h"

namespace velmora {
namespace {

const uint8_t kMaskFlag = 0x01;

// A little-endian 32-bit field at the file's position; true when fewer than
// 4 bytes are left.
[[nodiscard]] bool ReadU32(CPackFile& file, uint32_t& value) {
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4) return true;
    value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return false;
}

}  // namespace

CMja::CMja() : m_decoder(std::make_shared<CJpg>()) {}
CMja::~CMja() = default;

std::shared_ptr<CMja> MakeMja() { return std::make_shared<CMja>(); }

bool CMja::Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CPackFile> file, bool loop) {
    m_surface = std::move(surface);
    m_file = std::move(file);
    m_loop = loop;
    m_startTime = 0;
    m_msPerFrame = 0;
    m_index.clear();

    uint8_t magic[4];
    uint32_t rate = 0;
    if (!m_file || m_file->Seek(0, SEEK_SET) != 0 || m_file->Read(magic, 4) != 4 ||
        std::memcmp(magic, "MJA", 3) != 0 || ReadU32(*m_file, rate)) {
        return true;
    }
    // A movie whose clock cannot advance (a rate of 0, or a negative one such
    // as 0xFFFFFFFF) would show frame 0 for ever, and a wait for its end would
    // never end: it is not a movie this reader plays. Whole frames a second
    // keep every other rate within platform/movie_time.h.
    if (static_cast<int32_t>(rate) <= 0) return true;
    m_flags = magic[3];
    const bool masks = (m_flags & kMaskFlag) != 0;

    // Frames run to the end of the file; one cut short by it is left out.
    const int64_t fileSize = m_file->GetSize();
    int64_t position = 8;
    uint32_t largest = 0;
    uint32_t largestMask = 0;
    uint32_t size = 0;
    while (m_file->Seek(static_cast<int32_t>(position), SEEK_SET) == 0 && !ReadU32(*m_file, size)) {
        SEntry entry{static_cast<uint32_t>(position + 4), size, 0};
        int64_t next = position + 4 + size;
        if (masks) {
            if (next + 4 > fileSize || m_file->Seek(static_cast<int32_t>(next), SEEK_SET) != 0 ||
                ReadU32(*m_file, entry.maskSize)) {
                break;
            }
            next += 4 + int64_t{entry.maskSize};
        }
        if (next > fileSize) break;
        m_index.push_back(entry);
        largest = std::max(largest, entry.size);
        largestMask = std::max(largestMask, entry.maskSize);
        position = next;
    }
    if (m_index.empty()) return true;
    m_frameBuffer.assign(largest, 0);
    m_maskBuffer.assign(largestMask, 0);
    DecodeFrame(0);
    m_msPerFrame = 1000.0f / static_cast<float>(static_cast<int32_t>(rate));
    return false;
}

void CMja::Update() { UpdateAt(GetTickMilliseconds()); }

void CMja::UpdateAt(uint32_t now) {
    if (m_msPerFrame == 0) return;
    if (m_startTime == 0) {
        m_startTime = now;  // frame 0 stays shown until the next update
        return;
    }
    const uint32_t last = static_cast<uint32_t>(m_index.size() - 1);
    const float due = std::floor(static_cast<float>(now - m_startTime) / m_msPerFrame);
    if (due < static_cast<float>(last)) {
        DecodeFrame(static_cast<uint32_t>(due));
        return;
    }
    DecodeFrame(last);
    if (m_loop) {
        m_startTime = now;  // the next update shows frame 0 again
        return;
    }
    m_msPerFrame = 0;
    // Last, and through a copy: the callback may release the movie.
    const std::function<void()> callback = m_endCallback;
    if (callback) callback();
}

void CMja::DecodeFrame(uint32_t frame) {
    if (frame >= m_index.size() || !m_surface) return;
    const SEntry& entry = m_index[frame];
    if (m_file->Seek(static_cast<int32_t>(entry.offset), SEEK_SET) != 0) return;
    const auto size = static_cast<uint32_t>(m_file->Read(m_frameBuffer.data(), entry.size));
    if ((m_flags & kMaskFlag) == 0) {
        (void)m_decoder->LoadFromMemory(m_surface, m_frameBuffer.data(), size, nullptr, 0);
        return;
    }
    if (m_file->Seek(static_cast<int32_t>(entry.offset + entry.size + 4), SEEK_SET) != 0) return;
    const auto maskSize = static_cast<uint32_t>(m_file->Read(m_maskBuffer.data(), entry.maskSize));
    (void)m_decoder->LoadFromMemory(m_surface, m_frameBuffer.data(), size, m_maskBuffer.data(), maskSize);
}

}  // namespace velmora
