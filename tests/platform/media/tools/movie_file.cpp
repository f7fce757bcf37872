// Writes a full-window movie for the whole-game tests, with FFmpeg's encoders:
//   velmora_movie_file <file> <frames> <fps> [late | <width>x<height>]
// Red pictures, 64 x 48 or of the size given, in the container the name's
// extension asks for; "late" stamps the last picture a billion frames on (in
// Matroska, whose time stamps can hold it), as a damaged or hostile file
// would.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/media/movie_maker.h"

int main(int argc, char** argv) {
    velmora::test_movies::MovieRecipe recipe;
    const bool late = argc == 5 && std::strcmp(argv[4], "late") == 0;
    const bool sized = argc == 5 && std::sscanf(argv[4], "%dx%d", &recipe.width, &recipe.height) == 2;
    if (argc != 4 && !late && !sized) {
        std::fprintf(stderr, "usage: %s file frames fps [late | WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    recipe.frames = std::atoi(argv[2]);
    recipe.fps = std::atoi(argv[3]);
    if (late) recipe.lateFrames = 1000000000;
    if (velmora::test_movies::MakeMovie(argv[1], recipe)) {
        std::fprintf(stderr, "%s: the movie could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
