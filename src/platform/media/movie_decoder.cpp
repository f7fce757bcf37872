// FFmpeg's demuxer, video decoder and scaler behind CMovieDecoder.
#include "platform/media/movie_decoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "platform/direct_sound.h"
#include "platform/movie_time.h"
#include "platform/picture_size.h"
#include "platform/file_system.h"
#include "platform/termination_signals.h"
#include "platform/thread_start.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace velmora::platform {
namespace {

using OpenFunction = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
OpenFunction g_defaultOpen = nullptr;  // FFmpeg's own, which ours hands over to

// Every file FFmpeg opens for a movie, the movie itself and any file it
// names, must be a regular file: the open of a pipe or a device could wait
// for ever. Only "file" URLs get here (the protocol whitelist).
int OpenRegularFileOnly(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                        AVDictionary** options) {
    const char* path = std::strncmp(url, "file:", 5) == 0 ? url + 5 : url;
    if (!IsReadableRegularFile(path)) return AVERROR(EACCES);
    return g_defaultOpen(format, io, url, flags, options);
}

// A termination signal cuts a long open or read short, so that the main
// window acts on it without waiting for the movie.
int IsTerminating(void*) { return IsTerminationRequested() ? 1 : 0; }

// Decoder options: no picture larger than a surface may be.
AVDictionary* PictureLimitOptions() {
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "max_pixels", kMaxPicturePixels, 0);
    return options;
}

// The most decoded sound, in seconds, that waits beside the ring (which
// holds three quarters of a second): the sound is never decoded much further
// ahead of the clock, however long the track.
constexpr double kSoundAheadSeconds = 1.0;
// The rate sound is converted to when the device does not take the track's
// own (384 kHz, say); the device's mixer makes the rest.
constexpr int kFallbackSoundRate = 48000;

// A reader of the file at url, its streams found; null on failure. Only
// local regular files open, and a termination signal cuts a long open short.
AVFormatContext* OpenReader(const std::string& url) {
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return nullptr;
    if (!g_defaultOpen) g_defaultOpen = format->io_open;
    format->io_open = OpenRegularFileOnly;
    format->interrupt_callback = {IsTerminating, nullptr};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);  // frees format on failure
    av_dict_free(&options);
    if (opened < 0) return nullptr;
    // The probing decodes pictures too: they are held to the limit from the first.
    std::vector<AVDictionary*> probing(format->nb_streams);
    for (AVDictionary*& each : probing) each = PictureLimitOptions();
    const int found = avformat_find_stream_info(format, probing.data());
    for (AVDictionary*& each : probing) av_dict_free(&each);
    if (found < 0) avformat_close_input(&format);
    return format;
}

// The reader passes over the packets of every stream but kept.
void KeepOnlyStream(AVFormatContext* format, int kept) {
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = static_cast<int>(i) == kept ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

}  // namespace

struct CMovieDecoder::State {
    AVFormatContext* format = nullptr;       // the pictures' reader
    AVFormatContext* soundFormat = nullptr;  // the sound's reader; null without sound
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;  // null when the movie is silent or its sound cannot be decoded
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* samples = nullptr;
    int channels = 0;  // of the PCM made: 1 or 2
    int rate = 0;      // of the PCM made
    AVPacket* packet = nullptr;
    AVPacket* soundPacket = nullptr;
    AVFrame* frame = nullptr;
    int videoStream = -1;
    int audioStream = -1;  // in soundFormat
    bool drained = false;     // the demuxer is at its end and the decoder was told
    bool soundEnded = false;  // the whole track is decoded
    double firstSeconds = 0;
    bool decodedFirst = false;  // m_frame holds the picture Open decoded
    double soundSeconds = 0;    // of the sound track decoded so far
    double filmSeconds = 0;     // the pictures shown so far, from the first

    ~State() {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&samples);
        av_frame_free(&frame);
        avcodec_free_context(&audio);
        av_packet_free(&soundPacket);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avformat_close_input(&soundFormat);
        avformat_close_input(&format);
    }
};

CMovieDecoder::CMovieDecoder() = default;
CMovieDecoder::~CMovieDecoder() { Stop(); }

