// What a load left out of a sound that it still plays, for the caller to
// tell: a loop part, or a link of a chained Ogg file, whose rate, channels or
// sample size differ from the sound's start. Played in the start's format it
// would sound too fast, too slow or as noise; it is not played at all.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct SSoundPartRefused {
    std::string file;    // the loop part's name, or the chained file's
    uint32_t link = 0;   // the chained file's first link left out, counted from 1; 0 for a loop part
    std::string format;  // what the part holds ("22050 Hz mono, 16-bit")
    std::string played;  // the format the sound plays in
};

// "44100 Hz stereo, 16-bit"
std::string DescribeSoundFormat(uint32_t rate, uint16_t channels, uint16_t bitsPerSample);

// Sources note their refusals as they open, on the main thread; each
// CSoundLoaders::Load forgets those of the load before.
void NoteSoundPartRefused(SSoundPartRefused note);
std::vector<SSoundPartRefused> TakeSoundPartRefusals();  // the notes, forgotten here

}  // namespace velmora
