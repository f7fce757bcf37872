// FFmpeg's demuxer, video decoder and scaler behind CMovieDecoder.
#include "platform/media/movie_decoder.h"

#include <chrono>

#include "platform/posix/file_system.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace velmora::platform {

struct CMovieDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    bool drained = false;  // the demuxer is at its end and the decoder was told
    double firstSeconds = 0;
    bool decodedFirst = false;  // m_frame holds the picture Open decoded

    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avformat_close_input(&format);
    }
};

CMovieDecoder::CMovieDecoder() = default;
CMovieDecoder::~CMovieDecoder() { Stop(); }

bool CMovieDecoder::Open(const std::string& path) {
    Stop();
    av_log_set_level(AV_LOG_ERROR);  // a refused file is the caller's to report; FFmpeg's guesses are noise
    m_state = std::make_unique<State>();
    State& s = *m_state;
    // The "file:" prefix keeps a name such as "http://host/x" a file name, and
    // the whitelist keeps nested opens (playlists, references) to local files.
    const std::string url = "file:" + ResolvePathCase(path);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&s.format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        m_state.reset();
        return true;
    }
    if (avformat_find_stream_info(s.format, nullptr) < 0) {
        m_state.reset();
        return true;
    }
    const AVCodec* codec = nullptr;
    s.videoStream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    s.audioStream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s.videoStream < 0 || !codec) {
        m_state.reset();
        return true;
    }
    s.video = avcodec_alloc_context3(codec);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.video || !s.packet || !s.frame ||
        avcodec_parameters_to_context(s.video, s.format->streams[s.videoStream]->codecpar) < 0 ||
        avcodec_open2(s.video, codec, nullptr) < 0) {
        m_state.reset();
        return true;
    }
    double seconds = 0;
    if (!DecodeNext(seconds)) {  // nothing to show: a truncated or broken movie
        m_state.reset();
        return true;
    }
    s.firstSeconds = seconds;
    s.decodedFirst = true;
    m_width = s.frame->width;
    m_height = s.frame->height;
    return false;
}

bool CMovieDecoder::HasSound() const { return m_state && m_state->audioStream >= 0; }

bool CMovieDecoder::DecodeNext(double& seconds) {
    State& s = *m_state;
    for (;;) {
        const int received = avcodec_receive_frame(s.video, s.frame);
        if (received == 0) {
            const AVRational base = s.format->streams[s.videoStream]->time_base;
            const int64_t stamp = s.frame->best_effort_timestamp;
            seconds = stamp == AV_NOPTS_VALUE ? 0 : static_cast<double>(stamp) * av_q2d(base);
            return s.frame->width > 0 && s.frame->height > 0;
        }
        if (received != AVERROR(EAGAIN) || s.drained) return false;
        const int read = av_read_frame(s.format, s.packet);
        if (read < 0) {
            s.drained = true;
            avcodec_send_packet(s.video, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.videoStream) (void)avcodec_send_packet(s.video, s.packet);
        av_packet_unref(s.packet);
    }
}

void CMovieDecoder::Publish() {
    State& s = *m_state;
    const int width = s.frame->width, height = s.frame->height;
    s.scaler = sws_getCachedContext(s.scaler, width, height, static_cast<AVPixelFormat>(s.frame->format), width,
                                    height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) return;
    MoviePicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * height * 4);
    uint8_t* planes[1] = {picture.pixels.data()};
    const int pitches[1] = {width * 4};
    sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, height, planes, pitches);
    std::lock_guard<std::mutex> hold(m_pictureLock);
    m_picture = std::move(picture);
    m_hasPicture = true;
}

void CMovieDecoder::Start(Listener listener) {
    Stop();
    if (!m_state) return;
    m_listener = std::move(listener);
    m_stop = false;
    m_thread = std::thread(&CMovieDecoder::Run, this);
}

void CMovieDecoder::Stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CMovieDecoder::Run() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    State& s = *m_state;
    bool first = true;
    double seconds = s.firstSeconds;
    bool have = s.decodedFirst;
    s.decodedFirst = false;
    while (have && !m_stop) {
        double next = 0;
        // A picture is due at its time after the first; one more than 100 ms
        // behind is dropped, so that a slow machine keeps the movie's pace.
        const auto due = start + std::chrono::duration<double>(seconds - s.firstSeconds);
        {
            std::unique_lock<std::mutex> hold(m_wakeLock);
            m_wake.wait_until(hold, std::chrono::time_point_cast<Clock::duration>(due), [this] { return m_stop.load(); });
        }
        if (m_stop) break;
        const bool late = !first && Clock::now() > due + std::chrono::milliseconds(100);
        if (!late) {
            Publish();
            if (m_listener) m_listener(first ? Event::kFirstPicture : Event::kPicture);
            first = false;
        }
        have = DecodeNext(next);
        seconds = next;
    }
    if (!m_stop && m_listener) m_listener(Event::kEnd);
}

bool CMovieDecoder::GetPicture(MoviePicture& picture) const {
    std::lock_guard<std::mutex> hold(m_pictureLock);
    if (!m_hasPicture) return false;
    picture = m_picture;
    return true;
}

int32_t CMovieDecoder::DecodeAll() {
    if (!m_state) return 0;
    int32_t count = 0;
    double seconds = 0;
    bool have = m_state->decodedFirst;
    m_state->decodedFirst = false;
    for (; have; have = DecodeNext(seconds)) {
        Publish();
        ++count;
    }
    return count;
}

}  // namespace velmora::platform
