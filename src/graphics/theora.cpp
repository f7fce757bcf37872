// Ogg Theora movies through libogg and libtheora: header reading, the
// decoder thread, and the main thread's side that shows frames and asks for
// the next ones by the clock.
#include "graphics/theora.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/surface.h"
#include "graphics/ycbcr.h"
#include "platform/movie_time.h"
#include "platform/picture_size.h"
#include "platform/thread_start.h"
#include "resources/clock.h"
#include "resources/file_name.h"
#include "resources/pack_file.h"

namespace velmora {

struct CTheora::SCodec {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    th_info info{};
    th_dec_ctx* decoder = nullptr;
    bool initialised = false;  // sync, stream and info hold allocations

    void Initialise() {
        ogg_sync_init(&sync);
        ogg_stream_init(&stream, 0);
        th_info_init(&info);
        initialised = true;
    }
    void Release() {
        if (decoder != nullptr) th_decode_free(decoder);
        decoder = nullptr;
        if (!initialised) return;
        ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
        th_info_clear(&info);
        initialised = false;
    }
    ~SCodec() { Release(); }

    // Reads up to size bytes of the file into the sync state: 0 at the end.
    size_t Feed(CPackFile& file, size_t size) {
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
        const auto read = static_cast<size_t>(file.Read(buffer, size));
        if (read > 0) ogg_sync_wrote(&sync, static_cast<long>(read));
        return read;
    }
};

namespace {

const size_t kHeaderReadSize = 4096;
const size_t kReadSize = 65536;
const int kHeaderPackets = 3;
const int kMaxFrameNumber = 1 << 29;  // far beyond any movie, exact as a float, and safe to add to

// Keyframes and headers are decoded even while skipping: their first byte
// has bit 7 set (a header) or bit 6 clear (an intra frame).
bool IsKeyframeOrHeader(const ogg_packet& packet) {
    return packet.bytes > 0 && ((packet.packet[0] & 0x80) != 0 || (packet.packet[0] & 0x40) == 0);
}

SYCbCrPicture PictureOf(const th_ycbcr_buffer buffer, th_pixel_fmt format) {
    SYCbCrPicture picture;
    picture.y = {buffer[0].data, buffer[0].stride};
    picture.cb = {buffer[1].data, buffer[1].stride};
    picture.cr = {buffer[2].data, buffer[2].stride};
    picture.chromaShiftX = format == TH_PF_444 ? 0 : 1;
    picture.chromaShiftY = format == TH_PF_420 ? 1 : 0;
    return picture;
}

}  // namespace

CTheora::CTheora() : m_codec(std::make_unique<SCodec>()) {}

CTheora::~CTheora() { Close(); }

std::shared_ptr<CTheora> MakeTheora() { return std::make_shared<CTheora>(); }

bool CTheora::ReadHeaders() {
    Close();
    if (!m_file || m_file->Seek(0, SEEK_SET) != 0) return true;
    SCodec& codec = *m_codec;
    codec.Initialise();
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    int headers = 0;
    // The stream followed is the one of the last beginning-of-stream page
    // read: a stream that begins after the Theora one takes its place, and
    // the Theora headers are then never completed.
    while (headers < kHeaderPackets) {
        if (codec.Feed(*m_file, kHeaderReadSize) == 0) break;
        ogg_page page;
        while (ogg_sync_pageout(&codec.sync, &page) == 1) {
            if (ogg_page_bos(&page)) ogg_stream_reset_serialno(&codec.stream, ogg_page_serialno(&page));
            ogg_stream_pagein(&codec.stream, &page);
        }
        ogg_packet packet;
        while (headers < kHeaderPackets && ogg_stream_packetout(&codec.stream, &packet) == 1) {
            if (th_decode_headerin(&codec.info, &comment, &setup, &packet) > 0) ++headers;
        }
    }
    th_comment_clear(&comment);
    const th_info& info = codec.info;
    const float rate = info.fps_denominator != 0 ? static_cast<float>(info.fps_numerator) / info.fps_denominator : 0;
    // The decoder's frames are of the coded size, a mask movie's too: refused
    // here, before the decoder takes their memory. A rate so low that the
    // next frame would not come in time (1 / 4294967295 passes "above 0") is
    // refused as 0 is.
    if (headers == kHeaderPackets && std::isfinite(rate) && rate * platform::kMaxFrameSeconds >= 1.0f &&
        platform::IsPictureSizeAllowed(info.frame_width, info.frame_height)) {
        // A picture of a size allowed that cannot be made lacks memory, as
        // does a decoder of headers that were read whole.
        if (!m_surface ||
            !m_surface->Create(static_cast<int>(info.pic_width), static_cast<int>(info.pic_height), kFormatAlpha, 0)) {
            m_pictureOffset = IntPoint(static_cast<int>(info.pic_x), static_cast<int>(info.pic_y));
            m_msPerFrame = 1000.0f / rate;
            m_jumpLimit = static_cast<int>(std::min(std::ceil(rate), 1000.0f));
            codec.decoder = th_decode_alloc(&info, setup);
        }
        m_lackedMemory = codec.decoder == nullptr;
    }
    th_setup_free(setup);
    if (codec.decoder != nullptr) return false;
    codec.Release();
    return true;
}

bool CTheora::Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CPackFile> file, bool loop) {
    m_surface = std::move(surface);
    m_file = std::move(file);
    m_loop = loop;
    m_lackedThread = m_lackedMemory = false;
    if (ReadHeaders()) return true;
    // A movie whose decoding (or its mask's) the system gives no thread for
    // is refused whole: shown without its mask it would be another picture.
    if (OpenMaskMovie() || Start()) {
        m_lackedThread = true;
        Close();
        return true;
    }
    return false;
}