bool CMovieDecoder::Open(const std::string& path) {
    Stop();
    m_undecodedSound = false;
    av_log_set_level(AV_LOG_ERROR);  // a refused file is the caller's to report; FFmpeg's guesses are noise
    m_state = std::make_unique<State>();
    State& s = *m_state;
    // The "file:" prefix keeps a name such as "http://host/x" a file name, and
    // the whitelist keeps nested opens (playlists, references) to local files.
    const std::string resolved = ResolvePathCase(path);
    const std::string url = "file:" + resolved;
    s.format = IsReadableRegularFile(resolved) ? OpenReader(url) : nullptr;
    if (!s.format) {
        m_state.reset();
        return true;
    }
    const AVCodec* codec = nullptr;
    s.videoStream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    const bool sound = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    if (s.videoStream < 0 || !codec) {
        m_state.reset();
        return true;
    }
    KeepOnlyStream(s.format, s.videoStream);
    const AVCodecParameters* picture = s.format->streams[s.videoStream]->codecpar;
    if (!IsPictureSizeAllowed(picture->width, picture->height)) {
        m_state.reset();
        return true;
    }
    s.video = avcodec_alloc_context3(codec);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    AVDictionary* decoding = PictureLimitOptions();
    const bool failed = !s.video || !s.packet || !s.frame || avcodec_parameters_to_context(s.video, picture) < 0 ||
                        avcodec_open2(s.video, codec, &decoding) < 0;
    av_dict_free(&decoding);
    if (failed) {
        m_state.reset();
        return true;
    }
    double seconds = 0;
    if (DecodeNext(seconds) != Decoded::kPicture) {  // nothing to show: a truncated or broken movie
        m_state.reset();
        return true;
    }
    s.firstSeconds = seconds;
    s.decodedFirst = true;
    m_width = s.frame->width;
    m_height = s.frame->height;
    if (sound) OpenSound(url);
    m_undecodedSound = sound && !s.audio;
    return false;
}

void CMovieDecoder::OpenSound(const std::string& url) {
    State& s = *m_state;
    s.soundFormat = OpenReader(url);
    s.audioStream = s.soundFormat ? av_find_best_stream(s.soundFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    if (s.audioStream < 0) {
        avformat_close_input(&s.soundFormat);
        return;
    }
    KeepOnlyStream(s.soundFormat, s.audioStream);
    const AVCodecParameters* parameters = s.soundFormat->streams[s.audioStream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    s.audio = codec ? avcodec_alloc_context3(codec) : nullptr;
    s.samples = av_frame_alloc();
    s.soundPacket = av_packet_alloc();
    if (!s.audio || !s.samples || !s.soundPacket || avcodec_parameters_to_context(s.audio, parameters) < 0 ||
        avcodec_open2(s.audio, codec, nullptr) < 0 || s.audio->sample_rate <= 0) {
        avcodec_free_context(&s.audio);  // the movie plays silently
        avformat_close_input(&s.soundFormat);
        return;
    }
    // The sound device takes 16-bit PCM of 1 or 2 channels, at the track's
    // rate where it takes that rate.
    s.channels = s.audio->ch_layout.nb_channels == 1 ? 1 : 2;
    const auto rate = static_cast<uint32_t>(s.audio->sample_rate);
    s.rate = rate >= DSBFREQUENCY_MIN && rate <= DSBFREQUENCY_MAX ? s.audio->sample_rate : kFallbackSoundRate;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, s.channels);
    if (swr_alloc_set_opts2(&s.resampler, &layout, AV_SAMPLE_FMT_S16, s.rate, &s.audio->ch_layout,
                            s.audio->sample_fmt, s.audio->sample_rate, 0, nullptr) < 0 ||
        swr_init(s.resampler) < 0) {
        swr_free(&s.resampler);
        avcodec_free_context(&s.audio);
        avformat_close_input(&s.soundFormat);
    }
}

bool CMovieDecoder::HasSound() const { return m_state && m_state->audio; }

void CMovieDecoder::SetVolume(int32_t volume) {
    m_volume = volume;
    std::lock_guard<std::mutex> hold(m_soundLock);
    m_sound.SetVolume(volume);
}

bool CMovieDecoder::DecodeSoundPacket() {
    State& s = *m_state;
    const bool more = av_read_frame(s.soundFormat, s.soundPacket) >= 0;
    if (more && s.soundPacket->stream_index != s.audioStream) {
        av_packet_unref(s.soundPacket);
        return false;
    }
    // At the end (or at a read that fails) the decoder is told, and gives what it kept back.
    const int sent = avcodec_send_packet(s.audio, more ? s.soundPacket : nullptr);
    av_packet_unref(s.soundPacket);
    if (!more) s.soundEnded = true;
    while (sent >= 0 && avcodec_receive_frame(s.audio, s.samples) == 0) {
        s.soundSeconds += static_cast<double>(s.samples->nb_samples) / s.audio->sample_rate;
        if (Convert(s.samples)) return true;
    }
    return !more && Convert(nullptr);
}

bool CMovieDecoder::Convert(const void* data) {
    State& s = *m_state;
    const auto* samples = static_cast<const AVFrame*>(data);
    const int count = samples ? samples->nb_samples : 0;
    const int most = swr_get_out_samples(s.resampler, count);
    if (most <= 0) return false;
    const size_t at = m_pcm.size();
    try {
        m_pcm.resize(at + static_cast<size_t>(most) * s.channels * 2);
    } catch (const std::bad_alloc&) {
        return true;
    }
    uint8_t* out[1] = {m_pcm.data() + at};
    const uint8_t** in = samples ? const_cast<const uint8_t**>(samples->extended_data) : nullptr;
    const int made = swr_convert(s.resampler, out, most, in, count);
    m_pcm.resize(at + static_cast<size_t>(std::max(made, 0)) * s.channels * 2);
    return false;
}

bool CMovieDecoder::SoundGoesOn() const { return m_state->audio && !m_state->soundEnded; }

bool CMovieDecoder::PumpSound() {
    State& s = *m_state;
    if (!m_playingSound) {
        // Nobody hears it: decoded only to know how far the film goes.
        while (SoundGoesOn() && s.soundSeconds < Now() + kSoundAheadSeconds) {
            const bool lacked = DecodeSoundPacket();
            m_pcm.clear();
            if (lacked) return true;
        }
        return false;
    }
    const auto ahead = static_cast<size_t>(kSoundAheadSeconds * s.rate) * s.channels * 2;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(m_soundLock);
            m_sound.Feed(m_pcm);
        }
        if (!SoundGoesOn() || m_pcm.size() >= ahead) return false;
        if (DecodeSoundPacket()) return true;
    }
}

