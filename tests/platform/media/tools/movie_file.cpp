// Writes a full-window movie for the whole-game tests, with FFmpeg's encoders:
//   velmora_movie_file <file> <frames> <fps> [late | <width>x<height> | sound=<seconds>,<rate>[,mp2]]...
// Red pictures, 64 x 48 or of the size given, in the container the name's
// extension asks for; "late" stamps the last picture a billion frames on (in
// Matroska, whose time stamps can hold it), as a damaged or hostile file
// would. "sound" adds a sine track of that length and rate, 16-bit PCM or
// MP2; a track longer than the pictures follows them in the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/media/movie_maker.h"

int main(int argc, char** argv) {
    velmora::test_movies::MovieRecipe recipe;
    bool understood = argc >= 4;
    for (int i = 4; i < argc && understood; ++i) {
        char codec[8] = "";
        if (std::strcmp(argv[i], "late") == 0) {
            recipe.lateFrames = 1000000000;
        } else if (std::sscanf(argv[i], "sound=%d,%d,%7s", &recipe.soundSeconds, &recipe.soundRate, codec) >= 2) {
            recipe.sound = true;
            recipe.compressedSound = std::strcmp(codec, "mp2") == 0;
            understood = codec[0] == '\0' || recipe.compressedSound;
        } else {
            understood = std::sscanf(argv[i], "%dx%d", &recipe.width, &recipe.height) == 2;
        }
    }
    if (!understood) {
        std::fprintf(stderr, "usage: %s file frames fps [late | WIDTHxHEIGHT | sound=SECONDS,RATE[,mp2]]...\n",
                     argv[0]);
        return 2;
    }
    recipe.frames = std::atoi(argv[2]);
    recipe.fps = std::atoi(argv[3]);
    if (velmora::test_movies::MakeMovie(argv[1], recipe)) {
        std::fprintf(stderr, "%s: the movie could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
