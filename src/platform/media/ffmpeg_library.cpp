// FFmpeg's libraries are opened when a movie first calls them, not when the
// program starts: they pull in some forty more libraries (codecs, TLS, SVG,
// GLib) whose pages a game that plays no full-window movie would keep
// resident for nothing. Each FFmpeg function the movie graph calls is defined
// here under its own name and forwards to the library's, found by dlsym; the
// program links none of these libraries. Libraries that cannot be opened make
// every call fail as FFmpeg's own failures look (a negative error, a null
// object), and say so once on standard error.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <type_traits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

#define VELMORA_STRING(x) #x
#define VELMORA_SONAME(name, major) "lib" name ".so." VELMORA_STRING(major)

enum Library { kAvUtil, kAvCodec, kAvFormat, kSwScale, kSwResample, kLibraryCount };
// The versions whose headers the program was built with.
const char* const kLibraryNames[kLibraryCount] = {
    VELMORA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),     VELMORA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    VELMORA_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), VELMORA_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    VELMORA_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR)};

// Opens every library once (a later one needs the earlier ones); null when one fails.
void* LibraryHandle(Library library) {
    static void* handles[kLibraryCount] = {};
    static std::once_flag opened;
    std::call_once(opened, [] {
        for (int i = 0; i < kLibraryCount; ++i) {
            // The system's search path only: never a library from the game's folder.
            handles[i] = dlopen(kLibraryNames[i], RTLD_NOW | RTLD_LOCAL);
            if (!handles[i]) {
                std::fprintf(stderr, "movies: %s\n", dlerror());
                for (void*& handle : handles) handle = nullptr;
                return;
            }
        }
    });
    return handles[library];
}

template <typename Function>
Function* Resolve(Library library, const char* name) {
    void* handle = LibraryHandle(library);
    return handle ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

template <typename Function>
struct ResultOf;
template <typename Result, typename... Arguments>
struct ResultOf<Result(Arguments...)> {
    using Type = Result;
};

// What a call returns when its library is missing: FFmpeg's own failures.
template <typename Result>
Result Failure() {
    if constexpr (std::is_same_v<Result, int>) {
        return AVERROR(ENOSYS);
    } else if constexpr (!std::is_void_v<Result>) {
        return Result{};
    }
}

}  // namespace

// Calls the library's function of the enclosing definition's name, which the
// header's declaration types; it is looked up once.
#define VELMORA_FORWARD(library, name, ...)                                                              \
    do {                                                                                                 \
        using Function = std::remove_pointer_t<decltype(&name)>;                                         \
        static Function* const real = Resolve<Function>(library, #name);                                 \
        if (!real) return Failure<ResultOf<Function>::Type>();                                           \
        return real(__VA_ARGS__);                                                                        \
    } while (false)

extern "C" {

void av_log_set_level(int level) { VELMORA_FORWARD(kAvUtil, av_log_set_level, level); }
int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags) {
    VELMORA_FORWARD(kAvUtil, av_dict_set, pm, key, value, flags);
}
int av_dict_set_int(AVDictionary** pm, const char* key, int64_t value, int flags) {
    VELMORA_FORWARD(kAvUtil, av_dict_set_int, pm, key, value, flags);
}
void av_dict_free(AVDictionary** m) { VELMORA_FORWARD(kAvUtil, av_dict_free, m); }
AVFrame* av_frame_alloc(void) { VELMORA_FORWARD(kAvUtil, av_frame_alloc, ); }
void av_frame_free(AVFrame** frame) { VELMORA_FORWARD(kAvUtil, av_frame_free, frame); }
void av_channel_layout_default(AVChannelLayout* layout, int channels) {
    VELMORA_FORWARD(kAvUtil, av_channel_layout_default, layout, channels);
}

AVPacket* av_packet_alloc(void) { VELMORA_FORWARD(kAvCodec, av_packet_alloc, ); }
void av_packet_free(AVPacket** packet) { VELMORA_FORWARD(kAvCodec, av_packet_free, packet); }
void av_packet_unref(AVPacket* packet) { VELMORA_FORWARD(kAvCodec, av_packet_unref, packet); }
const AVCodec* avcodec_find_decoder(enum AVCodecID id) { VELMORA_FORWARD(kAvCodec, avcodec_find_decoder, id); }
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
    VELMORA_FORWARD(kAvCodec, avcodec_alloc_context3, codec);
}
void avcodec_free_context(AVCodecContext** context) { VELMORA_FORWARD(kAvCodec, avcodec_free_context, context); }
int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* parameters) {
    VELMORA_FORWARD(kAvCodec, avcodec_parameters_to_context, codec, parameters);
}
int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options) {
    VELMORA_FORWARD(kAvCodec, avcodec_open2, context, codec, options);
}
int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet) {
    VELMORA_FORWARD(kAvCodec, avcodec_send_packet, context, packet);
}
int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame) {
    VELMORA_FORWARD(kAvCodec, avcodec_receive_frame, context, frame);
}