CMovieDecoder::Decoded CMovieDecoder::DecodeNext(double& seconds) {
    State& s = *m_state;
    for (;;) {
        const int received = avcodec_receive_frame(s.video, s.frame);
        if (received == 0) {
            const AVRational base = s.format->streams[s.videoStream]->time_base;
            const int64_t stamp = s.frame->best_effort_timestamp;
            seconds = stamp == AV_NOPTS_VALUE ? 0 : static_cast<double>(stamp) * av_q2d(base);
            return s.frame->width > 0 && s.frame->height > 0 ? Decoded::kPicture : Decoded::kEnd;
        }
        if (received != AVERROR(EAGAIN) || s.drained) return Decoded::kEnd;
        // Passing over much (a long track) on the way to the next picture, the sound is kept fed.
        if (m_running && PumpSound()) return Decoded::kNoMemory;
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

bool CMovieDecoder::Publish() {
    State& s = *m_state;
    const int width = s.frame->width, height = s.frame->height;
    s.scaler = sws_getCachedContext(s.scaler, width, height, static_cast<AVPixelFormat>(s.frame->format), width,
                                    height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) return false;
    std::shared_ptr<MoviePicture> picture;
    try {
        picture = std::make_shared<MoviePicture>();
        picture->pixels.resize(static_cast<size_t>(width) * height * 4);
    } catch (const std::bad_alloc&) {
        return true;
    }
    picture->width = width;
    picture->height = height;
    uint8_t* planes[1] = {picture->pixels.data()};
    const int pitches[1] = {width * 4};
    sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, height, planes, pitches);
    std::lock_guard<std::mutex> hold(m_pictureLock);
    m_picture = std::move(picture);
    return false;
}

bool CMovieDecoder::Start(Listener listener) {
    Stop();
    if (!m_state) return false;
    m_listener = std::move(listener);
    m_stop = false;
    {
        std::lock_guard<std::mutex> hold(m_soundLock);
        m_playingSound = m_soundEnabled && HasSound() &&
                         !m_sound.Open(static_cast<uint32_t>(m_state->rate), static_cast<uint16_t>(m_state->channels),
                                       m_volume);
    }
    if (m_soundEnabled && HasSound() && !m_playingSound && m_listener) m_listener(Event::kSoundRefused);
    m_resumeAt = m_shownAt;  // a movie run again after a stop goes on from its last picture
    m_start = std::chrono::steady_clock::now();
    if (!StartThread(m_thread, &CMovieDecoder::Run, this)) return false;
    m_listener = nullptr;
    std::lock_guard<std::mutex> hold(m_soundLock);
    m_sound.Close();
    m_playingSound = false;
    return true;
}

void CMovieDecoder::Stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    std::lock_guard<std::mutex> hold(m_soundLock);
    m_sound.Close();
}

