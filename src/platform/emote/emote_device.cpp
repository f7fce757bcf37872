// The shipped E-mote device: there is no player library on this system, so
// no player is ever made, and the device says so once on standard error (the
// engine's log is for scripts, and this is a fact about the installation).
#include <cstdio>
#include <utility>

#include "platform/emote_player.h"

namespace velmora::platform {
namespace {

class CMissingLibraryDevice : public IEmoteDevice {
public:
    void Release() override { delete this; }
    void Configure(uint32_t) override {}
    void CreatePlayer(uint32_t, const uint8_t* const*, const int32_t*, IEmotePlayer** player) override {
        if (player) *player = nullptr;
        if (m_told) return;
        m_told = true;
        std::fprintf(stderr, "E-mote: no player library is installed; E-mote characters do not load\n");
    }
    void SetRenderTarget(ID3D11RenderTargetView*, ID3D11DepthStencilView*) override {}
    void SetViewRect(float, float, float, float, float) override {}

private:
    bool m_told = false;  // the engine makes one device per process
};

std::function<IEmoteDevice*(const IEmoteDevice::InitParam&)> g_create;

}  // namespace

IEmoteDevice* EmoteCreate(const IEmoteDevice::InitParam& param) {
    return g_create ? g_create(param) : new CMissingLibraryDevice();
}

void SetEmoteCreate(std::function<IEmoteDevice*(const IEmoteDevice::InitParam&)> create) {
    g_create = std::move(create);
}

const char* EmoteGetSDKVersion() { return "none (no E-mote player library)"; }

const char* EmoteGetBuildDateTime() { return __DATE__ " " __TIME__; }

}  // namespace velmora::platform
