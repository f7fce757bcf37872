// The shipped E-mote device: there is no player library on this system, so
// every load fails with one line on standard error (the engine's log is for
// scripts, and this is a fact about the installation).
#include <cstdio>

#include "platform/emote/emote_player.h"

namespace velmora::platform {
namespace {

class CMissingLibraryDevice : public IEmoteDevice {
public:
    IEmotePlayer* CreatePlayer(const std::vector<std::vector<uint8_t>>& files) override {
        std::fprintf(stderr, "E-mote: no player library is installed; a character of %zu file(s) was not loaded\n",
                     files.size());
        return nullptr;
    }
};

CMissingLibraryDevice g_missingLibrary;
IEmoteDevice* g_device = nullptr;

}  // namespace

IEmoteDevice* EmoteCreate() { return g_device ? g_device : &g_missingLibrary; }

void SetEmoteDevice(IEmoteDevice* device) { g_device = device; }

const char* EmoteGetSDKVersion() { return "none (no E-mote player library)"; }

const char* EmoteGetBuildDateTime() { return __DATE__ " " __TIME__; }

}  // namespace velmora::platform
