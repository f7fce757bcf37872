// Test fixtures for display objects: a renderer that records what its layers
// do, layers that log their passes, and a surface that only has a size and a
// format. The display library links nothing of the graphics library, and
// neither do these.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/layer.h"
#include "display/layer_set.h"
#include "display/graphics_renderer.h"
#include "graphics/surface.h"

namespace velmora {

class CTestSurface : public ISurface {
public:
    CTestSurface(int width, int height, int format) { (void)CTestSurface::Create(width, height, format, 0); }
    bool Create(int width, int height, int format, int flags) override {
        if (m_refuseCreate) return true;
        m_width = width, m_height = height, m_format = format;
        return false;
    }
    void SetRefuseCreate(bool refuse) { m_refuseCreate = refuse; }  // every Create then fails
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetFormat() const override { return m_format; }
    int GetFlags() const override { return 0; }
    int GetBytesPerPixel() const override { return m_format == kFormat8Bit ? 1 : 4; }
    int GetPitch() const override { return GetBytesPerPixel() * m_width; }
    int GetByteSize() const override { return GetPitch() * m_height; }
    void MarkDirty() override {}
    uint8_t* GetRow(int) override { return nullptr; }
    uint32_t GetPixel(const IntPoint&) override { return 0xFFFFFFFFu; }
    void Fill(uint32_t) override {}
    void Clear() override {}
    void ExtendEdges() override {}

private:
    int m_width = 0, m_height = 0, m_format = kFormatAlpha;
    bool m_refuseCreate = false;
};

using PassLog = std::vector<std::string>;

// Logs "name" for each draw and "update name" for each update pass, and runs
// an optional action during its update, as a pointer handler would.
class CRecordingLayer : public CLayer {
public:
    CRecordingLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::string name, PassLog* log)
        : CLayer(std::move(renderer)), m_name(std::move(name)), m_log(log) {}
    std::unique_ptr<IDisplayObject> Clone(bool deep) override {
        auto clone = std::make_unique<CRecordingLayer>(GetRenderer(), m_name, m_log);
        if (deep) clone->CopyFrom(*this);
        return clone;
    }
    void OnUpdate(const CMatrix2D&, float, uint32_t) override {
        m_log->push_back("update " + m_name);
        if (m_onUpdate) m_onUpdate();
    }
    void Draw(const CMatrix2D&, float, uint32_t) override { m_log->push_back(m_name); }
    void SetOnUpdate(std::function<void()> action) { m_onUpdate = std::move(action); }

private:
    std::string m_name;
    PassLog* m_log;
    std::function<void()> m_onUpdate;
};

class CRecordingRenderer : public IGraphicsRenderer, public std::enable_shared_from_this<CRecordingRenderer> {
public:
    bool Initialize(platform::HWND) override { return false; }
    bool BeginScene() override { return false; }
    void Present() override { m_log.push_back("present"); }
    void Clear() override { m_log.push_back("clear"); }
    int GetWidth() override { return 800; }
    int GetHeight() override { return 600; }
    ISurface* GetRenderTarget() override { return m_target; }
    void SetRenderTarget(ISurface* surface) override { m_target = surface; }
    void CaptureBackBuffer(const std::shared_ptr<ISurface>&) override {}
    int GetRenderState() override { return m_renderState; }
    void SetRenderState(int state) override { m_renderState = state; }
    std::shared_ptr<ILayer> CreateLayer() override { return MakeLayer("layer"); }
    std::shared_ptr<ISurface> CreateSurface() override {
        auto surface = std::make_shared<CTestSurface>(0, 0, kFormatAlpha);
        surface->SetRefuseCreate(m_refuseSurfaces);
        return surface;
    }
    void SetRefuseSurfaces(bool refuse) { m_refuseSurfaces = refuse; }  // surfaces made later fail to Create
    std::string CompileShader(const std::string&, const std::string&) override { return {}; }

    std::shared_ptr<CRecordingLayer> MakeLayer(const std::string& name) {
        return std::make_shared<CRecordingLayer>(shared_from_this(), name, &m_log);
    }
    // A single-layer set around a recording layer with a 10 x 10 surface.
    std::shared_ptr<CLayerSet> MakeImage(const std::string& name) {
        auto layer = MakeLayer(name);
        layer->SetSurface(std::make_shared<CTestSurface>(10, 10, kFormatAlpha));
        return std::make_shared<CLayerSet>(shared_from_this(), layer);
    }
    std::shared_ptr<CLayerSet> MakeContainer() { return std::make_shared<CLayerSet>(shared_from_this()); }
    // The log of what was drawn or updated since the last call.
    PassLog TakeLog() { return std::exchange(m_log, {}); }

private:
    PassLog m_log;
    ISurface* m_target = nullptr;
    int m_renderState = 0;
    bool m_refuseSurfaces = false;
};

}  // namespace velmora