AVFormatContext* avformat_alloc_context(void) { VELMORA_FORWARD(kAvFormat, avformat_alloc_context, ); }
int avformat_open_input(AVFormatContext** context, const char* url, const AVInputFormat* format,
                        AVDictionary** options) {
    VELMORA_FORWARD(kAvFormat, avformat_open_input, context, url, format, options);
}
int avformat_find_stream_info(AVFormatContext* context, AVDictionary** options) {
    VELMORA_FORWARD(kAvFormat, avformat_find_stream_info, context, options);
}
void avformat_close_input(AVFormatContext** context) { VELMORA_FORWARD(kAvFormat, avformat_close_input, context); }
int av_find_best_stream(AVFormatContext* context, enum AVMediaType type, int wanted, int related,
                        const AVCodec** decoder, int flags) {
    VELMORA_FORWARD(kAvFormat, av_find_best_stream, context, type, wanted, related, decoder, flags);
}
int av_read_frame(AVFormatContext* context, AVPacket* packet) {
    VELMORA_FORWARD(kAvFormat, av_read_frame, context, packet);
}

struct SwsContext* sws_getCachedContext(struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat,
                                        int dstW, int dstH, enum AVPixelFormat dstFormat, int flags,
                                        SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param) {
    VELMORA_FORWARD(kSwScale, sws_getCachedContext, context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags,
                    srcFilter, dstFilter, param);
}
int sws_scale(struct SwsContext* context, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
              int srcSliceH, uint8_t* const dst[], const int dstStride[]) {
    VELMORA_FORWARD(kSwScale, sws_scale, context, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}
void sws_freeContext(struct SwsContext* context) { VELMORA_FORWARD(kSwScale, sws_freeContext, context); }

int swr_alloc_set_opts2(struct SwrContext** context, AVChannelLayout* outLayout, enum AVSampleFormat outFormat,
                        int outRate, AVChannelLayout* inLayout, enum AVSampleFormat inFormat, int inRate,
                        int logOffset, void* logContext) {
    VELMORA_FORWARD(kSwResample, swr_alloc_set_opts2, context, outLayout, outFormat, outRate, inLayout, inFormat,
                    inRate, logOffset, logContext);
}
int swr_init(struct SwrContext* context) { VELMORA_FORWARD(kSwResample, swr_init, context); }
int swr_get_out_samples(struct SwrContext* context, int inSamples) {
    VELMORA_FORWARD(kSwResample, swr_get_out_samples, context, inSamples);
}
int swr_convert(struct SwrContext* context, uint8_t** out, int outCount, const uint8_t** in, int inCount) {
    VELMORA_FORWARD(kSwResample, swr_convert, context, out, outCount, in, inCount);
}
void swr_free(struct SwrContext** context) { VELMORA_FORWARD(kSwResample, swr_free, context); }

}  // extern "C"
