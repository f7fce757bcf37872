// An image that an E-mote player draws: the surface hosts one player (and
// releases it when it goes) and renders it each frame into its own render
// target with a depth-stencil buffer. The process has one E-mote device,
// made by the first surface and released with the GPU renderer's device
// objects. On the software renderer a surface hosts its player but draws
// nothing; without a player library no character loads at all.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/gpu_surface.h"

namespace velmora {

class CFile;
class IGraphicsRenderer;
namespace platform {
class IEmotePlayer;
class IEmoteDevice;
}

class CEmoteSurface : public CGpuSurface {
public:
    using Clock = std::function<uint32_t()>;  // milliseconds, wrapping

    // A null renderer (the software one) hosts players without drawing them.
    explicit CEmoteSurface(std::shared_ptr<CGpuRenderer> renderer);
    ~CEmoteSurface() override;  // the player's reference is given back

    // Deep: the same size of render target and a clone of the player, at the
    // same point of its time; otherwise an empty surface of the same renderer.
    virtual std::unique_ptr<CEmoteSurface> Clone(bool deep);
    // Makes the player from the open data files (read from their start).
    // width and height size the render target; with either 0 the size comes
    // from the character's bounds profiles, else the back buffer's size.
    // autoProgress lets Update advance the player by the time that passed.
    // True on failure, and then the surface holds no player.
    [[nodiscard]] virtual bool Load(const std::vector<std::shared_ptr<CFile>>& files, int width, int height,
                                    bool autoProgress);
    // Advances (with autoProgress) and renders the player into the surface,
    // then gives the renderer its own target and states back.
    virtual void Update();
    virtual platform::IEmotePlayer* GetPlayer() const { return m_player; }  // borrowed; null without one
    bool IsAutoProgress() const { return m_autoProgress; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    void CreateDepthBuffer();  // and the states the player renders with
    void ReleasePlayer();
    void BindForPlayer(platform::ID3D11DeviceContext& context, platform::IEmoteDevice& device);

    platform::IEmotePlayer* m_player = nullptr;
    bool m_autoProgress = false;
    uint32_t m_lastProgressTime = 0;  // 0: not advanced yet
    std::shared_ptr<platform::ID3D11Texture2D> m_depthTexture;
    std::shared_ptr<platform::ID3D11DepthStencilView> m_depthStencilView;
    std::shared_ptr<platform::ID3D11DepthStencilState> m_depthStencilState;
    std::shared_ptr<platform::ID3D11RasterizerState> m_rasterizerState;
    std::shared_ptr<platform::ID3D11BlendState> m_blendState;
    Clock m_clock;
};

// The process's E-mote device, null before the first surface and after ReleaseEmoteDevice.
platform::IEmoteDevice* GetEmoteDevice();
void ReleaseEmoteDevice();  // the GPU renderer's ReleaseDeviceObjects calls it

// The surface for renderer: drawn on the GPU renderer, a player host only on another.
std::shared_ptr<CEmoteSurface> MakeEmoteSurface(const std::shared_ptr<IGraphicsRenderer>& renderer);

}  // namespace velmora
