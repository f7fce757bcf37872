// MJA movies: the frames found one after another as the clock reaches them,
// and each decoded once, when it becomes the frame due.
#include "graphics/mja.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "graphics/image_loader.h"
#include "graphics/jpg.h"
#include "platform/repeated_lines.h"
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

CMja::CMja() : m_decoder(std::make_shared<CJpg>(true)) {}  // its frames are drawn: a grey one as grey
CMja::~CMja() = default;

std::shared_ptr<CMja> MakeMja() { return std::make_shared<CMja>(); }

bool CMja::Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CPackFile> file, bool loop) {
    m_surface = std::move(surface);
    m_file = std::move(file);
    m_loop = loop;
    m_startTime = 0;
    m_msPerFrame = 0;
    m_lackedMemory = false;
    m_noticed = false;
    m_decodedFrame = -1;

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
    m_fileSize = m_file->GetSize();
    if (ReadEntry(8, m_first)) return true;
    Rewind();
    // A layer without its first frame would stay blank: refused, saying why.
    if (DecodeFrame()) return m_lackedMemory = true;
    m_msPerFrame = 1000.0f / static_cast<float>(static_cast<int32_t>(rate));
    SayNotice();
    return false;
}

// Frames run to the end of the file; one cut short by it is left out.
bool CMja::ReadEntry(int64_t position, SEntry& entry) {
    uint32_t size = 0;
    uint32_t maskSize = 0;
    int64_t next = position + 4;
    // The file's size is below 2 GiB, so every position read fits a seek.
    if (next > m_fileSize || m_file->Seek(static_cast<int32_t>(position), SEEK_SET) != 0 || ReadU32(*m_file, size))
        return true;
    next += size;
    if ((m_flags & kMaskFlag) != 0) {
        if (next + 4 > m_fileSize || m_file->Seek(static_cast<int32_t>(next), SEEK_SET) != 0 ||
            ReadU32(*m_file, maskSize)) {
            return true;
        }
        next += 4 + int64_t{maskSize};
    }
    // a crafted size must not make us allocate and read gigabytes in one frame
    if (next > m_fileSize || size > kMaxFrameBytes || maskSize > kMaxFrameBytes) return true;
    entry = {position + 4, size, maskSize, next};
    return false;
}

void CMja::Rewind() {
    m_frame = 0;
    m_current = m_first;
    m_hasNext = !ReadEntry(m_current.end, m_next);
}

void CMja::Step() {
    ++m_frame;
    m_current = m_next;
    m_hasNext = !ReadEntry(m_current.end, m_next);
}

void CMja::Update() { UpdateAt(GetTickMilliseconds()); }

void CMja::UpdateAt(uint32_t now) {
    if (m_msPerFrame == 0) return;
    if (m_startTime == 0) {
        m_startTime = now;  // frame 0 stays shown until the next update
        return;
    }
    // Frames are found as the clock reaches them, a bounded number an update:
    // a movie of millions of empty frames falls behind rather than hold the frame.
    const float due = std::floor(static_cast<float>(now - m_startTime) / m_msPerFrame);
    for (uint32_t steps = 0; m_hasNext && static_cast<float>(m_frame) < due && steps < kStepsPerUpdate; ++steps)
        Step();
    if (DecodeFrame())
        platform::WriteRepeatedLine("mja frame", "velmora: a frame of an MJA movie is not shown, since there is not "
                                                 "enough memory for it");
    std::function<void()> ended;
    if (!m_hasNext) {  // the last frame, reached by the clock
        if (m_loop) {
            m_startTime = now;  // the next update shows frame 0 again
            Rewind();
        } else {
            m_msPerFrame = 0;
            ended = m_endCallback;
        }
    }
    // Last, and through copies: a callback may release the movie.
    SayNotice();
    if (ended) ended();
}

void CMja::SayNotice() {
    if (!m_notice) return;
    const SVideoNotice notice = *m_notice;
    m_notice.reset();
    const std::function<void(const SVideoNotice&)> callback = m_noticeCallback;
    if (callback) callback(notice);
}

bool CMja::DecodeFrame() {
    // The frame shown stays in the surface: decoding it again (a large one
    // takes most of a second) would change nothing.
    if (!m_surface || m_decodedFrame == m_frame) return false;
    m_decodedFrame = m_frame;
    const SEntry& entry = m_current;
    try {  // a frame of up to kMaxFrameBytes, sized by the file
        if (m_frameBuffer.size() < entry.size) m_frameBuffer.resize(entry.size);
        if (m_maskBuffer.size() < entry.maskSize) m_maskBuffer.resize(entry.maskSize);
    } catch (const std::bad_alloc&) {
        return true;
    }
    if (m_file->Seek(static_cast<int32_t>(entry.offset), SEEK_SET) != 0) return false;
    const auto size = static_cast<uint32_t>(m_file->Read(m_frameBuffer.data(), entry.size));
    uint32_t maskSize = 0;
    if ((m_flags & kMaskFlag) != 0) {
        if (m_file->Seek(static_cast<int32_t>(entry.offset + entry.size + 4), SEEK_SET) != 0) return false;
        maskSize = static_cast<uint32_t>(m_file->Read(m_maskBuffer.data(), entry.maskSize));
    }
    // The decoder notes a picture or a mask it could not get memory for, or
    // what it refused to decode.
    ClearImageRefusal();
    if (!m_decoder->LoadFromMemory(m_surface, m_frameBuffer.data(), size,
                                   (m_flags & kMaskFlag) != 0 ? m_maskBuffer.data() : nullptr, maskSize))
        return false;
    if (ImageLoadLackedMemory()) return true;
    if (!m_noticed) {  // the first frame that does not decode is said, after the update
        m_noticed = true;
        m_notice.emplace();
        m_notice->frame = m_frame;
        m_notice->why = ImageLoadRefusal() ? ImageLoadRefusal() : "it does not decode as a JPEG";
    }
    return false;
}

}  // namespace velmora
