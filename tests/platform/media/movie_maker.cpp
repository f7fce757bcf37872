// The test movies, encoded with libavcodec and written with libavformat.
#include "movie_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace velmora::test_movies {
namespace {

// Holds the output context, both encoders and their streams, and one reusable packet; the
// destructor releases them, so every early return from MakeMovie leaves nothing open.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVPacket* packet = av_packet_alloc();
    // The default of INT64_MAX means no packet is ever shifted.
    int64_t lateFrom = INT64_MAX;  // video packets from this time stamp on go late further on
    int64_t late = 0;
    ~Writer() {
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
    // Feeds one frame, or nullptr to flush, then writes every packet it yields; returns true on
    // failure, the same convention as MakeMovie.
    bool Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        if (avcodec_send_frame(codec, frame) < 0) return true;
        while (avcodec_receive_packet(codec, packet) == 0) {
            // Time stamps here are frame indices in the 1/fps base. With 90 frames and lateFrames
            // 5, lateFrom is 89, so the last frame goes out at 94 instead of 89.
            if (codec == video && packet->pts >= lateFrom) {  // the encoder itself takes no such step
                packet->pts += late;
                packet->dts += late;
            }
            if (Write(codec, stream, packet)) return true;
        }
        return false;
    }
    // Encodes frame into kept, as packets in the codec's time base.
    bool Keep(AVCodecContext* codec, const AVFrame* frame, std::vector<AVPacket*>& kept) {
        if (avcodec_send_frame(codec, frame) < 0) return true;
        while (avcodec_receive_packet(codec, packet) == 0) {
            // The clone is taken before the unref so that the shared packet is empty for the next
            // receive.
            kept.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
        }
        return false;
    }
    bool Write(AVCodecContext* codec, AVStream* stream, AVPacket* written) {
        // The muxer may choose its own stream time base when the header is written, so codec time
        // stamps are converted here.
        av_packet_rescale_ts(written, codec->time_base, stream->time_base);
        written->stream_index = stream->index;
        return av_interleaved_write_frame(format, written) < 0;
    }
};

}  // namespace

