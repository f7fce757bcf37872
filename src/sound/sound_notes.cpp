// The notes of parts that a sound's load left out.
#include "sound/sound_notes.h"

#include <utility>

namespace velmora {

namespace {
std::vector<SSoundPartRefused> g_refusals;  // sources open on the main thread only
}  // namespace

std::string DescribeSoundFormat(uint32_t rate, uint16_t channels, uint16_t bitsPerSample) {
    const std::string layout =
        channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
    return std::to_string(rate) + " Hz " + layout + ", " + std::to_string(bitsPerSample) + "-bit";
}

void NoteSoundPartRefused(SSoundPartRefused note) { g_refusals.push_back(std::move(note)); }

std::vector<SSoundPartRefused> TakeSoundPartRefusals() { return std::exchange(g_refusals, {}); }

}  // namespace velmora
