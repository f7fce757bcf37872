// Writes an Ogg Theora movie file for the whole-game tests:
//   velmora_theora_file <file> <frames> <fps>[/<denominator>] [<claimed width> <claimed height>]
// A 32 x 32 grey movie (FFmpeg, which plays full-window movies, takes none
// narrower than 18 pixels) at fps frames a second, or N/D written so. With a
// claimed size its identification header is patched to announce that
// picture (and a coded frame to hold it) while the packets stay those of the
// small one, as a damaged or hostile file would.
#include <ogg/ogg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/theora_writer.h"

namespace {

void PutBigEndian(std::string& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

// The first page holds the identification header alone: the fields of the
// frame (in 16-pixel macroblocks) and of the picture, then a new checksum.
void ClaimSize(std::string& bytes, uint32_t width, uint32_t height) {
    const auto segments = static_cast<size_t>(static_cast<unsigned char>(bytes[26]));
    const size_t body = 27 + segments;
    PutBigEndian(bytes, body + 10, (width + 15) / 16, 2);   // FMBW
    PutBigEndian(bytes, body + 12, (height + 15) / 16, 2);  // FMBH
    PutBigEndian(bytes, body + 14, width, 3);               // PICW
    PutBigEndian(bytes, body + 17, height, 3);              // PICH
    PutBigEndian(bytes, body + 20, 0, 2);                   // PICX, PICY
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(&bytes[0]);
    page.header_len = static_cast<long>(body);
    page.body = reinterpret_cast<unsigned char*>(&bytes[body]);
    page.body_len = 0;
    for (size_t i = 0; i < segments; ++i) page.body_len += static_cast<unsigned char>(bytes[27 + i]);
    ogg_page_checksum_set(&page);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: %s file frames fps[/denominator] [claimed-width claimed-height]\n", argv[0]);
        return 2;
    }
    velmora::STheoraMovie movie;
    movie.width = movie.height = 32;
    movie.frames = std::atoi(argv[2]);
    movie.fps = std::atoi(argv[3]);
    if (const char* denominator = std::strchr(argv[3], '/'))
        movie.fpsDenominator = static_cast<uint32_t>(std::strtoul(denominator + 1, nullptr, 10));
    movie.keyframeInterval = 30;
    std::string bytes = velmora::WriteTheora(movie).bytes;
    if (argc == 6) ClaimSize(bytes, static_cast<uint32_t>(std::atol(argv[4])), static_cast<uint32_t>(std::atol(argv[5])));
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
