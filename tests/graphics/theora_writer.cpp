// Ogg Theora encoding for the movie tests: headers on their own pages (the
// identification header alone on the first), then one packet per frame.
#include "graphics/theora_writer.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cstdlib>

namespace velmora {
namespace {

// Appends each page as its header bytes then its body bytes. With flush true, ogg_stream_flush
// also emits a partly filled page, which ends a page here; with false, only pages the stream
// considers full come out.
void WritePages(ogg_stream_state& stream, std::string& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    }
}

// The three Vorbis headers of a quiet mono stream, into their own stream.
void VorbisHeaders(ogg_stream_state& stream, ogg_packet packets[3]) {
    vorbis_info info;
    vorbis_info_init(&info);
    // A nonzero return means libvorbis refused mono 44100 Hz at quality 0.1; the writer aborts
    // rather than write a stream without headers.
    if (vorbis_encode_init_vbr(&info, 1, 44100, 0.1f) != 0) std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_analysis_headerout(&dsp, &comment, &packets[0], &packets[1], &packets[2]);
    for (int i = 0; i < 3; ++i) ogg_stream_packetin(&stream, &packets[i]);  // copies the bytes
    // The DSP state was built from info, so it is cleared before info.
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

}  // namespace

SWrittenMovie WriteTheora(const STheoraMovie& movie) {
    th_info info;
    th_info_init(&info);
    // The coded frame covers the picture's offset plus its size, rounded up to 16: pictureX 3 and
    // width 32 give 35 + 15 = 50, and 50 & ~15 = 48.
    info.frame_width = static_cast<uint32_t>((movie.pictureX + movie.width + 15) & ~15);
    info.frame_height = static_cast<uint32_t>((movie.pictureY + movie.height + 15) & ~15);
    info.pic_width = static_cast<uint32_t>(movie.width);
    info.pic_height = static_cast<uint32_t>(movie.height);
    info.pic_x = static_cast<uint32_t>(movie.pictureX);
    info.pic_y = static_cast<uint32_t>(movie.pictureY);
    info.fps_numerator = static_cast<uint32_t>(movie.fps);
    info.fps_denominator = movie.fpsDenominator;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = movie.chroma == 444 ? TH_PF_444 : movie.chroma == 422 ? TH_PF_422 : TH_PF_420;
    info.quality = movie.quality;
    // Leaves 6 bits of each granule position to count the frames since the last keyframe.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (encoder == nullptr) std::abort();
    int interval = movie.keyframeInterval;
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof interval);

    SWrittenMovie written;
    ogg_stream_state video, audio;
    ogg_stream_init(&video, 1);
    ogg_stream_init(&audio, 2);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    // The first call yields the identification header; a result of zero or less means no header,
    // and the writer aborts.
    if (th_encode_flushheader(encoder, &comment, &packet) <= 0) std::abort();
    ogg_stream_packetin(&video, &packet);
    // Flushing at once puts the identification header alone on the first page, before any other
    // header.
    WritePages(video, written.bytes, true);  // the Theora stream begins first
    ogg_packet vorbis[3];
    // Without vorbisAfter the audio stream gets no packets, so its flush below writes nothing.
    if (movie.vorbisAfter) VorbisHeaders(audio, vorbis);
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) ogg_stream_packetin(&video, &packet);
    WritePages(audio, written.bytes, true);
    // Both flushes end the headers on their own pages, so no frame packet shares a page with them.
    WritePages(video, written.bytes, true);

    // 4:2:0 halves chroma both ways, 4:2:2 only across, and 4:4:4 not at all.
    const int shiftX = movie.chroma == 444 ? 0 : 1;
    const int shiftY = movie.chroma == 420 ? 1 : 0;
    const int frameWidth = static_cast<int>(info.frame_width);
    const int frameHeight = static_cast<int>(info.frame_height);
    std::vector<uint8_t> planes[3];
    th_ycbcr_buffer buffer;
    for (int p = 0; p < 3; ++p) {
        buffer[p].width = p == 0 ? frameWidth : frameWidth >> shiftX;
        buffer[p].height = p == 0 ? frameHeight : frameHeight >> shiftY;
        buffer[p].stride = buffer[p].width;
        // Every plane starts at 128, so the padding outside the picture is mid grey with neutral
        // chroma.
        planes[p].assign(static_cast<size_t>(buffer[p].width * buffer[p].height), 128);
        buffer[p].data = planes[p].data();
    }
    for (int frame = 0; frame < movie.frames; ++frame) {
        for (int y = 0; y < movie.height; ++y) {
            for (int x = 0; x < movie.width; ++x) {
                const YCbCr c = movie.colour(frame, x, y);
                const int fx = movie.pictureX + x, fy = movie.pictureY + y;
                planes[0][fy * buffer[0].stride + fx] = c[0];
                // Under subsampling several picture pixels share one chroma sample, and the last
                // pixel written to it sets its value.
                planes[1][(fy >> shiftY) * buffer[1].stride + (fx >> shiftX)] = c[1];
                planes[2][(fy >> shiftY) * buffer[2].stride + (fx >> shiftX)] = c[2];
            }
        }
        if (th_encode_ycbcr_in(encoder, buffer) != 0) std::abort();
        // The second argument is true only for the last frame, which marks the end of the stream;
        // the loop takes every packet the frame produced.
        while (th_encode_packetout(encoder, frame == movie.frames - 1, &packet) > 0) {
            if (th_packet_iskeyframe(&packet) == 1) written.keyframes.push_back(frame);
            ogg_stream_packetin(&video, &packet);
            WritePages(video, written.bytes, false);
        }
    }
    // Writes out the last, partly filled page.
    WritePages(video, written.bytes, true);
    ogg_stream_clear(&video);
    ogg_stream_clear(&audio);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return written;
}

}  // namespace velmora