bool MakeMovie(const std::string& path, const MovieRecipe& recipe) {
    Writer w;
    // Any failure returns true, which is why the test asserts false.
    if (avformat_alloc_output_context2(&w.format, nullptr, nullptr, path.c_str()) < 0) return true;
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!videoCodec) return true;
    w.video = avcodec_alloc_context3(videoCodec);
    w.video->width = recipe.width;
    w.video->height = recipe.height;
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // With this base, each frame's pts is simply its index.
    w.video->time_base = AVRational{1, recipe.fps};
    w.video->framerate = AVRational{recipe.fps, 1};
    w.video->gop_size = 10;
    w.video->bit_rate = 2000000;
    if (avcodec_open2(w.video, videoCodec, nullptr) < 0) return true;
    w.videoStream = avformat_new_stream(w.format, nullptr);
    w.videoStream->time_base = w.video->time_base;
    avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    if (recipe.sound) {
        const AVCodec* audioCodec =
            avcodec_find_encoder(recipe.compressedSound ? AV_CODEC_ID_MP2 : AV_CODEC_ID_PCM_S16LE);
        if (!audioCodec) return true;
        w.audio = avcodec_alloc_context3(audioCodec);
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        w.audio->sample_rate = recipe.soundRate;
        w.audio->bit_rate = 64000;
        // Stereo interleaved S16, so each sample fills two int16 slots.
        av_channel_layout_default(&w.audio->ch_layout, 2);
        // A base of 1/rate makes the audio pts a count of samples.
        w.audio->time_base = AVRational{1, recipe.soundRate};
        if (avcodec_open2(w.audio, audioCodec, nullptr) < 0) return true;
        w.audioStream = avformat_new_stream(w.format, nullptr);
        w.audioStream->time_base = w.audio->time_base;
        avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
    }
    if (recipe.lateFrames != 0) {
        w.lateFrom = recipe.frames - 1;
        w.late = recipe.lateFrames;
    }
    // The file is opened only after all streams exist, because the header describes them.
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return true;
    if (avformat_write_header(w.format, nullptr) < 0) return true;

    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = recipe.width;
    picture->height = recipe.height;
    av_frame_get_buffer(picture, 0);
    // One colour in RGB, converted to the encoder's YUV.
    std::vector<uint8_t> rgb(static_cast<size_t>(recipe.width) * recipe.height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = recipe.red;
        rgb[i + 1] = recipe.green;
        rgb[i + 2] = recipe.blue;
    }
    SwsContext* converter = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_RGB24, recipe.width,
                                           recipe.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const uint8_t* planes[1] = {rgb.data()};
    const int pitches[1] = {recipe.width * 3};
    // The picture is converted once and sent unchanged for every frame.
    sws_scale(converter, planes, pitches, 0, recipe.height, picture->data, picture->linesize);
    sws_freeContext(converter);
    bool failed = false;
    for (int32_t i = 0; i < recipe.frames && !failed; ++i) {
        av_frame_make_writable(picture);
        picture->pts = i;
        failed = w.Send(w.video, w.videoStream, picture);
    }
    av_frame_free(&picture);
    // Sending nullptr drains the packets the encoder still holds.
    if (!failed) failed = w.Send(w.video, w.videoStream, nullptr);

    if (w.audio && !failed) {
        const int64_t rate = recipe.soundRate;
        // When soundSeconds is unset, the track matches the video: 44100 Hz, 90 frames and 30 fps
        // give 132300 samples.
        const int64_t total = recipe.soundSeconds > 0 ? rate * recipe.soundSeconds : rate * recipe.frames / recipe.fps;
        // Whole frames of the encoder's (MP2 takes no other), for two seconds at most, are encoded.
        const int chunk = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
        // Rounds up to whole chunks: min(132300, 88200) = 88200, and with MP2's 1152 this gives 77
        // chunks, or 88704 samples.
        const int64_t cycle = (std::min(total, 2 * rate) + chunk - 1) / chunk * chunk;
        std::vector<AVPacket*> kept;
        AVFrame* samples = av_frame_alloc();
        int64_t at = 0;
        while (at < cycle && !failed) {
            samples->format = AV_SAMPLE_FMT_S16;
            samples->nb_samples = chunk;
            av_channel_layout_copy(&samples->ch_layout, &w.audio->ch_layout);
            samples->sample_rate = static_cast<int>(rate);
            av_frame_get_buffer(samples, 0);
            auto* data = reinterpret_cast<int16_t*>(samples->data[0]);
            for (int n = 0; n < samples->nb_samples; ++n) {
                // A 440 Hz tone at half of full scale; at + n keeps the phase running across
                // chunks.
                const auto value = static_cast<int16_t>(16384 * std::sin(2 * M_PI * 440 * (at + n) / rate));
                data[2 * n] = data[2 * n + 1] = value;
            }
            samples->pts = at;
            at += samples->nb_samples;
            failed = w.Keep(w.audio, samples, kept);
            // The frame is unreffed so that the next pass can allocate a fresh buffer with the
            // same fields.
            av_frame_unref(samples);
        }
        av_frame_free(&samples);
        if (!failed) failed = w.Keep(w.audio, nullptr, kept);
        // The track: the packets of the cycle again and again, each time later by a cycle.
        for (int64_t offset = 0; offset < total && !failed; offset += cycle) {
            for (const AVPacket* packet : kept) {
                if (packet->pts + offset >= total || failed) break;
                // The write consumes the packet it is given, so a copy is written and the kept
                // packet stays available for the next cycle.
                AVPacket* copy = av_packet_clone(packet);
                copy->pts += offset;
                copy->dts += offset;
                // Audio is written after all the video, and the interleaving writer orders the
                // packets of both streams by their time stamps.
                failed = w.Write(w.audio, w.audioStream, copy);
                av_packet_free(&copy);
            }
        }
        for (AVPacket*& packet : kept) av_packet_free(&packet);
    }
    // The trailer is written even after a failed packet, and the result still reports that
    // failure.
    if (av_write_trailer(w.format) < 0) return true;
    return failed;
}

}  // namespace velmora::test_movies
