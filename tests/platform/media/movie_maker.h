// Movies made at test time with FFmpeg's own encoders: MPEG-4 pictures of one
// colour in an AVI or Matroska file (by the name's extension), with an
// optional sine track, 16-bit PCM or MP2. A track longer than two seconds
// repeats the packets of its first two, so that an hour of sound is written
// in a moment.
#pragma once
#include <cstdint>
#include <string>

namespace velmora::test_movies {

struct MovieRecipe {
    int32_t width = 64, height = 48;
    int32_t frames = 10;
    int32_t fps = 30;
    uint8_t red = 200, green = 40, blue = 40;  // every picture's colour
    bool sound = false;                        // a 440 Hz sine at half scale, stereo
    int32_t soundRate = 44100;
    bool compressedSound = false;              // MP2 at 64 kbit/s (44100 or 48000 Hz) rather than PCM
    int32_t soundSeconds = 0;                  // the sine's length; 0: as long as the pictures
    int64_t lateFrames = 0;  // the last picture stamped this many frames further on (Matroska only)
};

// Writes the movie to path; true on failure.
[[nodiscard]] bool MakeMovie(const std::string& path, const MovieRecipe& recipe);

}  // namespace velmora::test_movies