bool CTheora::OpenMaskMovie() {
    const CFileName name(m_file->GetName());
    std::unique_ptr<CFile> clone = m_file->Clone(false);  // a game data file of the same kind
    if (dynamic_cast<CPackFile*>(clone.get()) == nullptr) return false;
    std::shared_ptr<CPackFile> maskFile(static_cast<CPackFile*>(clone.release()));
    SVideoNotice notice;
    notice.kind = SVideoNotice::EKind::kMaskNotUsed;
    notice.name = name.GetPathWithoutExtension() + "_m." + name.GetExtension();
    if (maskFile->Open(notice.name)) return false;  // no mask movie
    auto mask = MakeTheora();
    mask->m_file = std::move(maskFile);
    mask->m_loop = m_loop;
    // The mask is read at this movie's picture place: it must cover it.
    const th_info& own = m_codec->info;
    if (mask->ReadHeaders()) {
        notice.why = "it is no Ogg Theora movie that plays";
    } else if (const th_info& its = mask->m_codec->info;
               its.frame_width < own.pic_x + own.pic_width || its.frame_height < own.pic_y + own.pic_height) {
        notice.why = "its picture is smaller than the movie's";
    } else {
        m_mask = std::move(mask);
        return m_mask->Start();
    }
    if (m_noticeCallback) m_noticeCallback(notice);  // Open's caller holds the movie meanwhile
    return false;
}

bool CTheora::Start() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_stopped = false;
        m_newPicture = false;
        m_decoded = -1;
        m_requested = 0;
    }
    m_startTime = 0;
    return platform::StartThread(m_decoderThread, &CTheora::DecoderThread, this);
}

void CTheora::Close() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_stopped = true;
    }
    m_frameEvent.NotifyAll();  // before the join: the thread may be waiting for a request
    if (m_decoderThread.joinable()) m_decoderThread.join();
    m_codec->Release();
    m_mask.reset();  // its own destruction stops its thread
}