double CMovieDecoder::Now() {
    if (!m_playingSound)
        return m_resumeAt + std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::lock_guard<std::mutex> hold(m_soundLock);
    return m_resumeAt + m_sound.GetSeconds();
}

CMovieDecoder::Waited CMovieDecoder::WaitFor(double seconds, bool picture) {
    // The sound's clock stands still when the device stops taking sound: by
    // the monotonic clock, nothing is waited for longer than its own time and
    // the bound of platform/movie_time.h.
    const auto latest = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(std::max(0.0, seconds - Now()) + kMaxFrameSeconds);
    for (;;) {
        if (PumpSound()) return Waited::kNoMemory;
        const double left = seconds - Now();
        if (left <= 0) return m_stop ? Waited::kStopped : Waited::kDue;
        // A picture due far beyond the film so far (a damaged or hostile time
        // stamp) would hold the movie for ever, once no sound carries the film on.
        const State& s = *m_state;
        if (picture && !SoundGoesOn() && seconds > std::max(s.filmSeconds, s.soundSeconds) + kMaxFrameSeconds)
            return Waited::kStalled;
        if (std::chrono::steady_clock::now() > latest) return Waited::kStalled;
        // Short naps while the sound is decoded or fed; the monotonic clock alone waits out the time.
        const double nap = m_playingSound || SoundGoesOn() ? std::min(left, 0.01) : left;
        std::unique_lock<std::mutex> hold(m_wakeLock);
        if (m_wake.wait_for(hold, std::chrono::duration<double>(nap), [this] { return m_stop.load(); }))
            return Waited::kStopped;
    }
}

void CMovieDecoder::Run() {
    State& s = *m_state;
    m_running = true;
    bool first = true;
    double seconds = s.firstSeconds;
    bool have = s.decodedFirst;
    s.decodedFirst = false;
    // A movie that cannot go on ends where it stands.
    auto end = [this](Event why) {
        m_running = false;
        if (!m_stop && m_listener) m_listener(why);
    };
    // Whether the wait ended the movie (saying why) or was stopped.
    auto over = [&](Waited waited) {
        if (waited == Waited::kStalled || waited == Waited::kNoMemory)
            end(waited == Waited::kStalled ? Event::kStalled : Event::kNoMemory);
        m_running = waited == Waited::kDue;
        return !m_running;
    };
    while (have) {
        // A picture is due at its time after the first; one more than 100 ms
        // behind is dropped, so that a slow machine keeps the movie's pace.
        const double due = seconds - s.firstSeconds;
        if (over(WaitFor(due, true))) return;
        s.filmSeconds = std::max(s.filmSeconds, due);
        m_shownAt = due;
        if (first || Now() < due + 0.1) {
            if (Publish()) return end(Event::kNoMemory);
            if (m_listener) m_listener(first ? Event::kFirstPicture : Event::kPicture);
            first = false;
        }
        const Decoded decoded = DecodeNext(seconds);
        if (decoded == Decoded::kNoMemory) return end(Event::kNoMemory);
        have = decoded == Decoded::kPicture;
    }
    // The sound plays out after the last picture.
    while (m_playingSound && !m_stop) {
        {
            std::lock_guard<std::mutex> hold(m_soundLock);
            if (!SoundGoesOn() && m_pcm.empty() && m_sound.IsDrained()) break;
        }
        if (over(WaitFor(Now() + 0.01, false))) return;
    }
    m_running = false;
    if (!m_stop && m_listener) m_listener(Event::kEnd);
}

std::shared_ptr<const MoviePicture> CMovieDecoder::GetPicture() const {
    std::lock_guard<std::mutex> hold(m_pictureLock);
    return m_picture;
}

int32_t CMovieDecoder::DecodeAll() {
    if (!m_state) return 0;
    int32_t count = 0;
    double seconds = 0;
    bool have = m_state->decodedFirst;
    m_state->decodedFirst = false;
    for (; have && !Publish(); have = DecodeNext(seconds) == Decoded::kPicture) ++count;
    return count;
}

}  // namespace velmora::platform
