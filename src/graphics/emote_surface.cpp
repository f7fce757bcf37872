// E-mote surfaces: the process's device, loading a character into a render
// target of its size, and rendering it each frame with the states it needs.
#include "graphics/emote_surface.h"

#include <algorithm>
#include <cstring>

#include "graphics/gpu_renderer.h"
#include "platform/emote_player.h"
#include "resources/clock.h"
#include "resources/file.h"
#include "resources/float_to_int.h"
#include "resources/geometry.h"

namespace velmora {

using namespace platform;

namespace {

constexpr uint32_t kLongestStep = 1000;         // ms: a paused character catches up by at most this
constexpr float kFramesPerMillisecond = 0.06f;  // the player counts frames at 60 per second

IEmoteDevice* g_emoteDevice = nullptr;  // one per process

// The character's size from its bounds profiles, rounded up; false when the
// profiles give no area.
bool BoundsSize(const IEmotePlayer& player, int& width, int& height) {
    TRect<float> bounds;
    const unsigned int count = player.countCharaProfiles();
    for (unsigned int i = 0; i < count; ++i) {
        const char* label = player.getCharaProfileLabelAt(i);
        if (!label) continue;
        if (std::strcmp(label, "boundsLeft") == 0) bounds.SetLeft(player.getCharaProfile(label));
        if (std::strcmp(label, "boundsTop") == 0) bounds.SetTop(player.getCharaProfile(label));
        if (std::strcmp(label, "boundsRight") == 0) bounds.SetRight(player.getCharaProfile(label));
        if (std::strcmp(label, "boundsBottom") == 0) bounds.SetBottom(player.getCharaProfile(label));
    }
    if (!(bounds.GetWidth() > 0 && bounds.GetHeight() > 0)) return false;  // NaN too
    width = CeilToPixels(bounds.GetWidth());  // beyond any surface: -1, which Create refuses
    height = CeilToPixels(bounds.GetHeight());
    return true;
}

}  // namespace

IEmoteDevice* GetEmoteDevice() { return g_emoteDevice; }

void ReleaseEmoteDevice() {
    IEmoteDevice* device = g_emoteDevice;
    g_emoteDevice = nullptr;
    if (device) device->Release();
}

std::shared_ptr<CEmoteSurface> MakeEmoteSurface(const std::shared_ptr<IGraphicsRenderer>& renderer) {
    return std::make_shared<CEmoteSurface>(std::dynamic_pointer_cast<CGpuRenderer>(renderer));
}

CEmoteSurface::CEmoteSurface(std::shared_ptr<CGpuRenderer> renderer)
    : CGpuSurface(std::move(renderer)), m_clock(GetTickMilliseconds) {
    if (g_emoteDevice) return;
    std::shared_ptr<ID3D11Device> device;
    std::shared_ptr<ID3D11DeviceContext> context;
    if (GetGpuRenderer()) {
        device = GetGpuRenderer()->GetDevice();
        context = GetGpuRenderer()->GetContext();
    }
    IEmoteDevice::InitParam param;
    param.device = device.get();  // kept alive by the renderer, which releases the E-mote device first
    param.context = context.get();
    g_emoteDevice = EmoteCreate(param);
    if (g_emoteDevice) g_emoteDevice->Configure(1);
}

CEmoteSurface::~CEmoteSurface() { ReleasePlayer(); }

void CEmoteSurface::ReleasePlayer() {
    IEmotePlayer* player = m_player;
    m_player = nullptr;
    if (player) player->release();
}

bool CEmoteSurface::Load(const std::vector<std::shared_ptr<CFile>>& files, int width, int height, bool autoProgress) {
    ReleasePlayer();
    // The library takes what it needs while it makes the player.
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<const uint8_t*> blocks;
    std::vector<int32_t> sizes;
    for (const auto& file : files) {
        std::vector<uint8_t>& bytes = buffers.emplace_back(static_cast<size_t>(std::max(file->GetSize(), 0)));
        bytes.resize(static_cast<size_t>(file->Read(bytes.data(), bytes.size())));
        blocks.push_back(bytes.data());
        sizes.push_back(static_cast<int32_t>(bytes.size()));
    }
    IEmoteDevice* device = GetEmoteDevice();
    if (device) device->CreatePlayer(static_cast<uint32_t>(blocks.size()), blocks.data(), sizes.data(), &m_player);
    if (!m_player) return true;  // no character to ask for its size

    const std::shared_ptr<CGpuRenderer>& renderer = GetGpuRenderer();
    if ((width == 0 || height == 0) && !BoundsSize(*m_player, width, height)) {
        width = renderer ? renderer->GetWidth() : 0;
        height = renderer ? renderer->GetHeight() : 0;
    }
    if (Create(width, height, kFormatAlpha, kSurfaceRenderTarget)) {
        ReleasePlayer();
        return true;
    }
    CreateDepthBuffer();
    m_autoProgress = autoProgress;
    m_lastProgressTime = 0;  // a new character starts from its first frame
    m_player->show();
    return false;
}

void CEmoteSurface::Update() {
    if (!m_player) return;
    if (m_autoProgress) {
        const uint32_t now = m_clock();
        const uint32_t elapsed = m_lastProgressTime == 0 ? 0 : std::min(now - m_lastProgressTime, kLongestStep);
        m_player->progress(static_cast<float>(elapsed) * kFramesPerMillisecond);
        m_lastProgressTime = now;
    }
    const std::shared_ptr<CGpuRenderer>& renderer = GetGpuRenderer();
    const std::shared_ptr<ID3D11DeviceContext> context = renderer ? renderer->GetContext() : nullptr;
    IEmoteDevice* device = GetEmoteDevice();
    if (!context || !device || !GetRenderTargetView()) return;  // nowhere to draw (software renderer)
    BindForPlayer(*context, *device);
    m_player->render();
    context->OMSetDepthStencilState(nullptr, 0);
    renderer->BeginScene();  // the renderer's target, shaders and states again
}

void CEmoteSurface::BindForPlayer(ID3D11DeviceContext& context, IEmoteDevice& device) {
    BeforeWrite();  // the player draws the character into the texture afresh
    const std::shared_ptr<ID3D11RenderTargetView> target = GetRenderTargetView();
    ID3D11RenderTargetView* targets[] = {target.get()};
    context.OMSetRenderTargets(1, targets, m_depthStencilView.get());
    device.SetRenderTarget(target.get(), m_depthStencilView.get());
    context.RSSetState(m_rasterizerState.get());
    const D3D11_RECT scissor{0, 0, GetTextureWidth(), GetTextureHeight()};
    context.RSSetScissorRects(1, &scissor);
    context.OMSetDepthStencilState(m_depthStencilState.get(), 0);
    const float blendFactor[4] = {0, 0, 0, 0};
    context.OMSetBlendState(m_blendState.get(), blendFactor, 0xFFFFFFFF);
    const float width = static_cast<float>(GetTextureWidth()), height = static_cast<float>(GetTextureHeight());
    const D3D11_VIEWPORT viewport{0, 0, width, height, 0, 1};
    context.RSSetViewports(1, &viewport);
    device.SetViewRect(0, 0, width, height, 1);
    const float transparent[4] = {0, 0, 0, 0};
    context.ClearRenderTargetView(target.get(), transparent);
    context.ClearDepthStencilView(m_depthStencilView.get(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
}

// Creation results are not looked at: a missing object leaves the player's
// own state (or none) in place.
void CEmoteSurface::CreateDepthBuffer() {
    m_depthStencilView.reset();
    m_depthTexture.reset();
    const std::shared_ptr<CGpuRenderer>& renderer = GetGpuRenderer();
    const std::shared_ptr<ID3D11Device> device = renderer ? renderer->GetDevice() : nullptr;
    if (!device || GetTextureWidth() <= 0 || GetTextureHeight() <= 0) return;
    D3D11_TEXTURE2D_DESC texture;
    texture.Width = static_cast<uint32_t>(GetTextureWidth());
    texture.Height = static_cast<uint32_t>(GetTextureHeight());
    texture.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    texture.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    (void)device->CreateTexture2D(&texture, nullptr, &m_depthTexture);
    if (m_depthTexture) {
        D3D11_DEPTH_STENCIL_VIEW_DESC view;
        view.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
        (void)device->CreateDepthStencilView(m_depthTexture.get(), &view, &m_depthStencilView);
    }
    D3D11_DEPTH_STENCIL_DESC depthStencil;  // stencil on, keep everything, always pass
    depthStencil.DepthEnable = true;
    depthStencil.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    depthStencil.DepthFunc = D3D11_COMPARISON_ALWAYS;
    depthStencil.StencilEnable = true;
    depthStencil.StencilReadMask = depthStencil.StencilWriteMask = 0xFF;
    depthStencil.FrontFace = depthStencil.BackFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                                      D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
    (void)device->CreateDepthStencilState(&depthStencil, &m_depthStencilState);
    D3D11_RASTERIZER_DESC rasterizer;
    rasterizer.FillMode = D3D11_FILL_SOLID;
    rasterizer.CullMode = D3D11_CULL_NONE;
    rasterizer.DepthClipEnable = false;
    rasterizer.ScissorEnable = true;
    (void)device->CreateRasterizerState(&rasterizer, &m_rasterizerState);
    D3D11_BLEND_DESC blend;
    blend.RenderTarget[0].BlendEnable = false;
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    (void)device->CreateBlendState(&blend, &m_blendState);
}

std::unique_ptr<CEmoteSurface> CEmoteSurface::Clone(bool deep) {
    auto clone = std::make_unique<CEmoteSurface>(GetGpuRenderer());
    clone->m_clock = m_clock;
    if (!deep || !m_player) return clone;
    // A clone whose target cannot be made still hosts its player; it draws nothing.
    (void)clone->Create(GetWidth(), GetHeight(), GetFormat(), GetFlags());
    clone->CreateDepthBuffer();
    clone->m_player = m_player->clone();
    clone->m_autoProgress = m_autoProgress;
    clone->m_lastProgressTime = m_lastProgressTime;
    return clone;
}

}  // namespace velmora