void CTheora::DecoderThread() {
    SCodec& codec = *m_codec;
    bool skipping = false;
    int decodedAtPassStart = -1;
    while (!m_stopped) {
        ogg_packet packet;
        if (ogg_stream_packetout(&codec.stream, &packet) != 1) {
            if (codec.Feed(*m_file, kReadSize) > 0) {
                ogg_page page;
                while (ogg_sync_pageout(&codec.sync, &page) == 1) ogg_stream_pagein(&codec.stream, &page);
                continue;
            }
            // At the end of the file: with loop from the start again (the
            // header packets met there are refused by the decoder and
            // dropped), unless a whole pass gave no frame: it never would.
            // Only this thread writes m_decoded.
            const bool restart = m_loop && m_decoded != decodedAtPassStart;
            decodedAtPassStart = m_decoded;
            if (restart && m_file->Seek(0, SEEK_SET) == 0) {
                ogg_stream_reset(&codec.stream);
                continue;
            }
            {
                std::lock_guard<std::recursive_mutex> lock(m_lock);
                m_stopped = true;
            }
            m_frameEvent.NotifyAll();
            return;
        }
        {
            std::unique_lock<std::recursive_mutex> lock(m_lock);
            while (!m_stopped && m_requested <= m_decoded) m_frameEvent.Wait(lock);
            if (m_stopped) return;
            if (m_requested - m_decoded >= 2) skipping = true;  // drop inter frames until a keyframe
        }
        bool picture = false;
        if (!skipping || IsKeyframeOrHeader(packet)) {
            if (packet.granulepos >= 0) {
                th_decode_ctl(codec.decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof packet.granulepos);
            }
            const int result = th_decode_packetin(codec.decoder, &packet, nullptr);
            if (result < 0) continue;  // dropped without counting it
            picture = result == 0;     // not a duplicate
            skipping = false;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            ++m_decoded;
            if (!skipping) m_newPicture = picture;
        }
        m_frameEvent.NotifyAll();
    }
}

bool CTheora::IsPlaying() { return m_codec->decoder != nullptr; }

void CTheora::Update() { (void)UpdateAt(GetTickMilliseconds()); }

bool CTheora::UpdateAt(uint32_t now) {
    if (m_codec->decoder == nullptr) return false;
    bool newPicture = false;
    {
        std::unique_lock<std::recursive_mutex> lock(m_lock);
        // The main thread never waits for a decoder: until the frame asked for
        // is there (the mask's too), the picture shown stays.
        if (!m_stopped && m_decoded < m_requested) return true;
        if (m_stopped && m_requested > m_decoded) {
            lock.unlock();
            Close();
            // Last, and through a copy: the callback may release the movie.
            const std::function<void()> callback = m_endCallback;
            if (callback) callback();
            return false;
        }
        newPicture = m_newPicture;
    }
    if (m_mask) {
        std::lock_guard<std::recursive_mutex> lock(m_mask->m_lock);
        if (!m_mask->m_stopped && m_mask->m_decoded < m_requested) return true;
        newPicture = newPicture || m_mask->m_newPicture;
    }
    if (m_startTime == 0) m_startTime = now;
    if (newPicture && m_surface) ShowPicture();
    Request(now);
    return false;
}

void CTheora::ShowPicture() {
    th_ycbcr_buffer buffer;
    if (th_decode_ycbcr_out(m_codec->decoder, buffer) != 0) return;
    const SYCbCrPicture picture = PictureOf(buffer, m_codec->info.pixel_fmt);
    SPlane alpha;
    bool masked = false;
    if (m_mask) {
        {
            // UpdateAt found the mask's frame there, or the mask at its end.
            std::lock_guard<std::recursive_mutex> lock(m_mask->m_lock);
            masked = m_mask->m_decoded >= 0;  // a mask that ended before its first frame has no picture
        }
        th_ycbcr_buffer maskBuffer;
        masked = masked && th_decode_ycbcr_out(m_mask->m_codec->decoder, maskBuffer) == 0;
        if (masked) alpha = {maskBuffer[0].data, maskBuffer[0].stride};
    }
    ConvertYCbCr(picture, masked ? &alpha : nullptr, m_pictureOffset, *m_surface);
}

void CTheora::Request(uint32_t now) {
    int requested = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_newPicture = false;
        const float due = std::floor(static_cast<float>(now - m_startTime) / m_msPerFrame);
        const int target = due < static_cast<float>(kMaxFrameNumber) ? static_cast<int>(due) : kMaxFrameNumber;
        const int behind = target - m_requested;
        if (behind >= 0) {
            ++m_requested;
            if (behind != 0 && m_delayMargin >= 0 && static_cast<float>(m_delayMargin) < behind * m_msPerFrame) {
                m_requested += std::min(behind, m_jumpLimit);
            }
        }
        requested = m_requested;
    }
    m_frameEvent.NotifyAll();
    if (!m_mask) return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mask->m_lock);
        m_mask->m_requested = requested;
    }
    m_mask->m_frameEvent.NotifyAll();
}

}  // namespace velmora
