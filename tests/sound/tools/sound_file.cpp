// Writes a sound file for the whole-game tests, and beside it the samples
// the engine plays from it:
//   velmora_sound_file <name>.wav|<name>.ogg <frames> <seed>
// Mono 44100 Hz noise (16-bit in a WAVE), the same for the same seed;
// <name>.pcm gets the 16-bit samples the file decodes to.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "sound/sound_files.h"
#include "sound/vorbis.h"

int main(int argc, char** argv) {
    using namespace velmora;
    const std::string name = argc == 4 ? argv[1] : "";
    const bool ogg = name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0;
    if (!ogg && !(name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0)) {
        std::fprintf(stderr, "usage: %s <name>.wav|<name>.ogg frames seed\n", argv[0]);
        return 2;
    }
    const std::vector<int16_t> samples =
        Noise(static_cast<uint32_t>(std::atoi(argv[2])), 1, static_cast<uint32_t>(std::atoi(argv[3])));
    std::string file, pcm = ToBytes(samples);
    if (ogg) {
        file = EncodeVorbis(44100, 1, samples);
        CVorbis decoded;
        if (decoded.Open(std::make_shared<CMemoryFile>(file))) {
            std::fprintf(stderr, "%s: the encoded stream does not decode\n", name.c_str());
            return 1;
        }
        pcm = ReadToEnd(decoded);
    } else {
        SWaveSpec spec;
        spec.channels = 1;
        spec.data = pcm;
        file = MakeWave(spec);
    }
    std::ofstream(name, std::ios::binary) << file;
    std::ofstream out(name.substr(0, name.size() - 4) + ".pcm", std::ios::binary);
    out << pcm;
    return out ? 0 : 1;
}
