// Writes small Ogg Theora movies for the movie tests with libtheora's encoder.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

// The Y, Cb and Cr of a pixel of the picture.
using YCbCr = std::array<uint8_t, 3>;

struct STheoraMovie {
    int width = 16;  // the picture; the coded frame is rounded up to 16
    int height = 16;
    int pictureX = 0;
    int pictureY = 0;
    int fps = 30;
    uint32_t fpsDenominator = 1;  // frames a second: fps / fpsDenominator
    int frames = 1;
    int chroma = 420;         // 420, 422 or 444
    int keyframeInterval = 1;  // the most frames from one keyframe to the next
    int quality = 63;          // 0..63
    bool vorbisAfter = false;  // a Vorbis stream begins after the Theora one
    // The colour of each picture pixel in each frame; flat grey by default.
    std::function<YCbCr(int frame, int x, int y)> colour = [](int, int, int) { return YCbCr{128, 128, 128}; };
};

struct SWrittenMovie {
    std::string bytes;
    std::vector<int> keyframes;  // the frame numbers the encoder made keyframes
};

SWrittenMovie WriteTheora(const STheoraMovie& movie);

}  // namespace velmora
