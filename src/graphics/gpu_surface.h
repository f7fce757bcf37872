// A surface of the GPU renderer: pixels in memory, as every loader and pixel
// routine expects, with a texture beside them that is brought up to date when
// the GPU next reads it. Render targets live on the GPU only.
#pragma once
#include <cstdint>
#include <memory>

#include "graphics/surface.h"
#include "platform/d3d11.h"

namespace velmora {

class CGpuRenderer;

class CGpuSurface : public CSurface {
public:
    explicit CGpuSurface(std::shared_ptr<CGpuRenderer> renderer);  // empty: 0 x 0, format 2
    ~CGpuSurface() override;
    CGpuSurface(const CGpuSurface&) = delete;
    CGpuSurface& operator=(const CGpuSurface&) = delete;

    // The same four values as before keep texture and pixels. A render target
    // must be of format 1 or 2. True on failure; a failed device call is shown.
    // May run on the loader thread.
    [[nodiscard]] bool Create(int width, int height, int format, int flags) override;
    int GetTextureWidth() const override { return m_textureWidth; }
    int GetTextureHeight() const override { return m_textureHeight; }
    void MarkDirty() override;  // the next read by the GPU uploads the pixels; not for render targets
    // Every byte 0; a render target's texture too, on the main thread, since
    // its picture lives only there.
    void Clear() override;

    // A render target's copy to read while it is drawn into. True on failure.
    [[nodiscard]] virtual bool MakeCopy();
    virtual void DropCopy() { m_useCopy = false; }
    virtual void ReleaseDeviceObjects();
    // Main thread: uploads first when the pixels changed; the copy's view while one is in use.
    virtual std::shared_ptr<platform::ID3D11ShaderResourceView> GetShaderResourceView();
    virtual std::shared_ptr<platform::ID3D11RenderTargetView> GetRenderTargetView() { return m_renderTargetView; }
    virtual std::shared_ptr<platform::ID3D11UnorderedAccessView> GetUnorderedAccessView() { return m_unorderedAccessView; }
    const std::shared_ptr<platform::ID3D11Texture2D>& GetTexture() const { return m_texture; }
    virtual void Upload();
    // Before anything writes the texture (an upload, a clear, drawing into
    // it): the renderer draws first what reads it as it is, and the texture
    // takes a new version. Main thread.
    void BeforeWrite();
    // Equal versions of one surface's view hold equal pixels; no two writes
    // of any surfaces give the same version.
    uint64_t GetVersion() const { return m_version; }
    virtual void OnDeviceReset(bool restore);

protected:
    const std::shared_ptr<CGpuRenderer>& GetGpuRenderer() const { return m_renderer; }

private:
    [[nodiscard]] bool CreateDeviceObjects();

    std::shared_ptr<CGpuRenderer> m_renderer;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    std::shared_ptr<platform::ID3D11Device> m_device;
    std::shared_ptr<platform::ID3D11Texture2D> m_texture;
    std::shared_ptr<platform::ID3D11ShaderResourceView> m_shaderResourceView;
    std::shared_ptr<platform::ID3D11RenderTargetView> m_renderTargetView;
    std::shared_ptr<platform::ID3D11UnorderedAccessView> m_unorderedAccessView;
    std::shared_ptr<platform::ID3D11Texture2D> m_copyTexture;
    std::shared_ptr<platform::ID3D11ShaderResourceView> m_copyView;
    uint64_t m_version = 0;
    bool m_uploaded = false;  // the texture holds the pixels in memory
    bool m_useCopy = false;
};

}  // namespace velmora
